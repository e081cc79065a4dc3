#pragma once

#include "marking/display_marked_point.h"

// A surface-point mark: only its symbol, no label and no residual.
class DisplaySurfaceMark : public DisplayMarkedPoint {
    VANTREL_CLASS(DisplaySurfaceMark)

  public:
    DisplaySurfaceMark() = default;
    explicit DisplaySurfaceMark(MarkedPoint* mark) : DisplayMarkedPoint(mark) {}

    int IsControl() override { return 0; }
    void DrawWith(VPort& port, const VPen& pen, const VPen& outline, const VBrush& brush) override;
    void DrawResidual(VPort&, const VPen&, const VPen&) override {}
};

VANTREL_CLASS_RECORD(DisplaySurfaceMark);
