/*
 * Keeps the view position of one point on a photograph and derives its hit test, bounds, colour
 * and rubber line from it. UpdateFromObject or SetViewPosition sets the exact position and the
 * rounded pixel together; hits use the exact one, symbol and bounds the rounded one. The rubber
 * line is drawn in XOR, so its calls must come in pairs with unchanged ends.
 */
#include "marking/display_point.h"

#include <algorithm>
#include <cmath>

#include "marking/display_colours.h"
#include "model/photo_point.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(DisplayPoint, SelectableObject)

DisplayPoint::DisplayPoint(PhotoPoint* o)
    : object(o), normalColour(NormalColour()), selectionColour(SelectionColour()) {}

// So 2.5 gives 2 and 2.6 gives 3, while -2.7 gives -2.
int DisplayPoint::Round(double value) {
    int whole = static_cast<int>(value);
    return value - whole > 0.5 ? whole + 1 : whole;
}

// Empty rectangles are left out, since their coordinates would stretch the result.
void DisplayPoint::Join(VRect& into, const VRect& rect) {
    if (rect.isEmpty()) return;
    if (into.isEmpty()) {
        into = rect;
        return;
    }
    into = VRect(std::min(into.left, rect.left), std::min(into.top, rect.top),
                 std::max(into.right, rect.right), std::max(into.bottom, rect.bottom));
}

// Without a converter and view the photo units serve as pixels.
void DisplayPoint::UpdateFromObject() {
    if (!object) return;
    const Point2DRandom& p = object->Position();
    Point2DDouble view(p.x().Value(), p.y().Value());
    if (converter && converterView) converter(converterView, view);
    viewPos = view;
    pixelX = Round(viewPos.x);
    pixelY = Round(viewPos.y);
}

// The object is not written, so the next UpdateFromObject returns to its stored position.
void DisplayPoint::SetViewPosition(const Point2DDouble& position) {
    viewPos = position;
    pixelX = Round(viewPos.x);
    pixelY = Round(viewPos.y);
}

PhotoPoint* DisplayPoint::HitTest(const Point2DDouble& p) {
    double dx = p.x() - viewPos.x, dy = p.y() - viewPos.y;
    return (dx > -6 && dx < 6 && dy > -6 && dy < 6) ? object : nullptr;
}

void DisplayPoint::GetBounds(VRect& out, VPort*) {
    out = VRect(pixelX - 4, pixelY - 4, pixelX + 4, pixelY + 4);
}

VColor DisplayPoint::GetColour() const {
    return (flags & kItemSelected) ? selectionColour : normalColour;
}

// Coordinates are truncated, not rounded: 49.9 is tested as 49.
bool DisplayPoint::IsInRect(const VRect& rect) const {
    int x = static_cast<int>(viewPos.x), y = static_cast<int>(viewPos.y);
    return rect.contains(x, y);
}

void DisplayPoint::StartRubber() {
    rubberEnd = std::make_unique<ViewPoint>(viewPos);
}

// Drawing the same line a second time erases it.
void DisplayPoint::XorRubber(VPort& port) {
    if (!rubberEnd) return;
    port.setRop(VPort::xorPen);
    port.setPen(VPen(VColor(255, 255, 255), 1, VPen::solid));
    port.line(static_cast<int>(viewPos.x), static_cast<int>(viewPos.y),
              static_cast<int>(rubberEnd->x), static_cast<int>(rubberEnd->y));
}

// Erases the line at its old end, moves the end, then draws it again. It also works without
// StartRubber.
void DisplayPoint::MoveRubber(const Point2DDouble& position, VPort& port) {
    try {
        XorRubber(port);
        if (!rubberEnd) rubberEnd = std::make_unique<ViewPoint>(viewPos);
        *rubberEnd = position;
        XorRubber(port);
    } catch (...) {
        // A stray number from the mouse must not end the drag.
    }
}

// The last XOR removes the line from the screen; it needs rubberEnd, so the reset comes after.
void DisplayPoint::EndRubber(VPort& port) {
    XorRubber(port);
    rubberEnd.reset();
}

void DisplayPoint::DrawSymbol(VPort& port, const VColor& colour, DisplayBitmaps::Shape shape,
                              int dx, int dy) {
    DisplayBitmaps::Global().Draw(port, shape, colour, pixelX - dx, pixelY - dy);
}
