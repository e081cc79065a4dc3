/*
 * Holds what the feature items share: colour choice, rectangle selection and the geometry for hit
 * tests. Both colours are read when an item is made, so a later change of the settings does not
 * reach it. Subclasses supply GetBounds, on which IsInRect and InBounds rely, and override
 * HitTest, which throws here.
 */
#include "marking/display_feature.h"

#include <algorithm>
#include <cmath>

#include "marking/display_colours.h"
#include "platform/mfc/c_exception.h"

VANTREL_DEFINE_CLASS(DisplayFeature, SelectableObject)

DisplayFeature::DisplayFeature(Feature* f)
    : selectionColour(SelectionColour()), normalColour(NormalColour()), feature(f) {}

VColor DisplayFeature::GetColour() const {
    return (flags & kItemSelected) ? selectionColour : normalColour;
}

bool DisplayFeature::IsInRect(const VRect& rect) {
    VRect b;
    GetBounds(b);
    // Empty bounds, the base class's answer, do not count as inside.
    return !b.isEmpty() && rect.contains(b.left, b.top) && rect.contains(b.right, b.bottom);
}

Feature* DisplayFeature::HitTest(const Point2DDouble&) {
    // Only the three kinds of feature item can be hit.
    throw CException();
}

bool DisplayFeature::isEqual(const VObject* other) const {
    return other && other->getIsA() == getIsA() &&
           static_cast<const DisplayFeature*>(other)->feature == feature;
}

bool DisplayFeature::UsesPointItem(const DisplayPoint* item) const {
    return std::find(pointItems.begin(), pointItems.end(), item) != pointItems.end();
}

bool DisplayFeature::InBounds(const Point2DDouble& p) {
    VRect b;
    GetBounds(b);
    return b.contains(static_cast<int>(p.x()), static_cast<int>(p.y()));
}

bool DisplayFeature::SegmentHit(const Point2DDouble& a, const Point2DDouble& b,
                                const Point2DDouble& p) {
    float ex = float(b.x() - a.x()), ey = float(b.y() - a.y());
    float length = std::sqrt(ex * ex + ey * ey);
    // A segment shorter than a pixel has no usable direction and would divide by almost nothing,
    // so it cannot be hit.
    if (length < 1) return false;
    float ux = ex / length, uy = ey / length;
    float px = float(p.x() - a.x()), py = float(p.y() - a.y());
    float along = px * ux + py * uy;
    // Signed distance from the segment's line. From (0, 0) to (30, 40), the point (18, 14) has
    // along 22 and across -6, a hit; (20, 10) has across -10, a miss.
    float across = -px * uy + ux * py;
    return along >= 0 && along <= length && across >= -8 && across <= 8;
}

VRect DisplayFeature::BoundsOf(const std::vector<Point2DDouble>& points) {
    if (points.empty()) return VRect();
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const Point2DDouble& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Points (10.5, 20) and (30, 40) give 4, 14, 36, 46.
    return VRect(int(minX - 6), int(minY - 6), int(maxX + 6), int(maxY + 6));
}
