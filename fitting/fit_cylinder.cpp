/*
 * Fits a cylinder's axis and radius by least squares to rays that graze its surface. Fit picks the
 * complete marks, StartValues turns them into rays and finds a start, SolveRays runs the solver,
 * and ComputeEnds cuts the endless axis to the stretch the rays touch. FitRays takes the same
 * closing steps on rays supplied through AddRay. The ray lists, fixedCoordinate and x are shared
 * by these steps, so OrientRays and SetUnknowns have to run before the solver calls Residuals and
 * Jacobian.
 */
#include "fitting/fit_cylinder.h"

#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/nlscon.h"
#include "numerics/plane_3d.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"

#include <algorithm>
#include <cmath>
#include <limits>

VANTREL_DEFINE_CLASS(FitCylinder, Regression)

namespace {

// Below this length the cross product of axis and ray counts as zero, meaning the ray runs along
// the axis. A stored radius must also exceed it to serve as a start.
constexpr double kTiny = 1e-10;
// The largest residual, in percent of the radius, for which the current
// solution is a good enough start.
constexpr double kStartFromSolution = 15.0;

Point3DDouble& At(VOrdCollect* list, int i) {
    return *static_cast<Point3DDouble*>(list->idAt(i));
}

// A mark whose rays can be formed: on a photograph with an oriented
// station, all four points present.
bool Complete(CylinderMark* mark) {
    if (!mark || mark->PointCount() != 4) return false;
    Photograph* photo = mark->GetPhotograph();
    CameraStation* station = photo ? photo->GetCameraStation() : nullptr;
    return station && station->IsOriented();
}

}  // namespace

// Leaves cylinder null, so Fit answers 0, while FitRays still works on rays given through AddRay.
FitCylinder::FitCylinder() : Regression(NLSCon::kFitCylinder) {}

FitCylinder::FitCylinder(Cylinder* c) : Regression(NLSCon::kFitCylinder), cylinder(c) {
    VANTREL_ASSERT(cylinder);
}

// Deletes the points that AddRay allocated. The elements of marks are left alone, because they are
// pointers taken from the cylinder's own list.
FitCylinder::~FitCylinder() {
    for (VOrdCollect* list : {rayOrigins.get(), rayDirections.get()})
        if (list)
            for (VObject* p : *list) delete p;
}

void FitCylinder::AddRay(const Point3DDouble& origin, const Point3DDouble& direction) {
    if (!rayOrigins) rayOrigins = std::make_unique<VOrdCollect>();
    if (!rayDirections) rayDirections = std::make_unique<VOrdCollect>();
    rayOrigins->add(new Point3DDouble(origin));
    rayDirections->add(new Point3DDouble(direction));
}

// One list's count stands for both, since AddRay extends them together and index i in each belongs
// to the same ray.
int FitCylinder::RayCount() const {
    return rayOrigins ? rayOrigins->count() : 0;
}

// The use test is made here and not in Complete, so a mark on a photograph with use 0 counts
// toward Fit's two marks but adds no rays. A mark gives at most four.
int FitCylinder::CollectRays() {
    int added = 0;
    if (!rayOrigins) rayOrigins = std::make_unique<VOrdCollect>();
    if (!rayDirections) rayDirections = std::make_unique<VOrdCollect>();
    for (VObject* m : *marks) {
        auto* mark = static_cast<CylinderMark*>(m);
        if (!Complete(mark) || mark->GetPhotograph()->GetUse() == 0) continue;
        for (int slot = 0; slot < 4; ++slot) {
            Point3DDouble origin, direction;
            if (!mark->GetRay(slot, origin, direction)) continue;
            AddRay(origin, direction);
            ++added;
        }
    }
    return added;
}

