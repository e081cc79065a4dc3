/*
 * Tints a surface element's outline on screen and tests whether a position falls on it. Corners
 * turns the point items' view positions into whole pixels; drawing, bounds and hit testing share
 * that outline, so they agree with each other. DrawSelf runs DrawWith once or twice under
 * different raster operations.
 */
#include "marking/display_sel.h"

#include "features/surface_element.h"
#include "marking/dot_dot_brush.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(DisplaySEL, DisplayFeature)

DisplaySEL::DisplaySEL(SurfaceElement* element) : DisplayFeature(element) {}

std::vector<VPixel> DisplaySEL::Corners() const {
    std::vector<VPixel> corners;
    for (const DisplayPoint* item : pointItems)
        corners.push_back({DisplayPoint::Round(item->GetViewPosition().x()),
                           DisplayPoint::Round(item->GetViewPosition().y())});
    return corners;
}

int DisplaySEL::Ccw(const VPixel& p0, const VPixel& p1, const VPixel& p2) {
    long d1x = p1.x - p0.x, d1y = p1.y - p0.y, d2x = p2.x - p0.x, d2y = p2.y - p0.y;
    if (d1x * d2y > d1y * d2x) return 1;
    if (d1x * d2y < d1y * d2x) return -1;
    if (d1x * d2x < 0 || d1y * d2y < 0) return -1;
    return d1x * d1x + d1y * d1y < d2x * d2x + d2y * d2y ? 1 : 0;
}

Feature* DisplaySEL::HitTest(const Point2DDouble& position) {
    // Fewer than three points enclose no area.
    if (!InBounds(position) || pointItems.size() < 3) return nullptr;
    std::vector<VPixel> c = Corners();
    VPixel p{static_cast<int>(position.x()), static_cast<int>(position.y())};
    bool negative = false, other = false;
    for (size_t i = 0; i < c.size(); ++i) {
        // Seen from a point inside, the edges turn the same way round, so a mix of signs means
        // outside. The modulo closes the outline from the last corner to the first.
        int turn = Ccw(p, c[i], c[(i + 1) % c.size()]);
        (turn < 0 ? negative : other) = true;
    }
    return negative && other ? nullptr : feature;
}

void DisplaySEL::GetBounds(VRect& out) {
    std::vector<Point2DDouble> points;
    for (const VPixel& c : Corners()) points.emplace_back(c.x, c.y);
    out = BoundsOf(points);
}

void DisplaySEL::DrawWith(VPort& port, const VBrush& brush) {
    if (!shown) return;
    port.setBrush(brush);
    port.setPen(VPen::null());
    port.polygon(Corners());
    dirty = 0;
}

void DisplaySEL::DrawSelf(VPort& port) {
    VColor c = GetColour();
    VPort::Rop rop = port.rop();
    // An opaque background would fill the pattern's black with the back colour.
    port.setOpaque(false);
    // The white dots clear their pixels to black, so that the OR below gives the exact colour: red
    // over grey 200 ends as 255, 0, 0 instead of 255, 200, 200. White needs no clearing, as OR
    // with it gives white anyway.
    if (!(c == VColor(255, 255, 255))) {
        port.setRop(VPort::maskNotPen);
        DrawWith(port, DotDotBrush(-1, VColor(255, 255, 255)));
    }
    port.setRop(VPort::mergePen);
    DrawWith(port, DotDotBrush(-1, c));
    port.setRop(rop);
    port.setBrush(VBrush());
    port.setPen(VPen());
}
