/*
 * Fits a line to points by constrained least squares and then moves the points onto it. Fit takes
 * start values from the points, solves without a direction constraint, and for the other modes
 * picks a constraint from the line found and solves again before projecting. The solver's unknowns
 * are elevation, azimuth and the three coordinates of p0. constraintType and nCon are shared
 * state: Residuals and Jacobian both lay out their rows from constraintType, so the two switches
 * and nCon must change together.
 */
#include "fitting/colinear.h"

#include "numerics/extents.h"
#include "numerics/nlscon.h"
#include "numerics/point_3d_double.h"
#include "platform/views/v_ord_collect.h"

#include <algorithm>
#include <cmath>

VANTREL_DEFINE_CLASS(Colinear, Regression)

Colinear::Colinear(VOrdCollect* points, int mode) : Regression(NLSCon::kColinear), mode(mode) {
    input = points;
    const int count = points ? points->count() : 0;
    nCon = 1;
    M = 3 * count + 1;
    // Three rows per point: the components of its offset from the line.
    Allocate(5, 3 * count);
    // Only placeholders: Fit sets the real scales once the extent of the points is known.
    for (int i = 0; i < 5; ++i) xscal[i] = 0.0;
    for (int i = 0; i < MFIT; ++i) fi[i] = 0.0;
}

void Colinear::Residuals(const double* xv, double* f, int* ifail) {
    Point3DDouble d;
    DirectionFromAngles(xv[0], xv[1], d);
    const Point3DDouble p0(xv[2], xv[3], xv[4]);
    int row = 0;
    // Pins p0 along the line. Without this row p0 could slide along d without changing any offset,
    // and the solution would not be unique.
    f[row++] = d.dot(p0);
    const double sel = std::sin(xv[0]), cel = std::cos(xv[0]);
    const double saz = std::sin(xv[1]), caz = std::cos(xv[1]);
    // Each row is zero when the direction meets the constraint: sin(el) = 0 puts it parallel to
    // XY, cos(az) = 0 to YZ and sin(az) = 0 to XZ. Cases 4, 5 and 6 give the X, Y and Z axes; Z
    // needs only cos(el) = 0, since azimuth has no effect there.
    switch (constraintType) {
        case 1:
            f[row++] = sel;
            break;
        case 2:
            f[row++] = caz;
            break;
        case 3:
            f[row++] = saz;
            break;
        case 4:
            f[row++] = sel, f[row++] = saz;
            break;
        case 5:
            f[row++] = sel, f[row++] = caz;
            break;
        case 6:
            f[row++] = cel;
            break;
        default:
            break;
    }
    // Each point's offset from the line, component by component: the squares
    // add up to its squared distance, and the rows stay smooth where a point
    // lies on the line, so the iteration converges fast.
    for (int k = 0; k < InputCount(); ++k) {
        // As d has unit length, the cross product is as long as the point's distance from the
        // line. For P = (5,3,0), p0 at the origin and d = (1,0,0) it is (0,0,-3), a distance of 3.
        const Point3DDouble c = (InputPoint(k) - p0).cross(d);
        for (int i = 1; i <= 3; ++i) f[row++] = c(i);
    }
    *ifail = 0;
}

