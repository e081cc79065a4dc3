#pragma once

// A 3D point of random variables: every adjusted 3D position of the model
// (object points, camera stations). Each coordinate has its own value,
// variance and fixed flag; there is no covariance between them.

#include "numerics/point_3d_double.h"
#include "numerics/vector_random.h"

class Point3DRandom : public VectorRandom {
    VANTREL_CLASS(Point3DRandom)
  public:
    // Every coordinate the default variable.
    Point3DRandom();
    Point3DRandom(RandomVariable x, RandomVariable y, RandomVariable z);
    Point3DRandom(const Point3DRandom& p);

    RandomVariable& x() { return at(1); }
    RandomVariable& y() { return at(2); }
    RandomVariable& z() { return at(3); }
    const RandomVariable& x() const { return at(1); }
    const RandomVariable& y() const { return at(2); }
    const RandomVariable& z() const { return at(3); }

    // this x q in random-variable arithmetic: each coordinate's variance is
    // the mean of the four involved, fixed only when all four are.
    Point3DRandom cross(const Point3DRandom& q) const;
    Point3DRandom operator+(const Point3DRandom& q) const;
    Point3DRandom operator-(const Point3DRandom& q) const;

    using VectorRandom::operator=;
    Point3DRandom& operator=(const Point3DRandom& p);
    Point3DRandom& operator+=(const Point3DRandom& p);
    Point3DRandom& operator-=(const Point3DRandom& p);
    Point3DRandom& operator*=(RandomVariable s);

    using VectorRandom::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
};

VANTREL_CLASS_RECORD(Point3DRandom);

// The coordinates' values, without their variances.
Point3DDouble Values(const Point3DRandom& p);
