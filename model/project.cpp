/*
 * Builds, edits and tears down the object graph of one project. Most lists hold plain pointers
 * that the project deletes itself, so the destructor's order matters, and it takes a separate path
 * after a failed read. Whatever the project takes in later must be given the current change agent,
 * which the setters and AddProjectCamera do. Searches over points cover the ordinary, epipolar and
 * surface lists in that order, and list entries may be null, so loops test them before use.
 */
#include "model/project.h"

#include "features/feature.h"
#include "features/feature_collection.h"
#include "features/material.h"
#include "features/object_point.h"
#include "features/object_name.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "fitting/cylinder.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project_members.h"
#include "platform/views/v_archiver.h"
#include "services/assertion.h"

#include <cstring>
#include <initializer_list>
#include <unordered_set>
#include <vector>

VANTREL_DEFINE_CLASS(Project, VObject)

namespace {

// The cast is unchecked, so pass only entries of the point lists.
ObjectPoint* AsPoint(VObject* o) {
    return static_cast<ObjectPoint*>(o);
}
Feature* AsFeature(VObject* o) {
    return static_cast<Feature*>(o);
}

// Runs from the last index down, so an entry that takes itself out of the list while being deleted
// does not shift the ones still to come.
void DeleteMembers(VOrdCollect& collection) {
    for (int i = collection.count() - 1; i >= 0; --i) VArchiver::deleteHeld(collection.idAt(i));
    collection.removeAll();
}

}  // namespace

// The feature collection is made before the body runs and is used without a null test elsewhere,
// unlike the layout, the camera list and the transforms, which may be absent.
Project::Project() : features(std::make_unique<FeatureCollection>()) {
    units.SetUnit(Units::kMetres);
    SetCameraLayout(new CameraLayout());
    description = std::make_unique<VString>("");
    objectNames.add(new ObjectName());
    materials.add(new Material());
    approximateSize = 1.0;
}

Project::~Project() {
    // Objects made by the failed read would be deleted twice if the normal teardown ran too. That
    // teardown also follows links between objects, so this branch returns before it.
    if (VArchiver::discarding()) {
        // What the failed read made is the discard's; the rest is ours.
        VArchiver::letGo(description);
        VArchiver::letGo(cameraLayout);
        VArchiver::letGo(affineAxesTransform);
        VArchiver::letGo(projCameras);
        if (projCameras) DeleteMembers(*projCameras);
        VArchiver::deleteHeld(affine3PointTransform);
        for (VOrdCollect* list : std::initializer_list<VOrdCollect*>{
                 features.get(), photoCollection.GetPhotographs(), &objectPoints, &epipolarPoints,
                 &surfacePoints, &materials, &objectNames})
            DeleteMembers(*list);
        return;
    }
    // Teardown records nothing.
    SetChangeAgent(nullptr);
    // Cameras that the project's stations and photographs use without
    // their being project cameras (a damaged or old file) are the
    // project's all the same.
    std::unordered_set<Camera*> stray;
    // Strays are gathered while the layout and photographs still exist and deleted after both are
    // gone. The set reduces a camera used by three stations and three photographs to one deletion.
    auto note = [&](Camera* c) {
        if (c && (!projCameras || projCameras->indexOfSame(c) < 0)) stray.insert(c);
    };
    if (cameraLayout) {
        note(cameraLayout->GetCamera());
        if (cameraLayout->GetStations())
            for (VObject* s : *cameraLayout->GetStations())
                if (s) note(static_cast<CameraStation*>(s)->GetCamera());
    }
    for (VObject* p : *photoCollection.GetPhotographs())
        if (p) note(static_cast<Photograph*>(p)->GetCamera());
    std::vector<GeomPoint*> named;
    for (ChangableCollection* points : {&objectPoints, &epipolarPoints, &surfacePoints})
        for (VObject* p : *points)
            if (p) named.push_back(AsPoint(p)->GetControlPoint());
    const WorldObject* world = cameraLayout ? cameraLayout->GetWorldObject() : nullptr;
    // Must run before the layout and the point lists are deleted, since the shape is reached
    // through the layout and the control points through the points.
    ThreeDShape::FreeStrayPoints(world ? world->GetShape() : nullptr, named);
    description.reset();
    cameraLayout.reset();
    delete affine3PointTransform;
    affine3PointTransform = nullptr;
    affineAxesTransform.reset();
    // Features go while the points they refer to still exist.
    DeleteMembers(*features);
    // A point whose last mark goes with its photograph would otherwise take
    // itself out of its list, a search and shift of the whole list per
    // point; the lists delete their points below.
    for (ChangableCollection* points : {&objectPoints, &epipolarPoints, &surfacePoints})
        for (VObject* p : *points)
            if (p && AsPoint(p)->GetOwnerCollection() == points)
                AsPoint(p)->SetOwnerCollection(nullptr);
    DeleteMembers(*photoCollection.GetPhotographs());
    DeleteMembers(objectPoints);
    DeleteMembers(epipolarPoints);
    DeleteMembers(surfacePoints);
    // Cameras follow the stations and photographs that point to them.
    if (projCameras) {
        DeleteMembers(*projCameras);
        projCameras.reset();
    }
    for (Camera* c : stray) delete c;
    // The points and features that used them are gone.
    currentMaterial = nullptr;
    currentObjectName = nullptr;
    DeleteMembers(materials);
    DeleteMembers(objectNames);
}

