#pragma once

#include "numerics/point_2d_double.h"
#include "platform/views/v_object.h"

class VWindow;

// A segment with an optional cross tick drawn in XOR into a window, so that
// drawing it again erases it. Positions are window pixels.
class EpipolarLine : public VObject {
    VANTREL_CLASS(EpipolarLine)

  public:
    EpipolarLine() = default;
    // Stores and draws at once.
    EpipolarLine(VWindow* window, const Point2DDouble& start, const Point2DDouble& end,
                 const Point2DDouble* tick);

    void Set(const Point2DDouble& start, const Point2DDouble& end, const Point2DDouble* tick);
    // Stores without drawing: for a window whose next paint draws the line
    // afresh at its new place.
    void Place(const Point2DDouble& start, const Point2DDouble& end, const Point2DDouble* tick);
    void SetWindow(VWindow* w) { window = w; }
    // Once more: erases a drawn line.
    void Draw();

  private:
    Point2DDouble end{0, 0};
    Point2DDouble start{0, 0};
    Point2DDouble tick{0, 0};
    int hasTick = 0;
    VWindow* window = nullptr;
};

VANTREL_CLASS_RECORD(EpipolarLine);
