#include "numerics/plane_3d.h"

#include "numerics/matrix_double.h"

VANTREL_DEFINE_CLASS(Plane3D, VObject)

namespace {

// The plane with a unit normal; false when the normal has no direction.
bool unitForm(const Point3DDouble& normal, double offset, Point3DDouble& unit, double& d) {
    const double length = normal.norm();
    unit = normal;
    if (!unit.normalize()) return false;
    d = offset / length;
    return true;
}

}  // namespace

Plane3D::Plane3D() : normal(0.0, 0.0, 0.0) {}

Plane3D::Plane3D(const Plane3D& p) : VObject(p), offset(p.offset), normal(p.normal) {}

Plane3D& Plane3D::operator=(const Plane3D& p) {
    offset = p.offset;
    normal = p.normal;
    return *this;
}

void Plane3D::Set(const Point3DDouble& n, double d) {
    normal = n;
    offset = d;
}

void Plane3D::Get(Point3DDouble& n, double* d) const {
    n = normal;
    if (d) *d = offset;
}

int Plane3D::FromPoints(const Point3DDouble& p1, const Point3DDouble& p2, const Point3DDouble& p3) {
    normal = (p1 - p3).cross(p2 - p3);
    if (!normal.normalize()) return 0;
    offset = -normal.dot(p3);
    return 1;
}

int Plane3D::Intersect(const Plane3D& other, Point3DDouble& point, Point3DDouble& direction) const {
    // With unit normals the length of u x v is the sine of the planes'
    // angle, so the planes count as parallel when it cannot be normalised.
    Point3DDouble u, v;
    double d = 0.0, e = 0.0;
    if (!unitForm(normal, offset, u, d) || !unitForm(other.normal, other.offset, v, e)) return 0;
    Point3DDouble w = u.cross(v);
    if (!w.normalize()) return 0;

    MatrixDouble A(3, 3);
    A.putSubMatrix(u, 1, 1);
    A.putSubMatrix(v, 2, 1);
    A.putSubMatrix(w, 3, 1);
    if (!A.invert()) return 0;
    MatrixDouble b(3, 1), x(3, 1);
    b(1, 1) = -d;
    b(2, 1) = -e;
    b(3, 1) = 0.0;
    x.multiply(A, b);
    point = Point3DDouble(x(1, 1), x(2, 1), x(3, 1));
    direction = w;
    return 1;
}
