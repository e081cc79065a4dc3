#pragma once

#include "marking/display_point.h"

class CylinderPoint;

// A cylinder edge point. In a full draw its cylinder draws the symbol; on
// its own it draws it in DrawSelf.
class DisplayCylinderPoint : public DisplayPoint {
    VANTREL_CLASS(DisplayCylinderPoint)

  public:
    DisplayCylinderPoint() = default;
    explicit DisplayCylinderPoint(CylinderPoint* point);

    void DrawSelf(VPort& port) override;
};

VANTREL_CLASS_RECORD(DisplayCylinderPoint);
