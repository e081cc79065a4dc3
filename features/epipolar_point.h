#pragma once

// The object point of a curve-helper mark pair: a point on a curve marked
// on two photographs with the help of the epipolar line. It is filed like
// an ordinary object point under its own class name, and it can be neither
// a control point nor tagged.

#include "features/object_point.h"

class EpipolarPoint : public ObjectPoint {
    VANTREL_CLASS(EpipolarPoint)
  public:
    EpipolarPoint() = default;
    EpipolarPoint(ChangableCollection* owner, long pointId, ChangeAgent* agent)
        : ObjectPoint(owner, pointId, agent) {}

    GeomPoint* GetControlPoint() override { return nullptr; }
    bool IsTagged() override { return false; }
    void SetTagged(int) override { tagged = 0; }
    void RecordControlChange() override {}
    bool IsControl() override { return false; }
};

VANTREL_CLASS_RECORD(EpipolarPoint);
