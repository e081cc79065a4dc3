#pragma once

#include "marking/display_feature.h"

class SurfaceElement;
class VBrush;

// A surface element: a transparent dotted tint over its triangle.
class DisplaySEL : public DisplayFeature {
    VANTREL_CLASS(DisplaySEL)

  public:
    DisplaySEL() = default;
    explicit DisplaySEL(SurfaceElement* element);

    Feature* HitTest(const Point2DDouble& position) override;
    void GetBounds(VRect& out) override;
    void DrawSelf(VPort& port) override;
    void DrawWith(VPort& port, const VBrush& brush);

    // +1 counter-clockwise, -1 clockwise or p0 between, 0 on the far side.
    static int Ccw(const VPixel& p0, const VPixel& p1, const VPixel& p2);

  private:
    std::vector<VPixel> Corners() const;
};

VANTREL_CLASS_RECORD(DisplaySEL);
