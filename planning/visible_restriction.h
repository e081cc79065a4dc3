#pragma once

#include "platform/views/v_object.h"

class RenderDevice;
class RenderViewPoint;
class RestrictionPlane;

// One restriction plane as a layout view shows it: seen edge-on, a line
// across the window. It lives for one drawing or one hit test.
class VisibleRestriction : public VObject {
    VANTREL_CLASS(VisibleRestriction)
  public:
    VisibleRestriction() = default;
    // The flag is the plane's selection in the layout render store.
    VisibleRestriction(RestrictionPlane* plane, int* selected) : selected(selected), plane(plane) {}

    void Draw(const RenderViewPoint& viewPoint, RenderDevice& window) const;
    // 1 when (x, y) lies within 10 pixels of the plane's line.
    int HitTest(int x, int y, const RenderViewPoint& viewPoint, int width, int height) const;
    // The line 3 pixels wide; a selected plane's line again 1 pixel white.
    void DrawLine(int x1, int y1, int x2, int y2, RenderDevice& window) const;

  private:
    // False when the plane is not seen edge-on; else where its point is on
    // the screen from the view's centre (p) and whether its line runs
    // across the window (horizontal) or down it.
    bool EdgeOn(const RenderViewPoint& viewPoint, double p[2], bool& horizontal) const;

    int* selected = nullptr;
    RestrictionPlane* plane = nullptr;
};

VANTREL_CLASS_RECORD(VisibleRestriction);
