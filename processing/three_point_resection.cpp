/*
 * Finds the positions from which a camera of known focal length sees three known object points at
 * three given image points. Candidates is the main path: it reduces the problem to the side
 * lengths of the triangle and the cosines between the rays, solves a quartic for the ratio of two
 * camera distances, turns each usable root into three distances and intersects these in space.
 * Several positions can satisfy the same three points, so it returns a list and leaves the choice
 * to the caller. ChooseTriples stands apart and picks well-spread image triples. Numerical
 * failures travel as exceptions inside and end as missing candidates.
 */
#include "processing/three_point_resection.h"

#include "numerics/polynomial_roots.h"
#include "platform/mfc/c_exception.h"
#include "services/math_exception.h"

#include <cmath>
#include <utility>

namespace {

using Vec = ThreePointResection::Vec;

// The negated comparison also catches a NaN length, which n <= 0 would let through.
Vec Unit(const Vec& a) {
    const double n = Norm(a);
    if (!(n > 0)) throw MathException(MathException::kNumeric);
    return Scale(a, 1.0 / n);
}

// Relative tolerances: of a root's imaginary part against its size, of the
// triangle residuals against the squared sides, of the elimination's
// denominator (a dimensionless combination of ratios).
constexpr double kRootTolerance = 1e-4;
constexpr double kSideTolerance = 1e-6;
constexpr double kDenominatorTolerance = 1e-10;

// Newton steps on the three triangle equations (the law of cosines on each
// side) from the distances of a root: the root finder's residue in the root
// would otherwise carry into the position. Keeps the distances when a step
// does not improve them.
void Refine(const ThreePointResection::Values& v, double* a, double* b, double* c) {
    // Fills r with the signed residuals of sides AB, AC and BC, which the Newton step needs, and
    // returns the sum of their magnitudes, which decides whether a step is kept.
    auto residuals = [&](double x, double y, double z, double r[3]) {
        r[0] = x * x + y * y - 2 * x * y * v.cosGamma - v.rab * v.rab;
        r[1] = x * x + z * z - 2 * x * z * v.cosBeta - v.rac * v.rac;
        r[2] = y * y + z * z - 2 * y * z * v.cosAlpha - v.rbc * v.rbc;
        return std::fabs(r[0]) + std::fabs(r[1]) + std::fabs(r[2]);
    };
    double r[3];
    double err = residuals(*a, *b, *c, r);
    // At most five steps. With all cosines 0.5, sides 1 and distances 1.1, each residual is 0.21
    // and each correction 0.21 / 2.2 = 0.0955, so one step reaches 1.0045.
    for (int it = 0; it < 5 && err > 0; ++it) {
        const double x = *a, y = *b, z = *c;
        // Rows are the sides AB, AC and BC, columns the distances a, b and c. Each side involves
        // two distances, hence one zero per row.
        const double j[3][3] = {{2 * x - 2 * y * v.cosGamma, 2 * y - 2 * x * v.cosGamma, 0},
                                {2 * x - 2 * z * v.cosBeta, 0, 2 * z - 2 * x * v.cosBeta},
                                {0, 2 * y - 2 * z * v.cosAlpha, 2 * z - 2 * y * v.cosAlpha}};
        const double det = j[0][0] * (j[1][1] * j[2][2] - j[1][2] * j[2][1]) -
                           j[0][1] * (j[1][0] * j[2][2] - j[1][2] * j[2][0]) +
                           j[0][2] * (j[1][0] * j[2][1] - j[1][1] * j[2][0]);
        // A singular or non-finite Jacobian gives no usable step, so the distances reached so far
        // stand.
        if (!(std::fabs(det) > 0) || !std::isfinite(det)) return;
        // Cramer's rule for J d = r
        double d[3];
        for (int k = 0; k < 3; ++k) {
            double m[3][3];
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col) m[row][col] = col == k ? r[row] : j[row][col];
            d[k] = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0])) /
                   det;
        }
        double rn[3];
        const double next = residuals(x - d[0], y - d[1], z - d[2], rn);
        // Written as a negation so that a NaN residual also stops the loop before the distances
        // are overwritten.
        if (!(next < err)) return;
        *a = x - d[0];
        *b = y - d[1];
        *c = z - d[2];
        err = next;
        for (int k = 0; k < 3; ++k) r[k] = rn[k];
    }
}

}  // namespace

