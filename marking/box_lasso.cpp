/*
 * Shows a dragged-out rectangle with an exclusive-or pen, so drawing the same corners twice
 * restores the pixels.
 */
#include "marking/box_lasso.h"

#include <algorithm>

#include "numerics/point_2d_double.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(BoxLasso, VObject)

BoxLasso::BoxLasso(VWindow* w, const Point2DDouble& start, const Point2DDouble& end)
    : window(w), rectangle(int(start.x()), int(start.y()), int(end.x()), int(end.y())) {
    Draw();
}

void BoxLasso::MoveCorner(const Point2DDouble& point) {
    // Must run before the corner changes: the old outline is removed only by drawing it again at
    // its old place.
    Draw();
    rectangle.right = int(point.x());
    rectangle.bottom = int(point.y());
    Draw();
}

void BoxLasso::Draw() {
    if (!window) return;
    VPort port(window);
    if (!port.open()) return;
    port.setPen(VPen(VColor(255, 255, 255), 1, VPen::dot));
    port.setRop(VPort::xorPen);
    int x1 = rectangle.left, y1 = rectangle.top, x2 = rectangle.right, y2 = rectangle.bottom;
    port.moveTo(x1, y1);
    port.lineTo(x2, y1);
    port.lineTo(x2, y2);
    port.lineTo(x1, y2);
    port.lineTo(x1, y1);
    port.setPen(VPen());
    port.close();
}

VRect BoxLasso::GetRectangle() const {
    // Dragging from (40, 30) to (10, 5) keeps left at 40 and right at 10, and returns (10, 5, 40,
    // 30).
    return VRect(
        std::min(rectangle.left, rectangle.right), std::min(rectangle.top, rectangle.bottom),
        std::max(rectangle.left, rectangle.right), std::max(rectangle.top, rectangle.bottom));
}
