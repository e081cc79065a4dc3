/*
 * Converts between distance, focal length and their ratio; a divisor that is not positive gives 0
 * instead of a division.
 */
#include "planning/scale_lock.h"

#include <cmath>

namespace {
double Distance(const Point3DDouble& p, const Point3DDouble& t) {
    const double dx = p.x() - t.x(), dy = p.y() - t.y(), dz = p.z() - t.z();
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

double ScaleLock::Ratio(const Point3DDouble& p, const Point3DDouble& t, double focal) {
    return focal > 0.0 ? Distance(p, t) / focal : 0.0;
}

double ScaleLock::FocalLength(const Point3DDouble& p, const Point3DDouble& t, double ratio) {
    return ratio > 0.0 ? Distance(p, t) / ratio : 0.0;
}

Point3DDouble ScaleLock::Position(const Point3DDouble& p, const Point3DDouble& t, double ratio,
                                  double focal) {
    const double d = Distance(p, t);
    // Written as a negation so that a NaN distance also returns p, before the division by d. With
    // ratio 2, focal 50 and d 200, s is 0.5 and the station moves halfway to its target.
    if (!(d > 1e-10)) return p;
    const double s = ratio * focal / d;
    return Point3DDouble(t.x() + (p.x() - t.x()) * s, t.y() + (p.y() - t.y()) * s,
                         t.z() + (p.z() - t.z()) * s);
}
