/*
 * Builds 2D points on a vector fixed at size 2 and leaves the arithmetic to the element loops of
 * the base class. The compound operators change the point in place and return it, so calls can be
 * chained.
 */
#include "numerics/point_2d_double.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(Point2DDouble, VectorDouble)

Point2DDouble::Point2DDouble() : VectorDouble(2) {}

Point2DDouble::Point2DDouble(double x, double y) : VectorDouble(2) {
    at(1) = x;
    at(2) = y;
}

Point2DDouble::Point2DDouble(const Point2DDouble& p) : VectorDouble(p) {}

Point2DDouble& Point2DDouble::operator=(const Point2DDouble& p) {
    copyElements(p);
    return *this;
}

Point2DDouble& Point2DDouble::operator+=(const Point2DDouble& p) {
    addElements(p);
    return *this;
}

Point2DDouble& Point2DDouble::operator-=(const Point2DDouble& p) {
    subtractElements(p);
    return *this;
}

Point2DDouble& Point2DDouble::operator*=(const double& s) {
    scaleElements(s);
    return *this;
}

// Writes the point's own version 1.0 ahead of the vector's record; getFrom must follow the same
// order.
void Point2DDouble::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    VectorDouble::putTo(archive);
}

void Point2DDouble::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &Point2DDoubleCls, 1.0, 1.0);
    VectorDouble::getFrom(archive);
}