// Applies the law of cosines to the triangle of the projection centre and the two image points.
// The focal length and the image coordinates must share one unit. For f = 1 and the points (0, 0)
// and (1, 0) the result is (1 + 2 - 1) / (2 * sqrt(2)) = 0.707, an angle of 45 degrees.
double ThreePointResection::RayCosine(double f, const Image& p1, const Image& p2) {
    const double r1 = p1.x * p1.x + p1.y * p1.y + f * f;
    const double r2 = p2.x * p2.x + p2.y * p2.y + f * f;
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    return (r1 + r2 - dx * dx - dy * dy) / (2 * std::sqrt(r1) * std::sqrt(r2));
}

// The unknown is x = b / a, the ratio of the distances to B and A, and g[i] multiplies x to the
// power i. The polynomial results from eliminating c / a between the two quadratics that
// DistancesFromRoot sets up again. Sides AB and AC must not be zero, which Candidates checks
// first.
void ThreePointResection::QuarticCoefficients(double g[5], const Values& v) {
    const double k1 = v.rbc * v.rbc / (v.rac * v.rac);
    const double k2 = v.rbc * v.rbc / (v.rab * v.rab);
    const double ca = v.cosAlpha, cb = v.cosBeta, cg = v.cosGamma;
    const double m = k1 * k2 - k1 - k2;  // K1K2 - K1 - K2
    const double p = k1 * k2 + k1 - k2;  // K1K2 + K1 - K2
    g[4] = m * m - 4 * k1 * k2 * ca * ca;
    g[3] = 4 * m * k2 * (1 - k1) * cg + 4 * k1 * ca * ((k1 * k2 + k2 - k1) * cb + 2 * k2 * cg * ca);
    const double t = 2 * k2 * (1 - k1) * cg;
    g[2] =
        t * t + 2 * p * m +
        4 * k1 * ((k1 - k2) * ca * ca + (1 - k2) * k1 * cb * cb - 2 * k2 * (1 + k1) * cg * cb * ca);
    g[1] = 4 * p * k2 * (1 - k1) * cg +
           4 * k1 * ((k1 * k2 - k1 + k2) * cb * ca + 2 * k1 * k2 * cg * cb * cb);
    g[0] = p * p - 4 * k1 * k1 * k2 * cb * cb;
}

// A ratio of distances must be real and positive. The finder can leave a small imaginary part on a
// real root, so the limit is relative to the root's size: 1 + 0.00005i passes, 1 + 0.001i does
// not.
bool ThreePointResection::AcceptRoot(const Complex& root) {
    const double re = root.re(), im = root.im();
    if (!(re > 0) || !std::isfinite(re) || !std::isfinite(im)) return false;
    return std::fabs(im) <= kRootTolerance * std::hypot(re, im);
}

