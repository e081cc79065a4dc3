/*
 * Draws, measures and hit-tests a cylinder from the view positions of its edge-point items. The
 * items count in pairs: 0 and 1 span the first end, 2 and 3 the second, so a half-marked cylinder
 * shows only what its points allow. SetPoints fills the list in the mark's order, while the point
 * items themselves are made and kept by the display list.
 */
#include "marking/display_cylinder.h"

#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/display_colours.h"
#include "marking/display_cylinder_point.h"
#include "marking/display_list.h"
#include "platform/views/gui/v_port.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(DisplayCylinder, DisplayFeature)

DisplayCylinder::DisplayCylinder(Cylinder* cylinder)
    : DisplayFeature(cylinder), referenceColour(ReferenceColour()) {}

// The reference flag wins over selection: an item with both set shows the reference colour.
VColor DisplayCylinder::GetColour() const {
    return (flags & kItemReference) ? referenceColour : DisplayFeature::GetColour();
}

Feature* DisplayCylinder::HitTest(const Point2DDouble& p) {
    if (!InBounds(p)) return nullptr;
    // Only the two diameters can be hit, not the axis. With three items the second round ends at 3
    // < 3, so a lone third point is not paired.
    for (size_t end = 0; end + 1 < pointItems.size() && end < 4; end += 2)
        if (SegmentHit(pointItems[end]->GetViewPosition(), pointItems[end + 1]->GetViewPosition(),
                       p))
            return feature;
    return nullptr;
}

void DisplayCylinder::GetBounds(VRect& out) {
    std::vector<Point2DDouble> points;
    for (const DisplayPoint* item : pointItems)
        points.emplace_back(int(item->GetViewPosition().x()), int(item->GetViewPosition().y()));
    out = BoundsOf(points);
}

void DisplayCylinder::DrawWith(VPort& port, const VPen& pen, const VPen& outline) {
    if (!shown) return;
    for (size_t i = 0; i < pointItems.size() && i < 4; ++i)
        if (pointItems[i]->GetShown())
            pointItems[i]->DrawSymbol(port, pen.color(), DisplayBitmaps::cylinder, 4, 4);
    // The solid outline goes first and the pen over it, so the gaps of a dashed pen show the
    // outline.
    auto segment = [&](int ax, int ay, int bx, int by) {
        port.setPen(outline);
        port.line(ax, ay, bx, by);
        port.setPen(pen);
        port.line(ax, ay, bx, by);
    };
    Point2DDouble mid[2];
    int ends = 0;
    for (size_t end = 0; end + 1 < pointItems.size() && end < 4; end += 2, ++ends) {
        const Point2DDouble& a = pointItems[end]->GetViewPosition();
        const Point2DDouble& b = pointItems[end + 1]->GetViewPosition();
        segment(DisplayPoint::Round(a.x()), DisplayPoint::Round(a.y()), DisplayPoint::Round(b.x()),
                DisplayPoint::Round(b.y()));
        mid[ends] = Point2DDouble((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    }
    // The axis needs both midpoints, thus four items.
    if (ends == 2)
        segment(DisplayPoint::Round(mid[0].x()), DisplayPoint::Round(mid[0].y()),
                DisplayPoint::Round(mid[1].x()), DisplayPoint::Round(mid[1].y()));
    dirty = 0;
    port.setPen(VPen());
}

void DisplayCylinder::DrawSelf(VPort& port) {
    port.setRop(VPort::copy);
    port.setOpaque(false);
    DrawWith(port, VPen(GetColour(), 1, VPen::dash), VPen(VColor(0, 0, 0), 1, VPen::solid));
}

void DisplayCylinder::SetPoints(CylinderMark* mark, DisplayList* list) {
    VANTREL_ASSERT(mark && list && "cm && dl");
    CylinderPoint* const* slots = mark->GetPoints();
    // The first null slot ends the walk. Items already held must match their slots, so calling
    // again after a mark grew from two points to four adds just the last two.
    for (size_t i = 0; i < 4 && slots[i]; ++i) {
        if (i < pointItems.size()) {
            VANTREL_ASSERT(pointItems[i]->IsOfObject(slots[i]) && "dcp->Contains( pp )");
            continue;
        }
        pointItems.push_back(list->MakeCylinderPointItem(slots[i]));
    }
}
