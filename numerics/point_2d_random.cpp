/*
 * Builds 2D points of random variables on a vector of size 2. Compound operators work in place
 * through the base class, while the binary minus forms a new point from coordinate differences in
 * random-variable arithmetic.
 */
#include "numerics/point_2d_random.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(Point2DRandom, VectorRandom)

Point2DRandom::Point2DRandom() : VectorRandom(2) {}

Point2DRandom::Point2DRandom(RandomVariable x, RandomVariable y) : VectorRandom(2) {
    at(1) = x;
    at(2) = y;
}

Point2DRandom::Point2DRandom(const Point2DRandom& p) : VectorRandom(p) {}

Point2DRandom& Point2DRandom::operator=(const Point2DRandom& p) {
    copyElements(p);
    return *this;
}

Point2DRandom Point2DRandom::operator-(const Point2DRandom& q) const {
    return Point2DRandom(x() - q.x(), y() - q.y());
}

Point2DRandom& Point2DRandom::operator+=(const Point2DRandom& p) {
    addElements(p);
    return *this;
}

Point2DRandom& Point2DRandom::operator-=(const Point2DRandom& p) {
    subtractElements(p);
    return *this;
}

// The point's version 1.0 comes before the vector's record, and getFrom checks it before it reads
// the elements, so both must change together.
void Point2DRandom::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    VectorRandom::putTo(archive);
}

void Point2DRandom::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &Point2DRandomCls, 1.0, 1.0);
    VectorRandom::getFrom(archive);
}