// Recovers a and b from side AB and then looks for c, which can have two valid values for one
// ratio. The count goes to n, and c2 is set only when n is 2. On a false return a and b may
// already have been written.
bool ThreePointResection::DistancesFromRoot(double x, const Values& v, double* a, double* b,
                                            double* c1, double* c2, int* n) {
    *n = 0;
    const double ca = v.cosAlpha, cb = v.cosBeta, cg = v.cosGamma;
    const double k1 = v.rbc * v.rbc / (v.rac * v.rac);
    const double k2 = v.rbc * v.rbc / (v.rab * v.rab);
    const double s = x * x - 2 * x * cg + 1;
    // s equals (x - cg)^2 + (1 - cg^2), so it vanishes only when the rays to A and B coincide and
    // x is 1.
    if (!(s > 0)) return false;
    *a = v.rab / std::sqrt(s);
    *b = x * *a;
    if (!(*a > 0) || !(*b > 0)) return false;
    const double tol = kSideTolerance * v.rbc * v.rbc;
    auto residual = [&](double c) {
        return std::fabs(c * c + *b * *b - 2 * *b * c * ca - v.rbc * v.rbc);
    };
    // With y = c / a, the side ratios give m y^2 + p y + q = 0 and mp y^2 + pp y + qp = 0.
    // Removing the constant terms leaves an equation that is linear in y once y = 0 is set aside.
    const double m = 1 - k1, p = 2 * (k1 * cb - x * ca), q = x * x - k1;
    const double mp = 1, pp = -2 * x * ca, qp = (1 - k2) * x * x + 2 * k2 * x * cg - k2;
    const double den = m * qp - mp * q;
    // Symmetric cases make the denominator vanish. With all sides 1, all cosines 0.5 and x = 1,
    // both q and qp are 0; the quadratic below then gives c = 1 or 0, and only 1 is accepted. A
    // quotient that fails the check on side BC also goes on to the quadratic.
    if (std::fabs(den) > kDenominatorTolerance) {
        const double y = (pp * q - p * qp) / den;
        *c1 = y * *a;
        if (*c1 > 0 && residual(*c1) < tol) {
            *n = 1;
            return true;
        }
    }
    // the side AC for c
    const double d = cb * cb + (v.rac * v.rac - *a * *a) / (*a * *a);
    // A negative value means that side AC is shorter than the perpendicular from A to the ray
    // through C, so no c closes the triangle.
    if (d < 0) return false;
    const double r = std::sqrt(d);
    double first = (cb + r) * *a, second = (cb - r) * *a;
    const bool ok1 = first > 0 && residual(first) < tol;
    const bool ok2 = second > 0 && residual(second) < tol;
    if (ok1 && ok2) {
        *c1 = first;
        *c2 = second;
        *n = 2;
    } else if (ok1 || ok2) {
        *c1 = ok1 ? first : second;
        *n = 1;
    } else {
        return false;
    }
    return true;
}

// The order of the three points in the image decides the direction of the normal, and
// PositionFromDistances puts the camera on the side it points to. For a = (0, 0, 0), b = (1, 0,
// 0), c = (0, 1, 0) and image points (0, 0), (1, 0), (0, 1), s is 1 and the normal is (0, 0, 1). A
// zero cross product makes Unit throw.
ThreePointResection::Vec ThreePointResection::PlaneNormal(const Vec& a, const Vec& b, const Vec& c,
                                                          const Image& pa, const Image& pb,
                                                          const Image& pc) {
    const Vec e1 = Unit(Sub(b, a)), e2 = Unit(Sub(c, a));
    const double s = (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
    return Unit(s >= 0 ? Cross(e1, e2) : Cross(e2, e1));
}

ThreePointResection::Vec ThreePointResection::PositionFromDistances(double da, double db, double dc,
                                                                    const Vec& a, const Vec& b,
                                                                    const Vec& c,
                                                                    const Vec& normal) {
    const double dab = Norm(Sub(b, a)), dac = Norm(Sub(c, a));
    const Vec u1 = Unit(Sub(b, a)), u2 = Unit(Sub(c, a));
    // The law of cosines gives the foot of the perpendicular from the camera to line AB, and
    // likewise to AC below. With da equal to db it is the midpoint of AB.
    const Vec q1 = Add(a, Scale(u1, (da * da + dab * dab - db * db) / (2 * dab)));
    const Vec q2 = Add(a, Scale(u2, (da * da + dac * dac - dc * dc) / (2 * dac)));
    // rows u1, u2, normal; right side u1.q1, u2.q2, normal.a (Cramer's rule)
    const double r[3] = {Dot(u1, q1), Dot(u2, q2), Dot(normal, a)};
    // For a unit normal to the plane, the magnitude of this determinant is the sine of the angle
    // at A, so the limit rejects triangles that are practically straight lines.
    const double det = Dot(u1, Cross(u2, normal));
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det))
        throw MathException(MathException::kNumeric);
    const Vec c23 = Cross(u2, normal), c31 = Cross(normal, u1), c12 = Cross(u1, u2);
    const Vec foot =
        Scale(Add(Add(Scale(c23, r[0]), Scale(c31, r[1])), Scale(c12, r[2])), 1.0 / det);
    const Vec af = Sub(foot, a);
    // Pythagoras gives the height above the plane. For a = (0, 0, 0), b = (1, 0, 0), c = (0, 1, 0)
    // and three squared distances of 1.5, the foot is (0.5, 0.5, 0), h2 is 1 and the camera lies
    // at height 1. Distances too short to reach out of the plane end in the exception.
    const double h2 = da * da - Dot(af, af);
    if (!(h2 > 0)) throw MathException(MathException::kNumeric);
    return Add(foot, Scale(normal, std::sqrt(h2)));
}

