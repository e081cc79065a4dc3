// The project's file contents: the body of a project file of version 2.4,
// the readers of versions 1.0 to 2.3 with their conversions, the
// description preview and the deep copy through a temporary archive.

#include "model/project.h"

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/material.h"
#include "features/object_point.h"
#include "features/object_name.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "fitting/cylinder.h"
#include "model/archive_read.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/owned_read.h"
#include "model/photograph.h"
#include "platform/views/v_archiver.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/deep_copy.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace {

// The cast is unchecked. It relies on getFrom having passed ObjectPointCls to ClaimMembers for the
// point lists, and a null slot stays null through it.
ObjectPoint* AsPoint(VObject* o) {
    return static_cast<ObjectPoint*>(o);
}

// A surface point that names a facet whose list leaves it out (a damaged
// file) reads as one without a facet: a facet going tells only the points
// it lists, and the point would later reach the deleted facet.
void ForgetFacetsThatDoNotListTheirPoints(std::initializer_list<const VOrdCollect*> lists) {
    for (const VOrdCollect* list : lists)
        for (VObject* o : *list) {
            // A count above the stored points leaves null slots, and the lists are claimed as
            // ObjectPointCls, so the class is tested before the cast to SurfacePoint.
            if (!o || !o->isA(SurfacePointCls)) continue;
            auto* point = static_cast<SurfacePoint*>(o);
            SurfaceElement* facet = point->GetSurfaceElement();
            // A facet without a list of surface points is treated like one whose list omits this
            // point.
            if (facet &&
                (!facet->GetSurfacePoints() || facet->GetSurfacePoints()->indexOfSame(point) < 0))
                point->SetSurfaceElement(nullptr);
        }
}

}  // namespace

// The order of these calls is the file format: getFrom reads the items back in the same sequence,
// so a change here needs the matching change there and a new version. The current material and
// name follow their lists because getFrom looks them up in those lists as soon as it has read
// them.
void Project::putTo(VArchiver& archive) {
    archive.putDouble(kVersion);
    archive.putObject(description.get());
    archive.putObject(cameraLayout.get());
    archive.putObject(features.get());
    archive.putObject(&objectPoints);
    archive.putObject(&epipolarPoints);
    archive.putObject(&surfacePoints);
    archive.putObject(&photoCollection);
    archive.putObject(&units);
    archive.putObject(affineAxesTransform.get());
    archive.putObject(affine3PointTransform);
    archive.putInt(processed);
    archive.putInt(lastPointId);
    archive.putInt(reservedFlag);
    archive.putObject(projCameras.get(), true);
    archive.putInt(controlFrameFlag);
    archive.putInt(nextCylinderId);
    archive.putObject(&materials);
    archive.putObject(&objectNames);
    archive.putObject(currentMaterial);
    archive.putObject(currentObjectName);
    archive.putDouble(approximateSize);
    archive.putInt(nextBackupNumber);
}

