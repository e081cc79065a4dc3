#pragma once

// What the user marked of one cylinder on one photograph: four edge points,
// slots 0 and 1 on one silhouette edge and 2 and 3 on the other. The mark
// owns its points; its photograph owns the mark. Every live mark is on the
// list of all cylinder marks.

#include "platform/views/v_object.h"
#include "model/live_registry.h"

#include <cstdint>

class ChangeAgent;
class ChangeRecord;
class Cylinder;
class CylinderPoint;
class Point3DDouble;
class Photograph;
class Project;
class VOrdCollect;

class CylinderMark : public VObject {
    VANTREL_CLASS(CylinderMark)
  public:
    static constexpr std::uint32_t kClassCode = 0x5CB45D48;

    CylinderMark();
    CylinderMark(const CylinderMark&) = delete;
    CylinderMark& operator=(const CylinderMark&) = delete;
    // Leaves its cylinder and deletes its points.
    ~CylinderMark() override;

    bool free() override;

    Cylinder* GetCylinder() const { return cylinder; }
    Photograph* GetPhotograph() const { return photograph; }
    void SetPhotograph(Photograph* p) { photograph = p; }
    CylinderPoint* const* GetPoints() const { return points; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    void SetChangeAgent(ChangeAgent* agent);

    // Moves the mark to another cylinder (or none); undoable.
    void SetCylinder(Cylinder* c);
    // Replaces (and deletes) the point of slot 0..3.
    void SetPoint(int where, CylinderPoint* point);
    int PointCount() const;
    // The ray through the point of a slot (origin at the camera station,
    // direction in object space); 0 for an empty slot, a photograph without
    // camera or oriented station, or a point the photograph cannot convert.
    int GetRay(int slot, Point3DDouble& origin, Point3DDouble& direction) const;
    void PointsChanged();

    // Undo callbacks of the CylinderChange records.
    void UndoCylinderChange(ChangeRecord* record);
    void ReleaseCylinderChange(ChangeRecord* /*record*/) {}
    int MergeCylinderChange(ChangeRecord* /*newRecord*/, ChangeRecord* /*pending*/) { return 0; }

    // Pass 0 checks; other passes repair. deleteMe comes back 1 for a mark
    // the caller must delete after its walk.
    int CheckIntegrity(Project* project, VOrdCollect* report, int pass, int& deleteMe);

    static LiveRegistry* AllInstances();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    using VObject::getFrom;
    // Version 1.1 written; 1.0 and 1.1 read.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

    // Leaves the cylinder (which refits or, losing its last mark, goes).
    void Detach();
    // Forgets a cylinder that is being destroyed: nothing recorded, nobody
    // told.
    void ForgetCylinder(const Cylinder* c) {
        if (cylinder == c) cylinder = nullptr;
    }

  private:
    RegistrySlot registryPlace;
    void LeavePhotograph();

    std::uint32_t classCode = kClassCode;
    ChangeAgent* changeAgent = nullptr;
    Photograph* photograph = nullptr;
    CylinderPoint* points[4] = {nullptr, nullptr, nullptr, nullptr};
    Cylinder* cylinder = nullptr;
};

VANTREL_CLASS_RECORD(CylinderMark);
