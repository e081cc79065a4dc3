#pragma once

// A 2D point of random variables (photo coordinates, a principal point):
// each coordinate has its own value, variance and fixed flag; there is no
// covariance between them.

#include "numerics/vector_random.h"

class Point2DRandom : public VectorRandom {
    VANTREL_CLASS(Point2DRandom)
  public:
    // Both coordinates the default variable.
    Point2DRandom();
    Point2DRandom(RandomVariable x, RandomVariable y);
    Point2DRandom(const Point2DRandom& p);

    RandomVariable& x() { return at(1); }
    RandomVariable& y() { return at(2); }
    const RandomVariable& x() const { return at(1); }
    const RandomVariable& y() const { return at(2); }

    Point2DRandom operator-(const Point2DRandom& q) const;

    using VectorRandom::operator=;
    Point2DRandom& operator=(const Point2DRandom& p);
    Point2DRandom& operator+=(const Point2DRandom& p);
    Point2DRandom& operator-=(const Point2DRandom& p);

    using VectorRandom::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
};

VANTREL_CLASS_RECORD(Point2DRandom);