Plane3D* FitCylinder::MarkCentrePlane(CylinderMark* mark) {
    CylinderPoint* const* pts = mark->GetPoints();
    for (int i = 0; i < 4; ++i)
        if (!pts[i]) return nullptr;
    Point2DDouble p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = Point2DDouble(pts[i]->Position().x().Value(), pts[i]->Position().y().Value());
    auto dist = [](const Point2DDouble& a, const Point2DDouble& b) {
        return std::hypot(a.x() - b.x(), a.y() - b.y());
    };
    // Each midpoint joins one point of each edge, so both lie on the image
    // of the centre line.
    const bool straight = dist(p[2], p[0]) < dist(p[3], p[0]);
    // Pairing each point with its nearer partner keeps the midpoints far apart, which fixes the
    // line's direction better. With p0 (0,0), p1 (0,10), p2 (4,1), p3 (4,9), the pairs 0-2 and 1-3
    // give (2,0.5) and (2,9.5); crossed pairs would give (2,4.5) and (2,5.5).
    const Point2DDouble& a1 = p[0];
    const Point2DDouble& b1 = straight ? p[2] : p[3];
    const Point2DDouble& a2 = p[1];
    const Point2DDouble& b2 = straight ? p[3] : p[2];
    Point2DRandom c1(RandomVariable((a1.x() + b1.x()) / 2), RandomVariable((a1.y() + b1.y()) / 2));
    Point2DRandom c2(RandomVariable((a2.x() + b2.x()) / 2), RandomVariable((a2.y() + b2.y()) / 2));
    Photograph* ph = mark->GetPhotograph();
    VANTREL_ASSERT(ph);
    if (!ph->ImageToPhotoByFiducials(c1) || !ph->ImageToPhotoByFiducials(c2)) return nullptr;
    CameraStation* cs = ph->GetCameraStation();
    VANTREL_ASSERT(cs);
    Point3DDouble Q1, Q2;
    ph->PhotoPointToRay(Q1, Point2DDouble(c1.x().Value(), c1.y().Value()));
    ph->PhotoPointToRay(Q2, Point2DDouble(c2.x().Value(), c2.y().Value()));
    // Held by unique_ptr so that a failed FromPoints frees the plane; release passes ownership to
    // the caller.
    auto plane = std::make_unique<Plane3D>();
    if (!plane->FromPoints(Q1, Q2, Values(cs->GetPosition()))) return nullptr;
    return plane.release();
}

// Reverses each ray whose signed distance from the axis is negative, so that Residuals can
// subtract the radius without an absolute value, which would have a kink at zero. For an axis
// along z through the origin, a ray from (5,1,2) along (1,0,0) gives -1 and is turned to (-1,0,0),
// giving 1.
void FitCylinder::OrientRays(const Point3DDouble& P0, const Point3DDouble& b) {
    for (int i = 0; i < RayCount(); ++i) {
        Point3DDouble& v = At(rayDirections.get(), i);
        if (b.cross(v).dot(P0 - At(rayOrigins.get(), i)) < 0.0) v *= -1.0;
    }
}

int FitCylinder::SetUnknowns(Point3DDouble P0, Point3DDouble b, double r) {
    if (!b.normalize()) return 0;
    AnglesFromDirection(b, x[0], x[1]);
    const double ax = std::fabs(b.x()), ay = std::fabs(b.y()), az = std::fabs(b.z());
    // The largest component of a unit vector is at least 0.577, so the division by b(k) below
    // stays well away from zero. Ties go to the earlier coordinate.
    if (ax >= ay && ax >= az)
        fixedCoordinate = 0;
    else if (ay >= az)
        fixedCoordinate = 1;
    else
        fixedCoordinate = 2;
    VANTREL_ASSERT(fixedCoordinate != -1);
    const int k = fixedCoordinate + 1;
    // Slides P0 along the axis until coordinate k is 0; k is 1-based, as the point's operator()
    // expects. With b = (0,0,1) and P0 = (2,3,5), P becomes (2,3,0), and x[2] and x[3] become 2
    // and 3.
    Point3DDouble P = b;
    P *= -P0(k) / b(k);
    P += P0;
    int j = 2;
    for (int i = 1; i <= 3; ++i)
        if (i != k) x[j++] = P(i);
    x[4] = r;
    return 1;
}

// The inverse of SetUnknowns: it puts the 0 back at fixedCoordinate, which must keep its value for
// the whole solver run, or xv[2] and xv[3] would change meaning.
void FitCylinder::AxisFromUnknowns(const double* xv, Point3DDouble& q, Point3DDouble& P) const {
    DirectionFromAngles(xv[0], xv[1], q);
    switch (fixedCoordinate) {
        case 0:
            P = Point3DDouble(0.0, xv[2], xv[3]);
            break;
        case 1:
            P = Point3DDouble(xv[2], 0.0, xv[3]);
            break;
        default:
            P = Point3DDouble(xv[2], xv[3], 0.0);
            break;
    }
}

