#pragma once

#include "marking/display_feature.h"

class Cylinder;
class CylinderMark;
class DisplayList;
class VPen;

// A cylinder: its edge-point symbols, the diameters of its two ends and
// the axis between their midpoints, dashed over solid black.
class DisplayCylinder : public DisplayFeature {
    VANTREL_CLASS(DisplayCylinder)

  public:
    DisplayCylinder() = default;
    explicit DisplayCylinder(Cylinder* cylinder);

    VColor GetColour() const override;
    Feature* HitTest(const Point2DDouble& position) override;
    void GetBounds(VRect& out) override;
    void DrawSelf(VPort& port) override;
    void DrawWith(VPort& port, const VPen& pen, const VPen& outline);
    // Takes items for the mark's edge points it has none for yet.
    void SetPoints(CylinderMark* mark, DisplayList* list);

  private:
    VColor referenceColour;
};

VANTREL_CLASS_RECORD(DisplayCylinder);