// Passing the layout already held must not reset the pointer, because unique_ptr would then delete
// the object and keep its address. The agent is handed on in either case.
void Project::SetCameraLayout(CameraLayout* layout) {
    if (layout != cameraLayout.get()) cameraLayout.reset(layout);
    if (cameraLayout) cameraLayout->SetChangeAgent(changeAgent);
}

// Reaches only what the project holds at this moment. Null is allowed and is what the destructor
// passes.
void Project::SetChangeAgent(ChangeAgent* agent) {
    changeAgent = agent;
    if (cameraLayout) cameraLayout->SetChangeAgent(agent);
    photoCollection.SetChangeAgent(agent);
    features->SetChangeAgent(agent);
    objectPoints.SetChangeAgent(agent);
    epipolarPoints.SetChangeAgent(agent);
    surfacePoints.SetChangeAgent(agent);
    if (projCameras)
        for (VObject* c : *projCameras)
            if (c) static_cast<Camera*>(c)->SetChangeAgent(agent);
    for (ChangableCollection* points : {&objectPoints, &epipolarPoints, &surfacePoints})
        for (VObject* p : *points)
            if (p) AsPoint(p)->SetChangeAgent(agent);
    if (affine3PointTransform) affine3PointTransform->SetChangeAgent(agent);
    if (affineAxesTransform) affineAxesTransform->SetChangeAgent(agent);
}

// Replaces the string object, so a pointer obtained earlier from GetDescription is no longer valid
// afterwards.
void Project::SetDescription(const char* text) {
    description = std::make_unique<VString>(text ? text : "");
}

// Only the value 1 counts as processed. A flag of 2 is stored and returned by IsProcessed, yet
// every station is set to not oriented, just as with 0.
void Project::SetProcessed(int flag, int updatePoints) {
    processed = flag;
    // The stations first: a station that changes its oriented state makes
    // the points marked on its photograph drop their approximations, and a
    // photograph left out of the solution would otherwise take the solved
    // coordinates of every point it shows with it.
    if (cameraLayout && cameraLayout->GetStations())
        for (VObject* o : *cameraLayout->GetStations()) {
            if (!o) continue;
            auto* station = static_cast<CameraStation*>(o);
            Photograph* photo = station->GetPhotograph();
            station->SetOriented(photo && photo->GetOrientationState() == 2 && processed == 1 ? 1
                                                                                              : 0);
        }
    // Epipolar and surface points are left as they are. With flag 1 a point of state 2 gets 1 and
    // a point of state 1 gets 0.
    if (updatePoints)
        for (VObject* o : objectPoints) {
            if (!o) continue;
            ObjectPoint* p = AsPoint(o);
            p->SetProcessed(p->GetState() == 2 && processed == 1 ? 1 : 0);
        }
}

// Observers are told after the value is stored, so they read the new units. They are told even
// when the units are the same.
void Project::SetUnits(const Units& newUnits) {
    units = newUnits;
    registration.Notify(this);
}