// Each row is the distance between the axis line and the ray's line, less the radius. The ray
// (5,1,2) along (-1,0,0) lies 1 from the z axis, so a radius of 0.8 leaves 0.2. The length of a
// direction cancels out.
void FitCylinder::Residuals(const double* xv, double* F, int* ifail) {
    Point3DDouble q, P;
    AxisFromUnknowns(xv, q, P);
    const int m = RayCount();
    for (int i = 0; i < m; ++i) {
        const Point3DDouble g = q.cross(At(rayDirections.get(), i));
        const double gl = g.norm();
        // A ray along the axis has no distance from it to speak of.
        F[i] = gl < kTiny ? 0.0 : g.dot(P - At(rayOrigins.get(), i)) / gl - xv[4];
    }
    *ifail = 0;
}

void FitCylinder::Jacobian(const double* xv, double* J, int* ifail) {
    Point3DDouble q, P;
    AxisFromUnknowns(xv, q, P);
    const double sel = std::sin(xv[0]), cel = std::cos(xv[0]);
    const double saz = std::sin(xv[1]), caz = std::cos(xv[1]);
    // Derivatives of the axis direction by elevation and by azimuth.
    const Point3DDouble dEl(-sel * caz, -sel * saz, cel);
    const Point3DDouble dAz(-cel * saz, cel * caz, 0.0);
    const int m = RayCount();
    auto at = [&](int row, int col) -> double& { return J[col * M + row]; };
    for (int i = 0; i < m; ++i) {
        const Point3DDouble& v = At(rayDirections.get(), i);
        const Point3DDouble h = P - At(rayOrigins.get(), i);
        const Point3DDouble g = q.cross(v);
        const double gl = g.norm();
        at(i, 4) = -1.0;
        if (gl < kTiny) {
            for (int c = 0; c < 4; ++c) at(i, c) = 0.0;
            continue;
        }
        const double gh = g.dot(h);
        const Point3DDouble* dq[2] = {&dEl, &dAz};
        for (int c = 0; c < 2; ++c) {
            const Point3DDouble dg = dq[c]->cross(v);
            // Quotient rule on g.dot(h) / |g|: h does not depend on the angles, so only g and its
            // length vary.
            at(i, c) = dg.dot(h) / gl - gh * g.dot(dg) / (gl * gl * gl);
        }
        // Columns 2 and 3 follow the order in which SetUnknowns stored the two free coordinates.
        int col = 2;
        for (int k = 0; k < 3; ++k)
            if (k != fixedCoordinate) at(i, col++) = g(k + 1) / gl;
    }
    *ifail = 0;
}

// Expects the start in x and leaves the answer there. The measured values in fi are 0 because the
// residual already contains the radius, and the unknowns are scaled equally.
int FitCylinder::SolveRays(int m, double rtol) {
    nCon = 0;
    M = MFIT = m;
    fi = std::make_unique<double[]>(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) fi[i] = 0.0;
    for (int i = 0; i < 5; ++i) xscal[i] = 1.0;
    const int ierr = RunSolverOnce(rtol, settings->convergenceMode);
    if (NLSCon::IsConverged(ierr)) return 1;
    // A start already at the solution never passes the fast-step test (its
    // corrections are at rounding level and never count as undamped steps),
    // so a run that reached the iteration limit is tested once more, from
    // where it ended, by the standard test of the correction's size. Only a
    // converged answer is a fit.
    if (ierr != NLSCon::kIterationLimit) return 0;
    return NLSCon::IsConverged(RunSolverOnce(rtol, 0)) ? 1 : 0;
}

void FitCylinder::ComputeEnds(Point3DDouble ends[2]) {
    Point3DDouble q, P;
    AxisFromUnknowns(x.get(), q, P);
    double smin = std::numeric_limits<double>::infinity(), smax = -smin;
    for (int i = 0; i < RayCount(); ++i) {
        Point3DDouble& v = At(rayDirections.get(), i);
        // Normalised in place, so t below is the sine of the angle between ray and axis. The
        // stored ray still gives the same residual.
        if (!v.normalize()) continue;
        const Point3DDouble qv = q.cross(v);
        const double t = qv.norm();
        if (t <= kTiny) continue;
        // Position along the axis, measured from P, of the point nearest the ray. For the z axis
        // and the ray (5,1,2) along (-1,0,0) it is 2.
        const double s = (At(rayOrigins.get(), i) - P).cross(v).dot(qv) / (t * t);
        smin = std::min(smin, s);
        smax = std::max(smax, s);
    }
    // Still infinite when every ray was skipped; both ends then fall on P.
    if (smin > smax) smin = smax = 0.0;
    for (int e = 0; e < 2; ++e) {
        ends[e] = q;
        ends[e] *= e == 0 ? smin : smax;
        ends[e] += P;
    }
}

