#pragma once

// The photographs of one project in an undoable, observable collection:
// numbers them, answers the selections and searches that processing,
// marking, texturing and the dialogs need, and takes part in the project's
// consistency check.

#include "platform/views/v_ord_collect.h"
#include "services/changable_collection.h"
#include "services/registration.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class ChangeAgent;
class Cylinder;
class Feature;
class ObjectPoint;
class Photograph;
class Project;
class VArchiver;

class PhotoCollection : public VObject {
    VANTREL_CLASS(PhotoCollection)
  public:
    static constexpr double kVersion = 1.1;

    PhotoCollection();
    PhotoCollection(const PhotoCollection&) = delete;
    PhotoCollection& operator=(const PhotoCollection&) = delete;
    // Deletes the cache, then every photograph.
    ~PhotoCollection() override;

    ChangableCollection* GetPhotographs() { return &photographs; }
    const ChangableCollection* GetPhotographs() const { return &photographs; }
    Registration* GetRegistration() { return &registration; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }

    // Numbers the photograph (the highest number plus one; 1 for the first),
    // appends it (recorded and announced) and gives it the agent.
    void AddPhotograph(Photograph* photo);
    // Removes it (recorded; the agent deletes it at commit); the removed
    // photograph or null when it was not a member.
    Photograph* RemovePhotograph(Photograph* photo);
    void SetChangeAgent(ChangeAgent* agent);

    // A new list of the photographs passing the filter (0 all, 1 with a
    // station, 2 orientation state 2, 3 state not 0, 4 use flag set), or
    // null when none passes. The caller deletes the list.
    VOrdCollect* SelectPhotographs(int filter) const;
    int CountWithStation(int onlyStateTwo) const;
    int HasStationPhoto() const;
    Photograph* FindByNumber(int number) const;
    // The first photograph of that image file (case-sensitive path), or null.
    Photograph* FindByImageFile(const char* path) const;
    // 0 and the number of the first photograph holding marks of both
    // points; 1 when none does.
    int FindPhotoWithBoth(ObjectPoint* a, ObjectPoint* b, int& number) const;
    int FindPhotoWithBothCylinders(Cylinder* a, Cylinder* b, int& number) const;
    void ReplaceObjectPoint(ObjectPoint* oldPoint, ObjectPoint* newPoint);
    void ReplaceCylinder(Cylinder* oldCylinder, Cylinder* newCylinder);
    // A new list of the photographs marking all three corners of the
    // surface element, or null.
    VOrdCollect* PhotosMarkingFace(Feature* face) const;
    // The photograph to take a face's texture or colour from, or null.
    Photograph* BestPhotoForFace(Feature* face);
    // Whether BestPhotoForFace gives a photograph, found without choosing
    // among the candidates.
    bool HasPhotoForFace(Feature* face);
    // Drops the cache of photographs with existing image files.
    void DropExistingPhotos();

    int CheckIntegrity(Project* project, VOrdCollect* messages, int pass);

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    int HighestNumber() const;
    // The best photograph, or with anyWill the first that would do.
    Photograph* PhotoForFace(Feature* face, bool anyWill);

    Registration registration;
    ChangeAgent* changeAgent = nullptr;
    ChangableCollection photographs;
    std::unique_ptr<VOrdCollect> existingPhotos;
    // The place of each of them in that list, made with it.
    std::unordered_map<const Photograph*, int> existingPlaces;
    // Scratch of BestPhotoForFace, by place in that list: the marked
    // corners of a face and the last corner counted; all zero between calls.
    std::vector<std::pair<int, int>> markedCorners;
};

VANTREL_CLASS_RECORD(PhotoCollection);
