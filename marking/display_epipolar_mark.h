#pragma once

#include "marking/display_marked_point.h"

// A curve-helper mark: its own symbol, centred on (3, 3), never a control
// point.
class DisplayEpipolarMark : public DisplayMarkedPoint {
    VANTREL_CLASS(DisplayEpipolarMark)

  public:
    DisplayEpipolarMark() = default;
    explicit DisplayEpipolarMark(MarkedPoint* mark) : DisplayMarkedPoint(mark) {}

    int IsControl() override { return 0; }
    void DrawWith(VPort& port, const VPen& pen, const VPen& outline, const VBrush& brush) override {
        DrawMark(port, pen, brush, outline, DisplayBitmaps::epipolar, 3);
    }
};

VANTREL_CLASS_RECORD(DisplayEpipolarMark);