// Reads the version first and lets it decide which items follow. An item that an old version lacks
// gets a default, is derived from what was read, or keeps the value the project already had. Links
// between objects are mended only at the end, once the whole file is known to have read well.
void Project::getFrom(VArchiver& archive) {
    const double v = CheckStoredVersion(archive, &ProjectCls, 1.0, 2.4);
    // Version 1.0 stores its description after the photographs, so there it is read further down.
    if (v > 1.0) ReadInto(archive, *description);

    SetCameraLayout(nullptr);
    cameraLayout.reset(ReadOwned<CameraLayout>(archive, CameraLayoutCls));
    // The feature collection claims its own members.
    ReadInto(archive, *features);

    if (v >= 1.5) {
        ReadInto(archive, objectPoints);
        ClaimMembers(archive, objectPoints, ObjectPointCls, true);
    } else {
        ReadOldPointCollection(archive);
    }
    if (v >= 1.8) {
        ReadInto(archive, epipolarPoints);
        ClaimMembers(archive, epipolarPoints, ObjectPointCls, true);
        ReadInto(archive, surfacePoints);
        ClaimMembers(archive, surfacePoints, ObjectPointCls, true);
    }
    ReadInto(archive, photoCollection);
    if (v < 1.1) ReadInto(archive, *description);
    ReadInto(archive, units);

    affineAxesTransform.reset(ReadOwned<Affine>(archive, AffineCls));
    Affine3Point* three = v >= 1.3 ? ReadOwned<Affine3Point>(archive, Affine3PointCls) : nullptr;
    // This transform is a raw pointer, so the old one is freed by hand, after the read has
    // returned. Before version 1.3 nothing is read and the member becomes null.
    delete affine3PointTransform;
    affine3PointTransform = three;
    if (v < 1.3 && affineAxesTransform) {
        // Old files knew one transform; its definition tells its kind.
        Point3DDouble origin;
        ObjectPoint* originPoint = nullptr;
        int pair = 0;
        ObjectPoint* axisPoints[3] = {};
        affineAxesTransform->GetOriginDefinition(origin, originPoint);
        affineAxesTransform->GetAxesDefinition(pair, axisPoints[0], axisPoints[1], axisPoints[2]);
        // One named point is enough for kScaleRotate. A version 1.2 transform whose origin point
        // and three axis points are all null becomes kScaleOnly.
        bool named = originPoint || axisPoints[0] || axisPoints[1] || axisPoints[2];
        affineAxesTransform->SetType(named ? BasicAffine::kScaleRotate : BasicAffine::kScaleOnly);
    }

    archive.getInt(processed);
    if (v >= 1.2) archive.getInt(lastPointId);
    if (v >= 1.4) archive.getInt(reservedFlag);
    if (v >= 1.6) {
        projCameras.reset(ReadOwned<VOrdCollect>(archive, VOrdCollectCls));
        if (projCameras) ClaimMembers(archive, *projCameras, CameraCls, true);
    } else {
        // Must come after the layout and the photographs have been read, since the list is rebuilt
        // from their cameras.
        RebuildOldProjectCameras();
    }
    // The default is set before the conditional read, so a file older than 1.7 yields 0 and not a
    // value left in this project. The two counters read further down start from 1 in the same way.
    controlFrameFlag = 0;
    if (v >= 1.7) archive.getInt(controlFrameFlag);
    nextCylinderId = 1;
    if (v >= 1.9) archive.getInt(nextCylinderId);

    if (v >= 2.0) {
        // A new project already holds a default material and object name. They are freed here so
        // that the stored lists replace them, while files older than 2.0 keep them.
        for (int i = materials.count() - 1; i >= 0; --i) delete materials.idAt(i);
        materials.removeAll();
        ReadInto(archive, materials);
        for (int i = objectNames.count() - 1; i >= 0; --i) delete objectNames.idAt(i);
        objectNames.removeAll();
        ReadInto(archive, objectNames);
        // Version 2.0 stored the object names as strings.
        ClaimMembers(archive, materials, MaterialCls, true);
        ClaimMembers(archive, objectNames, v == 2.0 ? VStringCls : ObjectNameCls, true);
        currentMaterial = ReadReference<Material>(archive, MaterialCls);
        currentObjectName = nullptr;
        // Read as a plain VObject because it is a VString in version 2.0 and an ObjectName later.
        // The membership test below works on either, and the cast waits until the version is
        // checked.
        VObject* name = ReadReference<VObject>(archive, v == 2.0 ? VStringCls : ObjectNameCls);
        // The current ones must be members of their lists, or nothing.
        if (currentMaterial && materials.indexOfSame(currentMaterial) < 0)
            currentMaterial = nullptr;
        if (name && objectNames.indexOfSame(name) < 0) name = nullptr;
        if (v == 2.0)
            ConvertVersion20ObjectNames(name);
        else
            currentObjectName = static_cast<ObjectName*>(name);
    }
    // Only version 2.0 named points and features with strings. A string that
    // named nothing in the list is ours to free, but only after a good read:
    // a failed one discards everything it created.
    std::vector<VObject*> orphans;
    // Runs after the version 2.0 conversion, which has already cleared the strings it matched, so
    // what is left names nothing in the list. In other versions such a string marks the file as
    // damaged. On a read that is already damaged the call is skipped and the strings stay where
    // they are.
    if (!archive.isDamaged() && ForgetStoredNameStrings(orphans) && v != 2.0) archive.markDamaged();

    // Version 2.2 stores the size as a whole number, where 0 stands for 0.1 and 3 gives 3.0. Later
    // versions store a double. Older ones take the extents of the world object's shape, or leave
    // the size alone if there is none.
    if (v == 2.2) {
        int size = 0;
        if (archive.getInt(size)) approximateSize = size == 0 ? 0.1 : static_cast<double>(size);
    } else if (v >= 2.3) {
        archive.getDouble(approximateSize);
    } else if (cameraLayout && cameraLayout->GetWorldObject() &&
               cameraLayout->GetWorldObject()->GetShape()) {
        approximateSize = cameraLayout->GetWorldObject()->GetShape()->GetExtents().GetSize();
    }
    nextBackupNumber = 1;
    if (v >= 2.4) archive.getInt(nextBackupNumber);
    // Leaves before the orphans are deleted, because the discard of a damaged read frees them too
    // and they would be freed twice.
    if (archive.isDamaged()) return;
    for (VObject* orphan : orphans) delete orphan;

    // A stale count leaves null slots for the consistency check to find.
    long highestId = 0;
    for (VObject* p : objectPoints) {
        if (!p) continue;
        AsPoint(p)->SetOwnerCollection(&objectPoints);
        // Points had no stored id before 1.2, so they are numbered in collection order: three
        // points in a new project get 1, 2 and 3. This must precede the search for the highest id
        // below.
        if (v < 1.2) AsPoint(p)->SetId(NextPointId());
        highestId = std::max(highestId, AsPoint(p)->GetId());
    }
    for (ChangableCollection* points : {&epipolarPoints, &surfacePoints})
        for (VObject* p : *points)
            if (p) {
                AsPoint(p)->SetOwnerCollection(points);
                // With ids 1 to 4 in use and a stored last id of 0, the last id is raised to 4 and
                // the next point gets 5. An id too large for an int leaves the last id unchanged.
                highestId = std::max(highestId, AsPoint(p)->GetId());
            }
    // A damaged file can keep a last id below ids already given: new points
    // would then take ids that are in use.
    if (highestId > lastPointId && highestId <= std::numeric_limits<int>::max())
        lastPointId = static_cast<int>(highestId);
    // Waits for the end of the read because a facet can be read from inside the record of its own
    // surface point, before its list can be judged.
    ForgetFacetsThatDoNotListTheirPoints({&objectPoints, &epipolarPoints, &surfacePoints});
    for (VObject* f : *features)
        if (f && f->isA(CylinderCls)) static_cast<Cylinder*>(f)->ForgetMarksOfOthers();
    if (v < 1.5) OrientOldSurfaceElements();
}

