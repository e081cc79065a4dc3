/*
 * Implements 3D points on a vector of size 3: products and differences are returned as new points,
 * while compound operators change the point in place through the base class. The free functions
 * build on each other, the length being the root of a point's product with itself.
 */
#include "numerics/point_3d_double.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

#include <cmath>
#include <utility>

VANTREL_DEFINE_CLASS(Point3DDouble, VectorDouble)

Point3DDouble::Point3DDouble() : VectorDouble(3) {}

Point3DDouble::Point3DDouble(double x, double y, double z) : VectorDouble(3) {
    at(1) = x;
    at(2) = y;
    at(3) = z;
}

Point3DDouble::Point3DDouble(const Point3DDouble& p) : VectorDouble(p) {}

// Not commutative: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1), the reverse order (0, 0, -1).
Point3DDouble Point3DDouble::cross(const Point3DDouble& q) const {
    return Point3DDouble(y() * q.z() - z() * q.y(), z() * q.x() - x() * q.z(),
                         x() * q.y() - y() * q.x());
}

Point3DDouble Point3DDouble::operator-(const Point3DDouble& q) const {
    return Point3DDouble(x() - q.x(), y() - q.y(), z() - q.z());
}

// Turns a right-handed system into a left-handed one; a second call restores the point.
void Point3DDouble::swapYZ() {
    std::swap(at(2), at(3));
}

Point3DDouble& Point3DDouble::operator=(const Point3DDouble& p) {
    copyElements(p);
    return *this;
}

Point3DDouble& Point3DDouble::operator+=(const Point3DDouble& p) {
    addElements(p);
    return *this;
}

Point3DDouble& Point3DDouble::operator-=(const Point3DDouble& p) {
    subtractElements(p);
    return *this;
}

Point3DDouble& Point3DDouble::operator*=(const double& s) {
    scaleElements(s);
    return *this;
}

// Version 1.0 precedes the vector's record, the order getFrom relies on.
void Point3DDouble::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    VectorDouble::putTo(archive);
}

void Point3DDouble::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &Point3DDoubleCls, 1.0, 1.0);
    VectorDouble::getFrom(archive);
}

double Dot(const Point3DDouble& a, const Point3DDouble& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}

double Norm(const Point3DDouble& a) {
    return std::sqrt(Dot(a, a));
}
