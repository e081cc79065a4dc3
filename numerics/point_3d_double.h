#pragma once

// A 3D point of doubles, the system's most used value type: a vector of size
// 3 with x, y and z elements 1, 2 and 3. Its storage lives inside the object.

#include "numerics/vector_double.h"

class Point3DDouble : public VectorDouble {
    VANTREL_CLASS(Point3DDouble)
  public:
    // Coordinates not initialised.
    Point3DDouble();
    Point3DDouble(double x, double y, double z);
    Point3DDouble(const Point3DDouble& p);

    double& x() { return at(1); }
    double& y() { return at(2); }
    double& z() { return at(3); }
    const double& x() const { return at(1); }
    const double& y() const { return at(2); }
    const double& z() const { return at(3); }

    // this x q.
    Point3DDouble cross(const Point3DDouble& q) const;
    // this - q.
    Point3DDouble operator-(const Point3DDouble& q) const;
    // Exchanges y and z in place.
    void swapYZ();

    using VectorDouble::operator=;
    Point3DDouble& operator=(const Point3DDouble& p);
    Point3DDouble& operator+=(const Point3DDouble& p);
    Point3DDouble& operator-=(const Point3DDouble& p);
    Point3DDouble& operator*=(const double& s);

    using VectorDouble::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
};

VANTREL_CLASS_RECORD(Point3DDouble);

// a . b
double Dot(const Point3DDouble& a, const Point3DDouble& b);
// |a|
double Norm(const Point3DDouble& a);
