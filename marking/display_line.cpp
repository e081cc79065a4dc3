/*
 * Draws, measures and hit-tests a line between two point items. GetEnds reads both positions at
 * each use, so the line follows its marks without being told. Drawing rounds the ends, while
 * bounds and hit tests start from the unrounded ones.
 */
#include "marking/display_line.h"

#include "features/line.h"
#include "platform/views/gui/v_port.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(DisplayLine, DisplayFeature)

DisplayLine::DisplayLine(Line* line) : DisplayFeature(line) {}

bool DisplayLine::IsSurfaceDrawingLine() const {
    return static_cast<Line*>(feature)->GetKind() == 1;
}

void DisplayLine::GetEnds(double& x1, double& y1, double& x2, double& y2) const {
    // Both point items must be added before the line is drawn, hit-tested or measured.
    VANTREL_ASSERT(pointItems.size() > 1 && pointItems[0] && pointItems[1] && "dp");
    const Point2DDouble& a = pointItems[0]->GetViewPosition();
    const Point2DDouble& b = pointItems[1]->GetViewPosition();
    x1 = a.x();
    y1 = a.y();
    x2 = b.x();
    y2 = b.y();
}

Feature* DisplayLine::HitTest(const Point2DDouble& p) {
    // The bounds reject far points cheaply before the segment test.
    if (!InBounds(p)) return nullptr;
    double x1, y1, x2, y2;
    GetEnds(x1, y1, x2, y2);
    return SegmentHit(Point2DDouble(x1, y1), Point2DDouble(x2, y2), p) ? feature : nullptr;
}

void DisplayLine::GetBounds(VRect& out) {
    double x1, y1, x2, y2;
    GetEnds(x1, y1, x2, y2);
    out = BoundsOf({Point2DDouble(x1, y1), Point2DDouble(x2, y2)});
}

void DisplayLine::DrawWith(VPort& port, const VPen& pen, const VPen& outline) {
    if (!shown) return;
    double x1, y1, x2, y2;
    GetEnds(x1, y1, x2, y2);
    int ax = DisplayPoint::Round(x1), ay = DisplayPoint::Round(y1);
    int bx = DisplayPoint::Round(x2), by = DisplayPoint::Round(y2);
    // The dot style is forced on a copy, whatever style the caller's pen has.
    VPen dotted = pen;
    dotted.setStyle(VPen::dot);
    port.setPen(outline);
    port.line(ax, ay, bx, by);
    port.setPen(dotted);
    port.line(ax, ay, bx, by);
    dirty = 0;
}

void DisplayLine::DrawSelf(VPort& port) {
    port.setRop(VPort::copy);
    // Without this the gaps between dots would be filled and hide the black line below.
    port.setOpaque(false);
    DrawWith(port, VPen(GetColour(), 1, VPen::dot), VPen(VColor(0, 0, 0), 1, VPen::solid));
    port.setPen(VPen());
}
