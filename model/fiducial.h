#pragma once

// One calibrated fiducial of a film camera: a name and its position in
// millimetres on the film format, with the list of its marks on photographs
// (the list object is owned, the marks are not). The camera owns its
// fiducials; every live fiducial is on a registry that the consistency check
// walks.

#include "numerics/point_2d_double.h"
#include "platform/views/v_object.h"
#include "platform/views/v_string.h"
#include "model/live_registry.h"

#include <memory>

class FiducialPoint;
class Project;
class VOrdCollect;

class Fiducial : public VObject {
    VANTREL_CLASS(Fiducial)
  public:
    // Key 0, no marks list, position (0, 0), empty name.
    Fiducial();
    Fiducial(const char* name, double x, double y);
    // The same name, position and key; a new list holding the same marks
    // (shared, not copied) when the source has one.
    Fiducial(const Fiducial& other);
    Fiducial& operator=(const Fiducial&) = delete;
    // The marks list goes, not the marks.
    ~Fiducial() override;

    VString& GetName() { return name; }
    const VString& GetName() const { return name; }
    void GetPosition(Point2DDouble& out) const { out = position; }
    const Point2DDouble& Position() const { return position; }
    // Stores it; the photographs of its marks recompute their transforms.
    void SetPosition(const Point2DDouble& p);
    int& GetKey() { return key; }
    int GetKey() const { return key; }
    // May be null.
    VOrdCollect* GetMarks() const { return marks.get(); }
    // Appends the mark unless this very mark is there.
    void AddMark(FiducialPoint* mark);
    // 1 when this very mark was in the list and is now out of it.
    int RemoveMark(FiducialPoint* mark);
    // Drops the list object (not the marks).
    void ClearMarks();
    // Every mark of the list is pointed at this fiducial.
    void RelinkMarks();
    // Takes the name and position of the other; key and marks stay. Marks
    // are told when the position changes.
    void CopyValuesFrom(const Fiducial& other);

    static void AllFiducials(VOrdCollect& out);
    static const LiveRegistry& Registry();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }
    // Every camera on the camera registry drops this fiducial (not deleted).
    void RemoveFromAllCameras();

    // Mode 0 checks; repair passes 1 and 2 repair. In pass 2 the fiducial may
    // delete itself (deleted set to 1): the caller must not use it after.
    int CheckIntegrity(Project* project, VOrdCollect* messages, int mode);
    int CheckIntegrity(Project* project, VOrdCollect* messages, int mode, int& deleted);

    int Free();

    using VObject::getFrom;
    // Version 1.0: name, position, marks list (or null).
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    RegistrySlot registryPlace;
    int key = 0;
    std::unique_ptr<VOrdCollect> marks;
    Point2DDouble position{0.0, 0.0};
    VString name;
};

VANTREL_CLASS_RECORD(Fiducial);