std::vector<ThreePointResection::Vec> ThreePointResection::Candidates(double focal, const Vec& a,
                                                                      const Vec& b, const Vec& c,
                                                                      const Image& pa,
                                                                      const Image& pb,
                                                                      const Image& pc) {
    std::vector<Vec> out;
    try {
        Values v;
        v.rab = Norm(Sub(b, a));
        v.rac = Norm(Sub(c, a));
        v.rbc = Norm(Sub(c, b));
        // Coincident object points return an empty list before any division by a side.
        if (!(v.rab > 0) || !(v.rac > 0) || !(v.rbc > 0)) return out;
        v.cosGamma = RayCosine(focal, pa, pb);
        v.cosBeta = RayCosine(focal, pa, pc);
        v.cosAlpha = RayCosine(focal, pb, pc);
        double g[5];
        QuarticCoefficients(g, v);
        Complex coefficients[5], roots[5];
        for (int i = 0; i < 5; ++i) coefficients[i] = Complex(g[i], 0.0);
        PolynomialRoots(coefficients, roots, 4).Solve();
        const Vec normal = PlaneNormal(a, b, c, pa, pb, pc);
        // The roots occupy elements 1 to 4. Near-equal roots can produce near-equal positions,
        // which are not merged.
        for (int i = 1; i <= 4; ++i) {
            if (!AcceptRoot(roots[i])) continue;
            double da = 0, db = 0, c1 = 0, c2 = 0;
            int n = 0;
            if (!DistancesFromRoot(roots[i].re(), v, &da, &db, &c1, &c2, &n)) continue;
            try {
                // Positions are collected per root first, so a failure on the second distance also
                // discards the first.
                std::vector<Vec> found;
                for (int k = 0; k < n; ++k) {
                    double ra = da, rb = db, rc = k == 0 ? c1 : c2;
                    Refine(v, &ra, &rb, &rc);
                    found.push_back(PositionFromDistances(ra, rb, rc, a, b, c, normal));
                }
                out.insert(out.end(), found.begin(), found.end());
            } catch (CException&) {
                // this root's positions are dropped
            }
        }
    } catch (CException&) {
        // A failure outside the loop over distances, such as in PlaneNormal, empties the whole
        // result.
        out.clear();
    }
    return out;
}

// Tries every triple i < j < k and returns up to three, largest image area first. The work grows
// with the cube of the number of points: 200 points make 1313400 triples. Fewer than three points
// give an empty list.
std::vector<std::vector<int>> ThreePointResection::ChooseTriples(const std::vector<Image>& p) {
    std::vector<std::pair<double, std::vector<int>>> best;
    const int n = int(p.size());
    for (int i = 0; i + 2 < n; ++i)
        for (int j = i + 1; j + 1 < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                const double s1 = std::hypot(p[j].x - p[i].x, p[j].y - p[i].y);
                const double s2 = std::hypot(p[k].x - p[i].x, p[k].y - p[i].y);
                const double s3 = std::hypot(p[k].x - p[j].x, p[k].y - p[j].y);
                const double s = (s1 + s2 + s3) / 2;
                const double heron = s * (s - s1) * (s - s2) * (s - s3);
                // Heron's formula: sides 3, 4 and 5 give s = 6 and area sqrt(36) = 6. Rounding can
                // push the product below zero for nearly collinear points, and the square root
                // would then be NaN and upset the ordering.
                const double area = heron > 0 ? std::sqrt(heron) : 0.0;
                std::size_t at = 0;
                while (at < best.size() && best[at].first > area) ++at;
                // Inserting in descending order keeps the list sorted. A triple whose area equals
                // one already held goes in front of it, so among ties the later one survives the
                // cut to three.
                best.insert(best.begin() + std::ptrdiff_t(at), {area, {i, j, k}});
                if (best.size() > 3) best.pop_back();
            }
    std::vector<std::vector<int>> out;
    for (auto& e : best) out.push_back(e.second);
    return out;
}
