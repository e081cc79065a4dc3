/*
 * Draws an ordinary mark with its label and residual vector, and answers hits and bounds for them.
 * DrawSelf picks the colour and pens and passes through DrawWith to DrawMark, which draws the
 * symbol, the label and, when wanted, the residual. Drawing also records the label and residual
 * rectangles, which HitTest and GetBounds use later, so those depend on what was last painted.
 * Moving or updating the item marks recorded rectangles as out of date.
 */
#include "marking/display_marked_point.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "marking/display_colours.h"
#include "platform/views/gui/v_port.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(DisplayMarkedPoint, DisplayPoint)

DisplayMarkedPoint::DisplayMarkedPoint(MarkedPoint* mark)
    : DisplayPoint(mark), scaleColour(ScaleColour()), referenceColour(ReferenceColour()) {}

// The cast holds because the constructor takes a MarkedPoint; a default-built item gives null.
MarkedPoint* DisplayMarkedPoint::GetMark() const {
    return static_cast<MarkedPoint*>(object);
}

bool DisplayMarkedPoint::IsOfObjectPoint(const ObjectPoint* op) const {
    return object && GetMark()->GetObjectPoint() == op;
}

// The object may have moved or changed its text, so neither recorded rectangle can be relied on
// until the next drawing.
void DisplayMarkedPoint::UpdateFromObject() {
    labelValid = false;
    residualValid = false;
    DisplayPoint::UpdateFromObject();
}

// The label moves with the point, so its rectangle is dropped. The residual rectangle is kept, and
// GetBounds goes on covering where the vector was last drawn.
void DisplayMarkedPoint::SetViewPosition(const Point2DDouble& position) {
    labelValid = false;
    DisplayPoint::SetViewPosition(position);
}

// The symbol is tried first, then the label as last painted. A label not drawn since the last move
// cannot be hit.
PhotoPoint* DisplayMarkedPoint::HitTest(const Point2DDouble& position) {
    if (PhotoPoint* hit = DisplayPoint::HitTest(position)) return hit;
    if ((showId || showTag) && labelValid &&
        labelRect.contains(static_cast<int>(position.x()), static_cast<int>(position.y())))
        return object;
    return nullptr;
}

// Joins the label as painted and as it would be now, so that a redraw covers the old text as well
// as the new. Without a port the new label has no size.
void DisplayMarkedPoint::GetBounds(VRect& out, VPort* port) {
    DisplayPoint::GetBounds(out, port);
    if (showId || showTag) {
        if (labelValid) Join(out, labelRect);
        VRect now;
        BuildLabel(now, port);
        Join(out, now);
    }
    if (showResidual && residualValid) Join(out, residualRect);
}

// Reference comes before scale, and scale before selection: an item with flags 2 and 4 set shows
// the scale colour.
VColor DisplayMarkedPoint::GetColour() const {
    if (flags & kItemReference) return referenceColour;
    if (flags & kItemScale) return scaleColour;
    return DisplayPoint::GetColour();
}

int DisplayMarkedPoint::IsControl() {
    VANTREL_ASSERT(object && "photoPoint");
    ObjectPoint* op = GetMark()->GetObjectPoint();
    lastControl = op && op->IsControl();
    return lastControl;
}

// For id 12 and control name A7 the text is "12:A7", or " T 12:A7" when the point is tagged and
// tags are shown. With tags alone it is " T ", and an untagged point then gets an empty text.
// snprintf cuts a long name to fit the buffer.
std::string DisplayMarkedPoint::BuildLabel(VRect& out, const VPort* port) {
    ObjectPoint* op = GetMark() ? GetMark()->GetObjectPoint() : nullptr;
    VANTREL_ASSERT(op && "op");
    if (!showId && !showTag) {
        out = VRect::fromSize(pixelX + 2, pixelY + 2, 0, 0);
        return std::string();
    }
    char text[300] = "";
    long id = op->GetId();
    bool tagged = showTag && op->IsTagged();
    bool control = showId && IsControl();
    GeomPoint* cp = control ? op->GetControlPoint() : nullptr;
    const char* name = cp ? cp->GetName().c_str() : "";
    if (tagged && !showId)
        std::snprintf(text, sizeof text, " T ");
    else if (tagged)
        control ? std::snprintf(text, sizeof text, " T %ld:%s", id, name)
                : std::snprintf(text, sizeof text, " T %ld", id);
    else if (showId)
        cp ? std::snprintf(text, sizeof text, "%ld:%s", id, name)
           : std::snprintf(text, sizeof text, "%ld", id);
    int w = 0, h = 0;
    if (text[0] && port) port->textExtent(text, w, h);
    out = VRect::fromSize(pixelX + 2, pixelY + 2, w, h);
    return text;
}

