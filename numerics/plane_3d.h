#pragma once

// A plane n . x + d = 0 in 3D space, built from three points or from a
// normal and an offset, and intersected with another plane to give a line.

#include "numerics/point_3d_double.h"
#include "platform/views/v_object.h"

class Plane3D : public VObject {
    VANTREL_CLASS(Plane3D)
  public:
    // Normal (0, 0, 0), offset 0.
    Plane3D();
    Plane3D(const Plane3D& p);
    Plane3D& operator=(const Plane3D& p);

    void Set(const Point3DDouble& normal, double d);
    void Get(Point3DDouble& normal, double* d) const;

    // The plane through the points with the unit normal (p1 - p3) x (p2 - p3);
    // 0 when the points are collinear (the normal then holds the cross
    // product as it is).
    int FromPoints(const Point3DDouble& p1, const Point3DDouble& p2, const Point3DDouble& p3);

    // The line common to both planes: direction the unit n1 x n2, point the
    // point of the line in the plane through the origin orthogonal to it.
    // The normals are taken at unit length, whatever their given length.
    // 0 when the planes are parallel (the normals less than 1e-10 radians
    // apart), when a normal has no direction, or when the system is singular.
    int Intersect(const Plane3D& other, Point3DDouble& point, Point3DDouble& direction) const;

  private:
    double offset = 0.0;
    Point3DDouble normal;
};

VANTREL_CLASS_RECORD(Plane3D);