// Moves the points of a plain collection into objectPoints. Only the emptied-out container is then
// freed, through the archive that created it, and the points live on.
void Project::ReadOldPointCollection(VArchiver& archive) {
    auto* old = ReadOwned<VOrdCollect>(archive, VOrdCollectCls);
    if (!old) return;
    ClaimMembers(archive, *old, ObjectPointCls, true);
    objectPoints.CopyFrom(*old);
    archive.deleteCreated(old);
}

// Lists the layout's camera first, then the cameras of the photographs' stations. With no
// photographs the list is left as it was.
void Project::RebuildOldProjectCameras() {
    if (photoCollection.GetPhotographs()->count() == 0) return;
    projCameras = std::make_unique<VOrdCollect>();
    if (cameraLayout) AddProjectCamera(cameraLayout->GetCamera());
    int number = 0;
    for (VObject* o : *photoCollection.GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(o);
        CameraStation* station = photo->GetCameraStation();
        if (!station) continue;
        // Counts photographs that have a station, even if that station has no camera. Two
        // photographs sharing the camera Cam leave it in the list once, named 2:Cam, as the second
        // numbering replaces the first.
        ++number;
        Camera* camera = station->GetCamera();
        if (!camera) continue;
        camera->PrefixName(number);
        AddProjectCamera(camera);
    }
}

