/*
 * Grows a box by keeping the smallest and largest coordinate seen on each axis. The three Add
 * overloads end in the Point3DDouble one, and the empty flag decides there whether a point starts
 * the box or widens it.
 */
#include "numerics/extents.h"

#include <utility>

VANTREL_DEFINE_CLASS(Extents, VObject)

Extents::Extents() : min(0.0, 0.0, 0.0), max(0.0, 0.0, 0.0) {}

Extents::Extents(const Point3DDouble& p) : Extents() {
    Add(p);
}

Extents::Extents(const Extents& e) : VObject(e), empty(e.empty), min(e.min), max(e.max) {}

Extents& Extents::operator=(const Extents& e) {
    // Resetting first would empty a box assigned to itself.
    if (&e == this) return *this;
    Reset();
    min = e.min;
    max = e.max;
    empty = e.empty;
    return *this;
}

void Extents::Reset() {
    min = Point3DDouble(0.0, 0.0, 0.0);
    max = Point3DDouble(0.0, 0.0, 0.0);
    empty = 1;
}

// The first point replaces both corners instead of being compared with their placeholder zeros;
// otherwise adding (5, 5, 5) to an empty box would leave min at (0, 0, 0).
void Extents::Add(const Point3DDouble& p) {
    if (empty) {
        min = p;
        max = p;
        empty = 0;
        return;
    }
    for (int i = 1; i <= 3; ++i) {
        if (p(i) > max(i)) max(i) = p(i);
        if (p(i) < min(i)) min(i) = p(i);
    }
}

// The point takes part with z = 0, so a box spanning z from 2 to 5 then spans 0 to 5.
void Extents::Add(const Point2DDouble& p) {
    Add(Point3DDouble(p.x(), p.y(), 0.0));
}

void Extents::Add(const Point3DRandom& p) {
    Add(Point3DDouble(p.x().getValue(), p.y().getValue(), p.z().getValue()));
}

int Extents::GetExtents(Point3DDouble* minimum, Point3DDouble* maximum) const {
    if (empty) return 0;
    if (minimum) *minimum = min;
    if (maximum) *maximum = max;
    return 1;
}

Point3DDouble Extents::Center() const {
    Point3DDouble c(max);
    c += min;
    c *= 0.5;
    return c;
}

Point3DDouble Extents::Size() const {
    return max - min;
}

double Extents::GetSize() const {
    return Size().norm();
}

// With f = -2, an axis from 1 to 3 becomes -2 and -6, and the swap restores min = -6, max = -2.
void Extents::Scale(double f) {
    min *= f;
    max *= f;
    // A negative factor mirrors the box: its corners change roles.
    if (f < 0) std::swap(min, max);
}
