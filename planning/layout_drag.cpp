/*
 * Stateless tests and a filter for drag movements, in pixels for the press and in model components
 * for the rest.
 */
#include "planning/layout_drag.h"

#include <cmath>

bool LayoutDrag::HeldBack(double pressX, double pressY, double x, double y) {
    // Each position is cut to whole pixels before subtracting: from 10.9 to 13.0 counts as 3 and
    // starts the drag.
    const long dx = static_cast<long>(x) - static_cast<long>(pressX);
    const long dy = static_cast<long>(y) - static_cast<long>(pressY);
    return std::labs(dx) <= 2 && std::labs(dy) <= 2;
}

bool LayoutDrag::Negligible(const Point3DDouble& d) {
    return std::fabs(d.x()) <= 1e-10 && std::fabs(d.y()) <= 1e-10 && std::fabs(d.z()) <= 1e-10;
}

Point3DDouble LayoutDrag::RestrictionMove(const Point3DDouble& n, const Point3DDouble& d) {
    // A normal of (0, 0, 1) turns (4, 5, 6) into (0, 0, 6).
    return Point3DDouble(n.x() != 0.0 ? d.x() : 0.0, n.y() != 0.0 ? d.y() : 0.0,
                         n.z() != 0.0 ? d.z() : 0.0);
}
