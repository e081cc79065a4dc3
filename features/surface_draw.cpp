/*
 * Intersects the viewing ray of a mark with the plane through a facet's three corners and writes
 * the result to the caller's point. The constructor finds the camera station through the mark's
 * photograph, and Compute fails when that station, a corner approximation or the ray is
 * unavailable.
 */
#include "features/surface_draw.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "services/assertion.h"

#include <cmath>

VANTREL_DEFINE_CLASS(SurfaceDraw, Transform)

SurfaceDraw::SurfaceDraw(MarkedPoint* mp, SurfaceElement* sel, Point3DRandom* out)
    : point(out), facet(sel), mark(mp) {
    VANTREL_ASSERT(mp);
    VANTREL_ASSERT(sel);
    station = mp->GetPhotograph() ? mp->GetPhotograph()->GetCameraStation() : nullptr;
}

bool SurfaceDraw::Compute() {
    if (!facet || !mark || !station || !point) return false;
    Point3DRandom corners[3];
    for (int i = 0; i < 3; ++i) {
        ObjectPoint* op = facet->GetObjectPoint(i);
        if (!op || !op->GetApproximation(corners[i])) return false;
    }
    auto values = [](const Point3DRandom& p) {
        return Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value());
    };
    Point3DDouble a = values(corners[0]), b = values(corners[1]), c = values(corners[2]);
    Point3DDouble n = (a - c).cross(b - c);
    if (!n.normalize()) return false;
    double d = -n.dot(a);
    Point3DDouble s = values(station->GetPosition());
    const Point3DDouble* h = mark->GetRayDirection();
    if (!h) return false;
    double t1 = n.dot(s);
    double t2 = n.dot(*h);
    // A ray nearly parallel to the plane has no usable intersection.
    if (std::fabs(t2) < 1e-10) return false;
    // Solves n.(s + t h) + d = 0 for t. With the plane z = 0, the camera at (0,0,10) and h =
    // (0,0,-2), t1 is 10, t2 is -2 and t is 5, so the point lands at z = 0.
    double t = -(d + t1) / t2;
    // The plane behind the camera is no place for the point.
    if (!(t > 0.0)) return false;
    *point = Point3DRandom();
    point->x().Value() = s.x() + t * h->x();
    point->y().Value() = s.y() + t * h->y();
    point->z().Value() = s.z() + t * h->z();
    return true;
}
