/*
 * Keeps the photographs, numbers them and answers searches by walking them in collection order.
 * Additions and removals go through the change-recording collection. The costly part is choosing a
 * photograph for a face, which needs to know whose image files exist: PhotoForFace tests the disk
 * once, keeps the result in existingPhotos with each photograph's place in existingPlaces, and
 * reuses both until the list is reset. Adding, removing, reading and repairing reset it, because
 * it holds bare pointers to the members; a change on the disk needs DropExistingPhotos.
 */
#include "model/photo_collection.h"

#include "features/marked_point.h"

#include "features/material.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "model/report_line.h"
#include "model/check_count.h"
#include "model/owned_read.h"
#include "model/photograph.h"
#include "model/project_members.h"
#include "model/project.h"
#include "platform/views/v_archiver.h"
#include "platform/win32/temp_file.h"
#include "services/assertion.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(PhotoCollection, VObject)

namespace {

// The cast is unchecked and passes null through, so a caller may cast first and test the result,
// as SelectPhotographs does.
Photograph* AsPhoto(VObject* o) {
    return static_cast<Photograph*>(o);
}

bool ImageFileExists(const Photograph* photo) {
    const VString& name = photo->GetFileName();
    return !name.empty() && win32::FileExists(name.str());
}

}  // namespace

PhotoCollection::PhotoCollection() = default;

PhotoCollection::~PhotoCollection() {
    // The cache goes first; it only borrows the photographs that are deleted after it.
    VArchiver::letGo(existingPhotos);
    existingPhotos.reset();
    for (int i = photographs.count() - 1; i >= 0; --i) VArchiver::deleteHeld(photographs.idAt(i));
    photographs.removeAll();
}

// Answers 0 for an empty collection, which makes the first number 1. Gaps are not filled: with 1
// and 3 present the next is 4. Once the highest is removed, though, its number is given again.
int PhotoCollection::HighestNumber() const {
    int highest = 0;
    for (VObject* p : photographs)
        if (p && AsPhoto(p)->GetNumber() > highest) highest = AsPhoto(p)->GetNumber();
    return highest;
}

void PhotoCollection::AddPhotograph(Photograph* photo) {
    if (!photo) return;
    // Numbered before it joins, so that whoever is told of the addition already sees the final
    // number, and a number it had before does not count towards the highest.
    photo->SetNumber(HighestNumber() + 1);
    photographs.add(photo);
    photo->SetChangeAgent(changeAgent);
    existingPhotos.reset();
}

Photograph* PhotoCollection::RemovePhotograph(Photograph* photo) {
    existingPhotos.reset();
    if (!photo || photographs.indexOfSame(photo) < 0) return nullptr;
    photographs.removeSame(photo);
    return photo;
}

void PhotoCollection::SetChangeAgent(ChangeAgent* agent) {
    changeAgent = agent;
    photographs.SetChangeAgent(agent);
    for (VObject* p : photographs)
        if (p) AsPhoto(p)->SetChangeAgent(agent);
}