int FitCylinder::FitRays(const Point3DDouble& P0, const Point3DDouble& b, double r,
                         Point3DDouble ends[2], double& radius) {
    return Guarded([&] {
        const int m = RayCount();
        // Five unknowns need at least five rays; seven leaves two to spare.
        if (m < 7) return 0;
        // Later calls keep x and xscal, whose size is fixed at 5, and SolveRays makes fi anew for
        // the current ray count.
        if (!x) Allocate(5, m);
        OrientRays(P0, b);
        if (!SetUnknowns(P0, b, r)) return 0;
        if (!SolveRays(m, SettingsTolerance())) return 0;
        ComputeEnds(ends);
        radius = x[4];
        return 1;
    });
}

int FitCylinder::StartValues(int& m) {
    m = CollectRays();
    if (m < 4) return 0;
    Point3DDouble P0, b;
    double r = 0.0;
    bool fromSolution = false;
    if (cylinder->IsSolved() && cylinder->GetRadius() > kTiny) {
        int worst = 0, count = 0;
        double maxResidual = 0.0, rms = 0.0;
        cylinder->ComputeResiduals(worst, maxResidual, rms, count);
        const double r0 = cylinder->GetRadius();
        // A radius of 2 with a largest residual of 0.2 gives 10 percent and keeps the solution;
        // 0.4 gives 20 and goes to the centre planes.
        if (100.0 * maxResidual / r0 < kStartFromSolution) {
            Point3DDouble axis[2];
            cylinder->GetAxis(axis);
            P0 = axis[0];
            b = axis[1] - axis[0];
            r = r0;
            fromSolution = true;
        }
    }
    if (!fromSolution) {
        std::unique_ptr<Plane3D> first(MarkCentrePlane(static_cast<CylinderMark*>(marks->idAt(0))));
        std::unique_ptr<Plane3D> second(
            MarkCentrePlane(static_cast<CylinderMark*>(marks->idAt(1))));
        // Both planes contain the axis, so their line of intersection is the start axis; without
        // one there is no start.
        if (!first || !second || !first->Intersect(*second, P0, b)) return 0;
        double sum = 0.0;
        int n = 0;
        for (int i = 0; i < m; ++i) {
            const Point3DDouble bv = b.cross(At(rayDirections.get(), i));
            const double l = bv.norm();
            if (l < kTiny) continue;
            // The rays are not oriented yet, hence the absolute value. The mean distance becomes
            // the start radius.
            sum += std::fabs(bv.dot(P0 - At(rayOrigins.get(), i))) / l;
            ++n;
        }
        if (n == 0) return 0;
        r = sum / n;
    }
    OrientRays(P0, b);
    return SetUnknowns(P0, b, r);
}

int FitCylinder::Fit(double rtol) {
    VOrdCollect* list = cylinder ? cylinder->GetMarks() : nullptr;
    if (!list) return 0;
    marks = std::make_unique<VOrdCollect>();
    for (VObject* m : *list)
        if (Complete(static_cast<CylinderMark*>(m))) marks->add(m);
    VANTREL_ASSERT(marks);
    if (marks->count() < 2) return 0;
    N = 5;
    x = std::make_unique<double[]>(5);
    xscal = std::make_unique<double[]>(5);
    int m = 0;
    // Two marks give at most eight rays, so with just two only one ray may be missing.
    if (!StartValues(m) || m < 7) return 0;
    if (!SolveRays(m, rtol)) return 0;
    Point3DDouble ends[2];
    ComputeEnds(ends);
    // The cylinder is written only after convergence, so each earlier return leaves its axis and
    // radius as they were.
    cylinder->SetAxis(ends);
    cylinder->GetRadius() = x[4];
    return 1;
}
