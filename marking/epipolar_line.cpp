/*
 * Draws a segment and its optional tick by XOR, directly into the window. Set does not erase what
 * was there: a line still on screen needs a Draw before its ends change, or the old one stays
 * behind.
 */
#include "marking/epipolar_line.h"

#include <cmath>

#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(EpipolarLine, VObject)

EpipolarLine::EpipolarLine(VWindow* w, const Point2DDouble& s, const Point2DDouble& e,
                           const Point2DDouble* t)
    : window(w) {
    Set(s, e, t);
}

void EpipolarLine::Set(const Point2DDouble& s, const Point2DDouble& e, const Point2DDouble* t) {
    Place(s, e, t);
    Draw();
}

void EpipolarLine::Place(const Point2DDouble& s, const Point2DDouble& e, const Point2DDouble* t) {
    start = s;
    end = e;
    hasTick = t != nullptr;
    if (t) tick = *t;
}

void EpipolarLine::Draw() {
    if (!window) return;
    VPort port(window);
    if (!port.open()) return;
    port.setRop(VPort::xorPen);
    port.setPen(VPen(VColor(255, 255, 255), 1, VPen::solid));
    port.line(int(start.x()), int(start.y()), int(end.x()), int(end.y()));
    double dx = end.x() - start.x(), dy = end.y() - start.y();
    double length = std::sqrt(dx * dx + dy * dy);
    // A line without length has no direction to be crossed.
    if (hasTick && length > 0) {
        // The tick reaches 12 pixels to each side, square to the segment: on a line from (0, 0) to
        // (100, 0), a tick at (50, 0) runs from (50, -12) to (50, 12).
        double nx = -dy / length * 12, ny = dx / length * 12;
        port.line(int(tick.x() - nx), int(tick.y() - ny), int(tick.x() + nx), int(tick.y() + ny));
    }
    port.close();
}