void Project::ConvertVersion20ObjectNames(VObject* currentName) {
    std::unique_ptr<VOrdCollect> all(AllObjectPoints());
    int index = 0;
    // The walk uses a copy, since replaceAt changes objectNames during the loop; index keeps each
    // new name in its string's place.
    VOrdCollect old(objectNames);
    for (VObject* entry : old) {
        auto* oldName = static_cast<VString*>(entry);
        auto* newName = new ObjectName(*oldName);
        for (VObject* f : *features) {
            auto* feature = static_cast<Feature*>(f);
            // Strings are matched by address and not by text, so two entries with equal text stay
            // two names.
            if (feature->GetStoredNameString() != oldName) continue;
            feature->SetObjectName(newName);
            feature->ForgetStoredNameString();
        }
        for (VObject* p : *all) {
            if (AsPoint(p)->GetStoredNameString() != oldName) continue;
            AsPoint(p)->SetObjectName(newName);
            AsPoint(p)->ForgetStoredNameString();
        }
        if (currentName == oldName) currentObjectName = newName;
        VObject* replaced = objectNames.replaceAt(index++, newName);
        VANTREL_ASSERT(replaced == oldName);
        // Freed last, when the features, the points and the list have all let go of it.
        delete oldName;
    }
}

// Clears the string links of features and points, and returns whether there were any. Each
// distinct string goes into orphans once, so the caller can delete them without freeing a shared
// one twice.
bool Project::ForgetStoredNameStrings(std::vector<VObject*>& orphans) {
    bool any = false;
    auto take = [&](VObject* string) {
        if (!string) return;
        any = true;
        // Several points may share one string.
        if (std::find(orphans.begin(), orphans.end(), string) == orphans.end())
            orphans.push_back(string);
    };
    for (VObject* f : *features) {
        if (!f) continue;
        auto* feature = static_cast<Feature*>(f);
        take(feature->GetStoredNameString());
        feature->ForgetStoredNameString();
    }
    std::unique_ptr<VOrdCollect> all(AllObjectPoints());
    for (VObject* p : *all) {
        if (!p) continue;
        take(AsPoint(p)->GetStoredNameString());
        AsPoint(p)->ForgetStoredNameString();
    }
    return any;
}

// Lets the photographs that mark a facet vote on its orientation.
void Project::OrientOldSurfaceElements() {
    for (VObject* f : *features) {
        if (!f || !f->isA(SurfaceElementCls)) continue;
        auto* element = static_cast<SurfaceElement*>(f);
        std::unique_ptr<VOrdCollect> photos(photoCollection.PhotosMarkingFace(element));
        if (!photos) continue;
        int facing = 0;
        int away = 0;
        for (VObject* p : *photos) {
            int notMarked = 0;
            if (element->FacesMarkedPhoto(static_cast<Photograph*>(p), &notMarked))
                ++facing;
            else
                ++away;
        }
        // One photograph facing and two away reverses the corners; a tie keeps them.
        if (facing < away) element->ReverseCorners();
    }
}

VString* Project::ReadDescriptionPreview(VArchiver& archive) {
    // A version 1.0 project or a file of another class yields nothing here, and the caller then
    // gets this project's own description, which is empty in a new project.
    VString* read = ReadArchiveDescription(archive, "Project", 1.1, description.get());
    return read ? read : description.get();
}

// The argument is ignored. The caller owns the returned project, which is null if the copy fails
// or is not a project.
Project* Project::DeepCopy(Project* /*into*/) const {
    ::DeepCopy copier;
    VObject* copy = copier.Copy(this);
    if (copy && !copy->isA(ProjectCls)) {
        delete copy;
        return nullptr;
    }
    return static_cast<Project*>(copy);
}
