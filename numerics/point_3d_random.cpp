/*
 * Implements 3D points whose coordinates are random variables. Cross product, sum and difference
 * are formed coordinate by coordinate in random-variable arithmetic and returned as new points, so
 * variances and fixed flags follow the rules of that type; compound operators work in place
 * through the base class.
 */
#include "numerics/point_3d_random.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(Point3DRandom, VectorRandom)

Point3DRandom::Point3DRandom() : VectorRandom(3) {}

Point3DRandom::Point3DRandom(RandomVariable x, RandomVariable y, RandomVariable z)
    : VectorRandom(3) {
    at(1) = x;
    at(2) = y;
    at(3) = z;
}

Point3DRandom::Point3DRandom(const Point3DRandom& p) : VectorRandom(p) {}

Point3DRandom Point3DRandom::cross(const Point3DRandom& q) const {
    return Point3DRandom((y() * q.z()) - (z() * q.y()), (z() * q.x()) - (x() * q.z()),
                         (x() * q.y()) - (y() * q.x()));
}

Point3DRandom Point3DRandom::operator+(const Point3DRandom& q) const {
    return Point3DRandom(x() + q.x(), y() + q.y(), z() + q.z());
}

Point3DRandom Point3DRandom::operator-(const Point3DRandom& q) const {
    return Point3DRandom(x() - q.x(), y() - q.y(), z() - q.z());
}

Point3DRandom& Point3DRandom::operator=(const Point3DRandom& p) {
    copyElements(p);
    return *this;
}

Point3DRandom& Point3DRandom::operator+=(const Point3DRandom& p) {
    addElements(p);
    return *this;
}

Point3DRandom& Point3DRandom::operator-=(const Point3DRandom& p) {
    subtractElements(p);
    return *this;
}

// s is a copy, so a coordinate of this same point can be passed and does not change while the
// elements are scaled.
Point3DRandom& Point3DRandom::operator*=(RandomVariable s) {
    scaleElements(s);
    return *this;
}

// Version 1.0 goes ahead of the vector's record, and getFrom checks it before reading the
// elements.
void Point3DRandom::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    VectorRandom::putTo(archive);
}

void Point3DRandom::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &Point3DRandomCls, 1.0, 1.0);
    VectorRandom::getFrom(archive);
}

Point3DDouble Values(const Point3DRandom& p) {
    return Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value());
}