// An unknown filter passes nothing and so ends as null, like a filter that matches no photograph.
// The list only borrows its members.
VOrdCollect* PhotoCollection::SelectPhotographs(int filter) const {
    auto* list = new VOrdCollect();
    for (VObject* o : photographs) {
        Photograph* p = AsPhoto(o);
        if (!p) continue;
        bool pass = false;
        switch (filter) {
            case 0:
                pass = true;
                break;
            case 1:
                pass = p->GetCameraStation() != nullptr;
                break;
            case 2:
                pass = p->GetOrientationState() == 2;
                break;
            case 3:
                pass = p->GetOrientationState() != 0;
                break;
            case 4:
                pass = p->GetUse() != 0;
                break;
            default:
                break;
        }
        if (pass) list->add(p);
    }
    if (list->count() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

int PhotoCollection::CountWithStation(int onlyStateTwo) const {
    int n = 0;
    for (VObject* o : photographs) {
        Photograph* p = AsPhoto(o);
        if (p && p->GetCameraStation() && (!onlyStateTwo || p->GetOrientationState() == 2)) ++n;
    }
    return n;
}

int PhotoCollection::HasStationPhoto() const {
    return CountWithStation(0) > 0 ? 1 : 0;
}

Photograph* PhotoCollection::FindByNumber(int number) const {
    for (VObject* o : photographs)
        if (o && AsPhoto(o)->GetNumber() == number) return AsPhoto(o);
    return nullptr;
}

Photograph* PhotoCollection::FindByImageFile(const char* path) const {
    if (!path) return nullptr;
    for (VObject* o : photographs)
        if (o && AsPhoto(o)->GetFileName() == path) return AsPhoto(o);
    return nullptr;
}

int PhotoCollection::FindPhotoWithBoth(ObjectPoint* a, ObjectPoint* b, int& number) const {
    // Here 1 means failure, also for a missing point; number is then left as the caller set it.
    if (!a || !b) return 1;
    for (VObject* o : photographs) {
        Photograph* p = AsPhoto(o);
        if (p && a->GetMarkOn(p) && b->GetMarkOn(p)) {
            number = p->GetNumber();
            return 0;
        }
    }
    return 1;
}

int PhotoCollection::FindPhotoWithBothCylinders(Cylinder* a, Cylinder* b, int& number) const {
    if (!a || !b) return 1;
    for (VObject* o : photographs) {
        Photograph* p = AsPhoto(o);
        if (p && p->FindCylinderMark(a) && p->FindCylinderMark(b)) {
            number = p->GetNumber();
            return 0;
        }
    }
    return 1;
}

void PhotoCollection::ReplaceObjectPoint(ObjectPoint* oldPoint, ObjectPoint* newPoint) {
    for (VObject* o : photographs)
        if (o) AsPhoto(o)->ReplaceObjectPoint(oldPoint, newPoint);
}

void PhotoCollection::ReplaceCylinder(Cylinder* oldCylinder, Cylinder* newCylinder) {
    for (VObject* o : photographs)
        if (o) AsPhoto(o)->ReplaceCylinder(oldCylinder, newCylinder);
}

VOrdCollect* PhotoCollection::PhotosMarkingFace(Feature* face) const {
    if (!face || !face->isA(SurfaceElementCls)) return nullptr;
    auto* element = static_cast<SurfaceElement*>(face);
    auto* list = new VOrdCollect();
    for (VObject* o : photographs)
        if (o && element->IsMarkedOn(AsPhoto(o))) list->add(o);
    if (list->count() == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

void PhotoCollection::DropExistingPhotos() {
    existingPhotos.reset();
}

Photograph* PhotoCollection::BestPhotoForFace(Feature* face) {
    return PhotoForFace(face, false);
}

bool PhotoCollection::HasPhotoForFace(Feature* face) {
    return PhotoForFace(face, true) != nullptr;
}

// Tries three sources in falling order of preference: the material's own photograph, one that
// marks the face and is faced by it, and one the face merely faces by projection. With anyWill the
// first candidate of a step ends the search, since its existence is all that HasPhotoForFace asks.
Photograph* PhotoCollection::PhotoForFace(Feature* face, bool anyWill) {
    if (!face) return nullptr;
    const Material* material = face->GetMaterial() ? face->GetMaterial() : &defaultMaterial;
    // The material's photograph wins whatever its quality, and its file is tested on each call
    // instead of being taken from the cache.
    if (Photograph* own = material->GetPhotograph(); own && ImageFileExists(own)) return own;
    // A file that appears or vanishes after this point is noticed by the steps below only when the
    // list is built again.
    if (!existingPhotos) {
        existingPhotos = std::make_unique<VOrdCollect>();
        existingPlaces.clear();
        for (VObject* o : photographs)
            if (o && ImageFileExists(AsPhoto(o))) {
                existingPlaces.emplace(AsPhoto(o), existingPhotos->count());
                existingPhotos->add(o);
            }
    }
    VANTREL_ASSERT(existingPhotos);
    if (existingPhotos->count() == 0 || !face->isA(SurfaceElementCls)) return nullptr;
    auto* element = static_cast<SurfaceElement*>(face);

    // First choice: marked on all three corners and facing the photograph;
    // only the photographs of the first corner's marks can be (a project's
    // photographs are many, a point's marks few).
    Photograph* best = nullptr;
    int bestPlace = 0;
    ObjectPoint* first = element->Count() > 0 ? element->GetObjectPoint(0) : nullptr;
    if (first && first->GetMarks())
        for (VObject* m : *first->GetMarks()) {
            Photograph* p = m ? static_cast<MarkedPoint*>(m)->GetPhotograph() : nullptr;
            // A null photograph, or one without an image file, is not in the map, so this lookup
            // filters out both.
            auto place = existingPlaces.find(p);
            if (place == existingPlaces.end()) continue;
            int notMarked = 1;
            if (!element->FacesMarkedPhoto(p, &notMarked) || notMarked) continue;
            if (anyWill) return p;
            // The highest quality; of equals, the first in the collection.
            if (!best || p->GetQuality() > best->GetQuality() ||
                (p->GetQuality() == best->GetQuality() && place->second < bestPlace)) {
                best = p;
                // The order of the marks need not be that of the collection, so the place settles
                // ties: with quality 5 at place 3 and again at place 1, place 1 wins.
                bestPlace = place->second;
            }
        }
    if (best) return best;

    // Second choice: facing by projection; ties go to more marked corners.
    if (anyWill) {
        for (VObject* o : *existingPhotos)
            if (element->FacesPhoto(AsPhoto(o))) return AsPhoto(o);
        return nullptr;
    }
    // The corners' marks count the marked corners of the few photographs
    // they name; a photograph that could not win is not projected onto.
    markedCorners.resize(static_cast<std::size_t>(existingPhotos->count()));
    // Places whose counts were touched, so that the reset at the end visits only these.
    std::vector<int> named;
    for (int i = 0; i < 3 && i < element->Count(); ++i) {
        ObjectPoint* corner = element->GetObjectPoint(i);
        if (!corner || !corner->GetMarks()) continue;
        for (VObject* m : *corner->GetMarks()) {
            Photograph* p = m ? static_cast<MarkedPoint*>(m)->GetPhotograph() : nullptr;
            auto place = existingPlaces.find(p);
            if (place == existingPlaces.end()) continue;
            auto& [count, lastCorner] = markedCorners[static_cast<std::size_t>(place->second)];
            // Entries start as {0, 0}, and 0 is also the index of the first corner. Therefore the
            // count, not lastCorner, tells whether the photograph has been met before.
            if (count == 0) named.push_back(place->second);
            // A corner marked twice on a photograph counts once.
            if (count > 0 && lastCorner == i) continue;
            ++count;
            lastCorner = i;
        }
    }
    int bestMarks = -1;
    int place = 0;
    for (VObject* o : *existingPhotos) {
        Photograph* p = AsPhoto(o);
        const int marks = markedCorners[static_cast<std::size_t>(place++)].first;
        // The cheap comparison comes before the projection. Strict tests keep the first of equals:
        // quality 5 three times, with 1, 2 and 2 marked corners, chooses the second photograph,
        // provided the face turns towards it.
        if (best && !(p->GetQuality() > best->GetQuality() ||
                      (p->GetQuality() == best->GetQuality() && marks > bestMarks)))
            continue;
        if (!element->FacesPhoto(p)) continue;
        best = p;
        bestMarks = marks;
    }
    // The counters must be zero again for the next face.
    for (int at : named) markedCorners[static_cast<std::size_t>(at)] = {0, 0};
    return best;
}

// Answers 1 when nothing failed and 0 otherwise. A photograph does not remove itself; it asks
// through deleteMe and is taken out here.
int PhotoCollection::CheckIntegrity(Project* project, VOrdCollect* messages, int pass) {
    int result = 1;
    if (!CheckCollectionCount(&photographs, messages, pass, 861, 862)) result = 0;
    // Only this project's photographs: those of another live project (a
    // processing copy, a preview, a camera file's reader) are never taken.
    VOrdCollect live;
    if (project) project->GetMembers().Photographs(live);
    // Pass 3 takes the list over from the project's live photographs when the counts differ; equal
    // counts leave it as it is.
    if (pass == 3 && live.count() != photographs.count()) {
        photographs.CopyFrom(live);
        existingPhotos.reset();
        AppendReportLine(messages, 863, photographs.count());
    }
    for (VObject* o : live) {
        Photograph* p = AsPhoto(o);
        int deleteMe = 0;
        if (!p->CheckIntegrity(project, messages, pass, deleteMe)) result = 0;
        if (!deleteMe) continue;
        existingPhotos.reset();
        // A member leaves through the collection; a photograph that is not listed has no list to
        // leave and is deleted directly.
        if (photographs.indexOfSame(p) >= 0)
            photographs.removeSame(p);
        else
            delete p;
    }
    return result;
}

void PhotoCollection::putTo(VArchiver& archive) {
    archive.putDouble(kVersion);
    archive.putObject(&photographs);
}

void PhotoCollection::getFrom(VArchiver& archive) {
    double version = CheckStoredVersion(archive, &PhotoCollectionCls, 1.0, 1.1);
    archive.getObject(&photographs);
    ClaimMembers(archive, photographs, PhotographCls, true);
    existingPhotos.reset();
    // Old records carry no numbers that can be trusted.
    if (version < 1.1) {
        // Renumbered in collection order: 2, 3 and 4 become 1, 2 and 3. A null member uses up no
        // number.
        int n = 0;
        // A null member (a damaged list) is the consistency check's.
        for (VObject* o : photographs)
            if (o) AsPhoto(o)->SetNumber(++n);
    }
}