void Project::SetAxesTransform(Affine* transform) {
    // The same guard as in SetCameraLayout: resetting to the transform already held would delete
    // it. Null removes the current transform.
    if (transform != affineAxesTransform.get()) affineAxesTransform.reset(transform);
    if (transform) transform->SetChangeAgent(changeAgent);
    registration.Notify(this);
}

// Holds a plain pointer. Unlike SetAxesTransform it does not delete the former transform; the
// destructor deletes the one held at the end.
void Project::SetAffine3PointTransform(Affine3Point* transform) {
    affine3PointTransform = transform;
    if (transform) transform->SetChangeAgent(changeAgent);
    registration.Notify(this);
}

VOrdCollect* Project::GetMaterials() {
    if (materials.count() == 0) materials.add(new Material());
    return &materials;
}

VOrdCollect* Project::GetObjectNames() {
    if (objectNames.count() == 0) objectNames.add(new ObjectName());
    return &objectNames;
}

// Changes the users only. The material list and the current material stay as they are, so a caller
// that discards the old material must update those too. A null old material matches everything
// that has none.
void Project::ReplaceMaterial(Material* oldMaterial, Material* newMaterial) {
    for (VObject* f : *features)
        if (f && AsFeature(f)->GetMaterial() == oldMaterial) AsFeature(f)->SetMaterial(newMaterial);
    std::unique_ptr<VOrdCollect> all(AllObjectPoints());
    for (VObject* p : *all)
        if (p && AsPoint(p)->GetMaterial() == oldMaterial) AsPoint(p)->SetMaterial(newMaterial);
}

void Project::ReplaceObjectName(ObjectName* oldName, ObjectName* newName) {
    for (VObject* f : *features)
        if (f && AsFeature(f)->GetObjectName() == oldName) AsFeature(f)->SetObjectName(newName);
    std::unique_ptr<VOrdCollect> all(AllObjectPoints());
    for (VObject* p : *all)
        if (p && AsPoint(p)->GetObjectName() == oldName) AsPoint(p)->SetObjectName(newName);
}

// Either list may be null when only the other is wanted. Existing entries are kept.
void Project::CollectObjectNameUsers(ObjectName* name, VOrdCollect* points,
                                     VOrdCollect* featureList) {
    if (featureList)
        for (VObject* f : *features)
            if (f && AsFeature(f)->GetObjectName() == name) featureList->add(f);
    if (!points) return;
    std::unique_ptr<VOrdCollect> all(AllObjectPoints());
    for (VObject* p : *all)
        if (p && AsPoint(p)->GetObjectName() == name) points->add(p);
}

// A linear search, so a lookup can cost as many steps as there are points. If an ordinary and a
// surface point both had id 7, the ordinary one would be returned.
ObjectPoint* Project::FindObjectPoint(int id) const {
    if (id < 1) return nullptr;
    for (const ChangableCollection* points : {&objectPoints, &epipolarPoints, &surfacePoints})
        for (VObject* p : *points)
            if (p && AsPoint(p)->GetId() == id) return AsPoint(p);
    return nullptr;
}

VOrdCollect* Project::AllObjectPoints() const {
    // The extra 1 keeps the requested size above zero when all three lists are empty. Null entries
    // are copied along, which is why callers test each one.
    auto* all =
        new VOrdCollect(objectPoints.count() + epipolarPoints.count() + surfacePoints.count() + 1);
    for (const ChangableCollection* points : {&objectPoints, &epipolarPoints, &surfacePoints})
        for (VObject* p : *points) all->add(p);
    return all;
}

VOrdCollect* Project::GetCameras() {
    if (!projCameras) projCameras = std::make_unique<VOrdCollect>();
    return projCameras.get();
}

Camera* Project::GetDefaultCamera() const {
    VANTREL_ASSERT(cameraLayout);
    return cameraLayout->GetCamera();
}

int Project::SetDefaultCamera(Camera* camera) {
    VANTREL_ASSERT(cameraLayout);
    cameraLayout->SetCamera(camera);
    // The result only tells whether the camera was newly listed. A camera already in the list
    // gives 0 although it has become the default.
    return AddProjectCamera(camera);
}

