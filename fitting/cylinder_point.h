#pragma once

// An edge point of a cylinder mark: a photo point that tells its mark when
// it moves, so that the cylinder refits (once at the end of a drag).

#include "model/photo_point.h"

#include <cstdint>

class CylinderMark;

class CylinderPoint : public PhotoPoint {
    VANTREL_CLASS(CylinderPoint)
  public:
    static constexpr std::uint32_t kClassCode = 0x5CB45D49;

    CylinderPoint() = default;
    CylinderPoint(const Point2DRandom& position, ChangeAgent* agent)
        : PhotoPoint(position, agent) {}
    ~CylinderPoint() override = default;

    bool free() override;

    CylinderMark* GetCylinderMark() const { return cylinderMark; }
    void SetCylinderMark(CylinderMark* mark) { cylinderMark = mark; }

    // Records, stores and notifies as a photo point, then tells the mark
    // unless a drag is under way.
    void SetPosition(const Point2DRandom& p) override;
    void BeginMove() { moving = 1; }
    void EndMove();

    // Pass 0 checks; other passes repair. deleteMe comes back 1 for a point
    // that must go.
    int CheckIntegrity(Project* project, VOrdCollect* report, int pass, int& deleteMe);

    using PhotoPoint::getFrom;
    // Version 1.1 written; 1.0 and 1.1 read.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    std::uint32_t classCode = kClassCode;
    CylinderMark* cylinderMark = nullptr;
    int moving = 0;
};

VANTREL_CLASS_RECORD(CylinderPoint);
