/*
 * Fits a plane n . P + x[2] = 0 to points and moves them onto it, with n given by elevation x[0]
 * and azimuth x[1]. Fit derives start values from three of the points, solves freely, and if
 * parallelToPlane is set, constrains the normal to its nearest axis and solves again. Residuals
 * and Jacobian put the constraint rows first and one row per point after them, so their switches
 * must agree with each other and with nCon.
 */
#include "fitting/coplanar.h"

#include "numerics/nlscon.h"
#include "numerics/point_3d_double.h"
#include "platform/views/v_ord_collect.h"

#include <algorithm>
#include <cmath>

VANTREL_DEFINE_CLASS(Coplanar, Regression)

Coplanar::Coplanar(VOrdCollect* points, int parallelToPlane)
    : Regression(NLSCon::kCoplanar), parallelToPlane(parallelToPlane) {
    input = points;
    const int count = points ? points->count() : 0;
    nCon = 0;
    M = count;
    Allocate(3, count);
    for (int i = 0; i < 3; ++i) xscal[i] = 0.0;
    for (int i = 0; i < count; ++i) fi[i] = 0.0;
}

void Coplanar::Residuals(const double* xv, double* f, int* ifail) {
    Point3DDouble n;
    DirectionFromAngles(xv[0], xv[1], n);
    int row = 0;
    // Case 1 holds the normal on Z, where cos(el) = 0 suffices because azimuth no longer matters.
    // Cases 2 and 3 hold it on X and Y, which takes both angles and so two rows.
    switch (constraintType) {
        case 1:
            f[row++] = std::cos(xv[0]);
            break;
        case 2:
            f[row++] = std::sin(xv[0]), f[row++] = std::sin(xv[1]);
            break;
        case 3:
            f[row++] = std::sin(xv[0]), f[row++] = std::cos(xv[1]);
            break;
        default:
            break;
    }
    // The signed distance from the plane: with n = (0,0,1) and x[2] = -5, the point (1,1,7) gives
    // 7 - 5 = 2.
    for (int k = 0; k < MFIT; ++k) f[row++] = n.dot(InputPoint(k)) + xv[2];
    *ifail = 0;
}

void Coplanar::Jacobian(const double* xv, double* a, int* ifail) {
    const double sel = std::sin(xv[0]), cel = std::cos(xv[0]);
    const double saz = std::sin(xv[1]), caz = std::cos(xv[1]);
    const Point3DDouble dEl(-sel * caz, -sel * saz, cel);
    const Point3DDouble dAz(-cel * saz, cel * caz, 0.0);
    // Column by column with M rows each, constraint rows included.
    auto J = [&](int row, int col) -> double& { return a[col * M + row]; };
    for (int r = 0; r < M; ++r)
        for (int c = 0; c < 3; ++c) J(r, c) = 0.0;
    int row = 0;
    switch (constraintType) {
        case 1:
            J(row++, 0) = -sel;
            break;
        case 2:
            J(row++, 0) = cel, J(row++, 1) = caz;
            break;
        case 3:
            J(row++, 0) = cel, J(row++, 1) = -saz;
            break;
        default:
            break;
    }
    // The distance is linear in n, so its angle derivatives are those of n dotted with the point;
    // the offset x[2] enters with factor 1.
    for (int k = 0; k < MFIT; ++k, ++row) {
        const Point3DDouble& P = InputPoint(k);
        J(row, 0) = dEl.dot(P);
        J(row, 1) = dAz.dot(P);
        J(row, 2) = 1.0;
    }
    *ifail = 0;
}

int Coplanar::StartValues() {
    VOrdCollect* points = static_cast<VOrdCollect*>(input);
    if (!points || points->count() < 3) return 0;
    const Point3DDouble A = InputPoint(0);
    int i1 = -1, i2 = -1;
    double best1 = 0.0, best2 = 0.0;
    for (int i = 1; i < points->count(); ++i) {
        const double dist = (InputPoint(i) - A).norm();
        if (dist > best1) best1 = dist, i1 = i;
    }
    for (int i = 1; i < points->count(); ++i) {
        if (i == i1) continue;
        const double dist = (InputPoint(i) - A).norm();
        if (dist > best2) best2 = dist, i2 = i;
    }
    if (i1 < 0 || i2 < 0) return 0;
    Point3DDouble n = (A - InputPoint(i1)).cross(A - InputPoint(i2));
    if (!n.normalize()) return 0;
    // The clamp keeps rounding from pushing z just past 1, where asin would return NaN.
    x[0] = std::asin(std::clamp(n.z(), -1.0, 1.0));
    // atan2 keeps the side of the normal's y component.
    x[1] = std::fabs(std::cos(x[0])) >= 1e-10 ? std::atan2(n.y(), n.x()) : 0.0;
    // Puts the starting plane through A: n = (0,0,1) and A = (0,0,5) give -5.
    x[2] = -n.dot(A);
    return 1;
}

// The plane is parallel to a coordinate plane when its normal lies on the remaining axis, so the
// smallest axis angle decides: Z gives XY, X gives YZ, Y gives XZ. Ties favour them in that order,
// and nCon must equal the rows the chosen case writes.
void Coplanar::ChooseParallelPlane() {
    const Point3DDouble a = AxisAngles();
    const double a1 = a.z(), a2 = a.x(), a3 = a.y();
    if (a1 <= a2 && a1 <= a3)
        constraintType = 1, nCon = 1;
    else if (a2 <= a1 && a2 <= a3)
        constraintType = 2, nCon = 2;
    else
        constraintType = 3, nCon = 2;
}

int Coplanar::ProjectPoints() {
    Point3DDouble n;
    DirectionFromAngles(x[0], x[1], n);
    const double q = n.dot(n);
    if (q < 1e-10) return 0;
    ProjectInput([&](const Point3DDouble& P) {
        Point3DDouble p(n);
        // Steps back along the normal by the signed distance. For n = (0,0,1), x[2] = -5 and P =
        // (1,1,7) the step is -2, which lands on (1,1,5). Dividing by q corrects for a normal not
        // exactly of unit length.
        p *= -(x[2] + n.dot(P)) / q;
        p += P;
        return p;
    });
    return 1;
}

int Coplanar::Fit(double rtol) {
    if (!StartValues()) return 0;
    // Cleared on each call, because an earlier fit may have left a parallel constraint set.
    constraintType = 0;
    nCon = 0;
    if (!RunSolver(rtol)) return 0;
    if (parallelToPlane) {
        ChooseParallelPlane();
        if (!RunSolver(rtol)) return 0;
    }
    // Points move only here, after the last solve has succeeded.
    return ProjectPoints();
}