int Project::AddProjectCamera(Camera* camera) {
    if (!camera) return 0;
    if (projCameras && projCameras->indexOfSame(camera) >= 0) return 0;
    // Uses GetCameras because the list may not have been made yet.
    GetCameras()->add(camera);
    camera->SetChangeAgent(changeAgent);
    return 1;
}

VOrdCollect* Project::StationsUsingCamera(Camera* camera) const {
    if (!cameraLayout || !cameraLayout->GetStations()) return nullptr;
    auto* list = new VOrdCollect();
    for (VObject* s : *cameraLayout->GetStations())
        if (s && static_cast<CameraStation*>(s)->GetCamera() == camera) list->add(s);
    // An empty result becomes null so that callers can read any list as "in use";
    // RemoveProjectCamera refuses on that alone.
    if (list->count() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

int Project::RemoveProjectCamera(Camera* camera) {
    if (!camera || !projCameras) return 0;
    std::unique_ptr<VOrdCollect> users(StationsUsingCamera(camera));
    if (users) return 0;
    if (cameraLayout && cameraLayout->GetCamera() == camera) return 0;
    return projCameras->removeSame(camera) ? 1 : 0;
}

int Project::ReplaceProjectCamera(Camera* orig, Camera* replacement) {
    if (!orig || !projCameras || projCameras->indexOfSame(orig) < 0) return 0;
    if (std::unique_ptr<VOrdCollect> users(StationsUsingCamera(orig)); users)
        for (VObject* s : *users) static_cast<CameraStation*>(s)->SetCamera(replacement);
    if (orig->GetPhotographs()) {
        // Loops over a copy, since SetCamera may change the camera's own photograph list during
        // the loop.
        VOrdCollect photos(*orig->GetPhotographs());
        for (VObject* p : photos)
            if (p) static_cast<Photograph*>(p)->SetCamera(replacement, 1);
    }
    // Replacing A by C in the list A, B, C leaves B, C, while replacing it by an unlisted D puts D
    // in A's entry. A null replacement leaves a null entry behind.
    if (replacement && projCameras->indexOfSame(replacement) >= 0) {
        // Already listed: one entry for it is enough.
        projCameras->removeSame(orig);
    } else {
        VObject* replaced = projCameras->replaceSame(orig, replacement);
        VANTREL_ASSERT(replaced == orig);
    }
    if (cameraLayout && cameraLayout->GetCamera() == orig) cameraLayout->SetCamera(replacement);
    if (replacement) replacement->SetChangeAgent(changeAgent);
    return 1;
}

std::vector<std::string> Project::CameraNames() const {
    std::vector<std::string> names;
    if (!projCameras) return names;
    names.reserve(static_cast<std::size_t>(projCameras->count()));
    // A null entry yields an empty name instead of being skipped, so an index into the names is
    // also an index into the camera list.
    for (VObject* c : *projCameras)
        names.emplace_back(c ? static_cast<Camera*>(c)->GetName().gs() : "");
    return names;
}

void Project::UpdateCylinders(int resume) {
    Cylinder::UpdateAll(features.get(), resume);
}

// Matches one state exactly, so lifting both weak and unused items takes two calls. Of the points
// only the ordinary ones are looked at.
void Project::PromoteStateToGood(int from) {
    for (VObject* p : objectPoints)
        if (p && AsPoint(p)->GetState() == from) AsPoint(p)->SetState(2);
    for (VObject* o : *photoCollection.GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(o);
        if (photo && photo->GetOrientationState() == from)
            photo->SetOrientationState(Photograph::kWellOriented);
    }
}

// Only lowers states; a photograph that passes keeps the one it has. Calling PromoteUnusedToGood
// afterwards would raise the photographs marked here again.
void Project::MarkUnusablePhotos() {
    for (VObject* o : *photoCollection.GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(o);
        if (!photo) continue;
        // The transform is asked about only when the photograph has fiducials, so one without any
        // is not marked for lacking a transform.
        if (!photo->GetCamera() || photo->GetUse() == Photograph::kNotUsed ||
            (photo->HasFiducials() && !photo->FiducialTransformReady()))
            photo->SetOrientationState(Photograph::kNotOriented);
    }
}