void Colinear::Jacobian(const double* xv, double* a, int* ifail) {
    const double el = xv[0], az = xv[1];
    const double sel = std::sin(el), cel = std::cos(el), saz = std::sin(az), caz = std::cos(az);
    Point3DDouble d;
    DirectionFromAngles(el, az, d);
    const Point3DDouble dEl(-sel * caz, -sel * saz, cel);
    const Point3DDouble dAz(-cel * saz, cel * caz, 0.0);
    const Point3DDouble p0(xv[2], xv[3], xv[4]);
    // The matrix is stored column by column with M rows per column, so M must match the rows
    // written here: nCon constraints, then three per point.
    auto J = [&](int row, int col) -> double& { return a[col * M + row]; };
    for (int r = 0; r < M; ++r)
        for (int c = 0; c < 5; ++c) J(r, c) = 0.0;
    int row = 0;
    J(row, 0) = dEl.dot(p0);
    J(row, 1) = dAz.dot(p0);
    for (int c = 0; c < 3; ++c) J(row, 2 + c) = d(c + 1);
    ++row;
    // Derivatives of the constraint rows; each call fills one row and moves on, so the order must
    // follow the switch in Residuals.
    auto sinEl = [&] { J(row++, 0) = cel; };
    auto cosEl = [&] { J(row++, 0) = -sel; };
    auto sinAz = [&] { J(row++, 1) = caz; };
    auto cosAz = [&] { J(row++, 1) = -saz; };
    switch (constraintType) {
        case 1:
            sinEl();
            break;
        case 2:
            cosAz();
            break;
        case 3:
            sinAz();
            break;
        case 4:
            sinEl(), sinAz();
            break;
        case 5:
            sinEl(), cosAz();
            break;
        case 6:
            cosEl();
            break;
        default:
            break;
    }
    const Point3DDouble unit[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    Point3DDouble dp0[3];
    // The offset (P - p0) x d changes by -(unit x d) for a step of p0 along an axis. This does not
    // depend on P, so it is computed once for all points.
    for (int i = 0; i < 3; ++i) {
        dp0[i] = unit[i].cross(d);
        dp0[i] *= -1.0;
    }
    for (int k = 0; k < InputCount(); ++k) {
        const Point3DDouble h = InputPoint(k) - p0;
        const Point3DDouble cEl = h.cross(dEl), cAz = h.cross(dAz);
        for (int i = 1; i <= 3; ++i, ++row) {
            J(row, 0) = cEl(i);
            J(row, 1) = cAz(i);
            for (int j = 0; j < 3; ++j) J(row, 2 + j) = dp0[j](i);
        }
    }
    *ifail = 0;
}

// Takes the direction from the first point to the one farthest from it. Fewer than two points, or
// points that all coincide with the first, give no direction and return 0.
int Colinear::StartValues() {
    VOrdCollect* points = static_cast<VOrdCollect*>(input);
    if (!points || points->count() < 2) return 0;
    const Point3DDouble A = InputPoint(0);
    int far = -1;
    double best = 0.0;
    for (int i = 1; i < points->count(); ++i) {
        const double dist = (InputPoint(i) - A).norm();
        if (dist > best) best = dist, far = i;
    }
    if (far < 0) return 0;
    Point3DDouble d = InputPoint(far) - A;
    if (!d.normalize()) return 0;
    AnglesFromDirection(d, x[0], x[1]);
    // Moves A along d to the foot of the perpendicular from the origin, which meets the first
    // constraint from the start. For A = (1,2,0) and d = (1,0,0), p0 is (0,2,0).
    Point3DDouble p0 = d;
    p0 *= -A.dot(d);
    p0 += A;
    x[2] = p0.x(), x[3] = p0.y(), x[4] = p0.z();
    return 1;
}

// The angle to a plane is 90 degrees less the angle to its normal axis. Axis angles of about 45,
// 45 and 86 give 4 degrees to XY, so elevation is held at zero. Ties go to XY, then YZ.
void Colinear::ChooseParallelPlane() {
    const Point3DDouble a = AxisAngles();
    const double aX = a.x(), aY = a.y(), aZ = a.z();
    const double bXY = 90.0 - aZ, bYZ = 90.0 - aX, bXZ = 90.0 - aY;
    if (bXY <= bYZ && bXY <= bXZ)
        constraintType = 1;
    else if (bYZ <= bXY && bYZ <= bXZ)
        constraintType = 2;
    else
        constraintType = 3;
    nCon = 2;
}

void Colinear::ChooseParallelAxis() {
    const Point3DDouble a = AxisAngles();
    const double aX = a.x(), aY = a.y(), aZ = a.z();
    if (aX <= aY && aX <= aZ) {
        // Once X is ruled out, a Y angle above either of the others means that Z is nearest.
        // Angles of 80, 75 and 18 end here.
        constraintType = 4, nCon = 3;
    } else if (aY > aX || aY > aZ) {
        constraintType = 6, nCon = 2;
    } else {
        constraintType = 5, nCon = 3;
    }
}

void Colinear::ProjectPoints() {
    Point3DDouble d;
    DirectionFromAngles(x[0], x[1], d);
    const Point3DDouble p0(x[2], x[3], x[4]);
    ProjectInput([&](const Point3DDouble& P) {
        Point3DDouble q(d);
        q *= (P - p0).dot(d);
        q += p0;
        return q;
    });
}

int Colinear::Fit(double rtol) {
    if (!StartValues()) return 0;
    Extents box;
    for (int i = 0; i < InputCount(); ++i) box.Add(InputPoint(i));
    const Point3DDouble size = box.Size();
    xscal[0] = xscal[1] = 1.0;
    for (int i = 0; i < 3; ++i) xscal[2 + i] = 100.0 * size(i + 1);
    constraintType = 0;
    nCon = 1;
    if (!RunSolver(rtol)) return 0;
    // The second solve follows without new start values, since the constraint was chosen for the
    // line just found.
    if (mode != kBestLine) {
        if (mode == kParallelPlane)
            ChooseParallelPlane();
        else
            ChooseParallelAxis();
        if (!RunSolver(rtol)) return 0;
    }
    // Runs last, so a failed solve returns with the input points unmoved.
    ProjectPoints();
    return 1;
}
