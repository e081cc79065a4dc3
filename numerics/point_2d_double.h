#pragma once

// A 2D point of doubles (image and photo coordinates): a vector of size 2
// with x element 1 and y element 2.

#include "numerics/vector_double.h"

class Point2DDouble : public VectorDouble {
    VANTREL_CLASS(Point2DDouble)
  public:
    // Coordinates not initialised.
    Point2DDouble();
    Point2DDouble(double x, double y);
    Point2DDouble(const Point2DDouble& p);

    double& x() { return at(1); }
    double& y() { return at(2); }
    const double& x() const { return at(1); }
    const double& y() const { return at(2); }

    using VectorDouble::operator=;
    Point2DDouble& operator=(const Point2DDouble& p);
    Point2DDouble& operator+=(const Point2DDouble& p);
    Point2DDouble& operator-=(const Point2DDouble& p);
    Point2DDouble& operator*=(const double& s);

    using VectorDouble::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
};

VANTREL_CLASS_RECORD(Point2DDouble);