// The text goes to the same +2, +2 origin that BuildLabel uses, so labelRect matches what is
// painted. It is filled even for an empty text, as a rectangle without size.
void DisplayMarkedPoint::DrawLabel(VPort& port, const VBrush& brush) {
    std::string text = BuildLabel(labelRect, &port);
    labelValid = true;
    if (text.empty()) return;
    port.setBrush(brush);
    port.setBackColor(brush.color());
    port.textOut(pixelX + 2, pixelY + 2, text);
    port.setBrush(VBrush());
}

// The vector runs from the mark to the projected object point, both in view pixels. If the
// projection fails, nothing is drawn and residualRect stays as it was.
void DisplayMarkedPoint::DrawResidual(VPort& port, const VPen& pen, const VPen& outline) {
    MarkedPoint* mark = GetMark();
    VANTREL_ASSERT(mark && "mp");
    ObjectPoint* op = mark->GetObjectPoint();
    VANTREL_ASSERT(op && "op");
    Point2DDouble q;
    if (!op->ProjectOnto(mark->GetPhotograph(), q)) return;
    if (converter) converter(converterView, q);
    double dx = q.x() - viewPos.x, dy = q.y() - viewPos.y;
    // With factor 10 an offset of (3, 4) becomes (30, 40), so a mark at (100, 100) gets its end at
    // (130, 140). Factors below 2 keep the true length.
    if (residualFactor >= 2) {
        dx *= residualFactor;
        dy *= residualFactor;
        q = Point2DDouble(viewPos.x + dx, viewPos.y + dy);
    }
    int length = static_cast<int>(std::sqrt(dx * dx + dy * dy));
    int x0 = static_cast<int>(viewPos.x), y0 = static_cast<int>(viewPos.y);
    int x1 = static_cast<int>(q.x()), y1 = static_cast<int>(q.y());
    // The length was truncated, so a vector shorter than 2 pixels is not drawn, though its
    // rectangle is still recorded.
    if (length > 1) {
        // The wider outline goes first so that it shows on both sides of the coloured line.
        VPen wide = outline;
        wide.setWidth(3);
        port.setPen(wide);
        port.line(x0, y0, x1, y1);
        port.setPen(pen);
        port.line(x0, y0, x1, y1);
        port.setPen(VPen());
    }
    // From (100, 100) to (130, 140) this gives 32 by 42 around (115, 120), starting at (99, 99):
    // one pixel spare around the ends.
    int w = std::abs(x1 - x0) + 2, h = std::abs(y1 - y0) + 2;
    int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    residualRect = VRect::fromSize(cx - w / 2, cy - h / 2, w, h);
    residualValid = true;
}

void DisplayMarkedPoint::DrawMark(VPort& port, const VPen& pen, const VBrush& brush,
                                  const VPen& outline, DisplayBitmaps::Shape shape, int offset) {
    // A hidden item stays dirty, so it is still drawn by DrawIfDirty once it is shown.
    if (!shown) return;
    DrawSymbol(port, pen.color(), shape, offset, offset);
    DrawLabel(port, brush);
    if (showResidual) DrawResidual(port, pen, outline);
    dirty = false;
}

void DisplayMarkedPoint::DrawWith(VPort& port, const VPen& pen, const VPen& outline,
                                  const VBrush& brush) {
    DrawMark(port, pen, brush, outline,
             IsControl() ? DisplayBitmaps::control : DisplayBitmaps::point, 4);
}

// The copy mode is set here because XorRubber leaves the port in XOR mode.
void DisplayMarkedPoint::DrawSelf(VPort& port) {
    VColor c = GetColour();
    port.setRop(VPort::copy);
    port.setOpaque(true);
    DrawWith(port, VPen(c, 1, VPen::solid), VPen(VColor(0, 0, 0), 2, VPen::solid),
             VBrush(c, VBrush::solid));
}
