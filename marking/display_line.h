#pragma once

#include "marking/display_feature.h"

class Line;
class VPen;

// A line: a dotted segment over a solid black one between its two marks.
class DisplayLine : public DisplayFeature {
    VANTREL_CLASS(DisplayLine)

  public:
    DisplayLine() = default;
    explicit DisplayLine(Line* line);

    Feature* HitTest(const Point2DDouble& position) override;
    void GetBounds(VRect& out) override;
    void DrawSelf(VPort& port) override;

    // Lines drawn in surface-drawing mode.
    bool IsSurfaceDrawingLine() const;
    void DrawWith(VPort& port, const VPen& pen, const VPen& outline);
    void GetEnds(double& x1, double& y1, double& x2, double& y2) const;
};

VANTREL_CLASS_RECORD(DisplayLine);
