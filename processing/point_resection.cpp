/*
 * Finds the position and rotation of a single camera station from marks whose object points are
 * known. Marks become weighted rays, and random triples of them yield closed-form stations that
 * are scored against the whole set of rays. The best-scoring station is written into the caller's
 * data and then refined by damped least squares, where distant outliers count little. The search
 * must come first, because the refinement moves downhill from the station it is given. The inliers
 * and the median error are measured at the refined station.
 */
#include "processing/point_resection.h"

#include "platform/mfc/c_exception.h"
#include "processing/bundle_engine.h"
#include "processing/three_point_resection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Vec = ThreePointResection::Vec;
using Mat = std::array<std::array<double, 3>, 3>;

// Scales a to length one. A zero, infinite or NaN length returns false and leaves a as it was; the
// negated comparison is what catches NaN.
bool Unit(Vec& a) {
    const double n = Norm(a);
    if (!(n > 0.0) || !std::isfinite(n)) return false;
    a = {a.x / n, a.y / n, a.z / n};
    return true;
}

// One mark as the search sees it: the known point, the corrected photo
// coordinates and the weights of x and y.
struct Ray {
    Vec point;
    double x = 0, y = 0;
    double wx = 1, wy = 1;
    // Index into data.marks. It can differ from the ray's own index because RaysOf skips marks,
    // and the refinement needs it to ask the engine for derivatives.
    int mark = 0;
};

// The weighted squared misclosure of a ray at rotation m and position c,
// infinity behind the camera (a point in front has w < 0).
double Misclosure2(const Ray& r, const Mat& m, const Vec& c, double f) {
    const Vec d = Sub(r.point, c);
    const double u = m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z;
    const double v = m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z;
    const double w = m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z;
    // Written as a negation so that w = 0 and NaN are also turned away before the division.
    if (!(w < 0.0)) return std::numeric_limits<double>::infinity();
    // A point in front projects to x = -f * u / w, so the sum vanishes on a perfect fit. With f =
    // 10 and camera coordinates (1, 0, -5), f * u / w is -2, which a mark at x = 2 cancels.
    const double fx = r.x + f * u / w, fy = r.y + f * v / w;
    return fx * fx * r.wx + fy * fy * r.wy;
}

// The rotation (object to camera) that carries the directions from c to the
// first two rays' points onto their rays: the triads of both pairs.
bool RotationOf(const Ray& a, const Ray& b, const Vec& c, double f, Mat& m) {
    Vec t1{a.x, a.y, -f}, t2{b.x, b.y, -f};
    Vec s1 = Sub(a.point, c), s2 = Sub(b.point, c);
    if (!Unit(t1) || !Unit(t2) || !Unit(s1) || !Unit(s2)) return false;
    Vec t3 = Cross(t1, t2), s3 = Cross(s1, s2);
    // Parallel directions have no cross product to normalise, so they leave the turn about the
    // common ray open.
    if (!Unit(t3) || !Unit(s3)) return false;
    const Vec t4 = Cross(t1, t3), s4 = Cross(s1, s3);
    // Both triads are orthonormal and built in the same order, so the sum of products below is a
    // proper rotation. It carries s1 exactly onto t1; the second ray fixes just the turn about it,
    // and fits exactly when c sees both points under the angle between the marks.
    const Vec T[3] = {t1, t3, t4}, S[3] = {s1, s3, s4};
    auto comp = [](const Vec& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += comp(T[k], i) * comp(S[k], j);
            m[std::size_t(i)][std::size_t(j)] = sum;
        }
    return true;
}

// The angles of the engine's rotation matrix.
void AnglesOf(const Mat& m, double* om, double* ph, double* ka) {
    *ph = std::asin(std::clamp(m[2][0], -1.0, 1.0));
    *om = std::atan2(-m[2][1], m[2][2]);
    *ka = std::atan2(-m[1][0], m[0][0]);
}

Mat MatrixOf(const BundleStation& s) {
    double m[3][3];
    BundleEngine::Rotation(s.value[kBundleOmega].value, s.value[kBundlePhi].value,
                           s.value[kBundleKappa].value, m, nullptr);
    Mat out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[std::size_t(i)][std::size_t(j)] = m[i][j];
    return out;
}

Vec PositionOf(const BundleStation& s) {
    return {s.value[kBundleX].value, s.value[kBundleY].value, s.value[kBundleZ].value};
}

void SetStation(BundleStation& s, const Mat& m, const Vec& c) {
    AnglesOf(m, &s.value[kBundleOmega].value, &s.value[kBundlePhi].value,
             &s.value[kBundleKappa].value);
    s.value[kBundleX].value = c.x;
    s.value[kBundleY].value = c.y;
    s.value[kBundleZ].value = c.z;
}

// Solves the symmetric positive definite 6 x 6 system a x = b in place of b;
// false when it is not positive definite.
bool Solve6(double a[6][6], double b[6]) {
    // Cholesky factor, written over the lower triangle of a, the one part that is read. A failure
    // leaves a half overwritten and b untouched, so a caller has to rebuild a before trying again.
    for (int j = 0; j < 6; ++j) {
        double d = a[j][j];
        for (int k = 0; k < j; ++k) d -= a[j][k] * a[j][k];
        if (!(d > 0.0)) return false;
        a[j][j] = std::sqrt(d);
        for (int i = j + 1; i < 6; ++i) {
            double s = a[i][j];
            for (int k = 0; k < j; ++k) s -= a[i][k] * a[j][k];
            a[i][j] = s / a[j][j];
        }
    }
    for (int i = 0; i < 6; ++i) {
        double s = b[i];
        for (int k = 0; k < i; ++k) s -= a[i][k] * b[k];
        b[i] = s / a[i][i];
    }
    for (int i = 5; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < 6; ++k) s -= a[k][i] * b[k];
        b[i] = s / a[i][i];
    }
    return true;
}

// The marks that can be evaluated, as rays to their known points.
std::vector<Ray> RaysOf(const BundleEngine& engine, const BundleData& data) {
    std::vector<Ray> rays;
    for (std::size_t i = 0; i < data.marks.size(); ++i) {
        const BundleMark& mark = data.marks[i];
        Ray r;
        if (!engine.CorrectedCoordinates(mark, &r.x, &r.y)) continue;
        const BundlePoint& p = data.points[std::size_t(mark.point)];
        r.point = {p.value[0].value, p.value[1].value, p.value[2].value};
        // Weights are inverse variances; the floor on the variance keeps a tiny or zero one from
        // dominating the sums.
        r.wx = 1.0 / std::max(mark.varX, BundleQuantity::kSmallestVariance);
        r.wy = 1.0 / std::max(mark.varY, BundleQuantity::kSmallestVariance);
        r.mark = int(i);
        rays.push_back(r);
    }
    return rays;
}

// The best station found so far: the most marks within the limit, then the
// least sum of the misclosures each counted at most to the limit.
struct Candidate {
    // Starts below zero so that the first station considered is taken even with no mark within the
    // limit.
    int in = -1;
    double sum = 0.0;
    Mat m{};
    Vec c{};
};

// The given start (when used) and the closed-form stations of random
// triples of marks, until, at the share of marks within the limit found so
// far, a triple of good marks would have been drawn with 99 % certainty.
Candidate BestOfTriples(const std::vector<Ray>& rays, double f, const BundleStation& station,
                        const PointResection::Options& options) {
    const double limit2 = options.inlierLimit * options.inlierLimit;
    const std::size_t n = rays.size();
    Candidate best;
    auto consider = [&](const Mat& m, const Vec& c) {
        int in = 0;
        double sum = 0.0;
        for (const Ray& r : rays) {
            const double e = Misclosure2(r, m, c, f);
            if (e < limit2) ++in;
            // Capping each term lets a ray behind the camera, whose misclosure is infinite, add
            // just limit2, so the sums stay comparable.
            sum += std::min(e, limit2);
        }
        if (in > best.in || (in == best.in && sum < best.sum)) best = {in, sum, m, c};
    };
    if (options.useStart) consider(MatrixOf(station), PositionOf(station));
    // The generator starts from the seed in the options, so equal input draws the same triples.
    std::mt19937 rng(options.seed);
    std::uniform_int_distribution<std::size_t> pick(0, n - 1);
    for (int t = 0; t < options.triples; ++t) {
        // With no inlier yet, miss would be 1 and its logarithm 0; the quotient would be minus
        // infinity and end the search at once.
        if (best.in > 0) {
            const double share = double(best.in) / double(n);
            const double miss = 1.0 - share * share * share;
            // With half the marks within the limit, miss is 0.875 and the quotient about 34.5, so
            // the search stops at t = 35. If the given start already fits every mark, miss is 0
            // and no triple is drawn.
            if (miss <= 0.0 || t >= std::log(0.01) / std::log(miss)) break;
        }
        const std::size_t i = pick(rng), j = pick(rng), k = pick(rng);
        // A repeated index gives no triple, yet it uses up one of the allowed turns.
        if (i == j || j == k || i == k) continue;
        const Ray &a = rays[i], &b = rays[j], &c = rays[k];
        std::vector<Vec> positions;
        try {
            positions = ThreePointResection::Candidates(f, a.point, b.point, c.point, {a.x, a.y},
                                                        {b.x, b.y}, {c.x, c.y});
        } catch (const CException&) {
            // A triple the closed form throws on is passed over, and the search goes on with the
            // next draw.
            continue;
        }
        for (const Vec& position : positions) {
            Mat m;
            // Three marks can allow several positions; the count over the full set of rays decides
            // between them.
            if (RotationOf(a, b, position, f, m)) consider(m, position);
        }
    }
    return best;
}

// Levenberg-Marquardt steps on the Cauchy cost of the misclosures, from
// the station's values.
void RefineRobustly(const BundleEngine& engine, const BundleData& data, BundleStation& station,
                    const std::vector<Ray>& rays, double f,
                    const PointResection::Options& options) {
    const double c2 = options.robustScale * options.robustScale;
    auto cost = [&]() {
        const Mat m = MatrixOf(station);
        const Vec c = PositionOf(station);
        double sum = 0.0;
        // The cap keeps the cost finite when a point falls behind the camera; an infinite sum
        // could not be compared between steps.
        for (const Ray& r : rays) sum += std::log1p(std::min(Misclosure2(r, m, c, f), 1e12) / c2);
        return sum;
    };
    double e = cost();
    double lambda = 1e-4;
    BundleEngine::Equations eq;
    for (int it = 0; it < options.iterations; ++it) {
        double N[6][6] = {}, g[6] = {};
        const Mat m = MatrixOf(station);
        const Vec c = PositionOf(station);
        for (const Ray& r : rays) {
            const double e2 = Misclosure2(r, m, c, f);
            if (!std::isfinite(e2)) continue;
            if (!engine.ObservationDerivatives(data.marks[std::size_t(r.mark)], eq)) continue;
            // Cauchy weight: a misclosure equal to robustScale counts half, one ten times as large
            // 1/101.
            const double w = 1.0 / (1.0 + e2 / c2);
            for (int row = 0; row < 2; ++row) {
                const double ww = w * eq.W[row];
                for (int p = 0; p < 6; ++p) {
                    g[p] += ww * eq.Bs[row][p] * eq.F[row];
                    for (int q = 0; q <= p; ++q) N[p][q] += ww * eq.Bs[row][p] * eq.Bs[row][q];
                }
            }
        }
        const BundleStation saved = station;
        bool lowered = false;
        while (lambda < 1e8) {
            // Rebuilt for each try, since Solve6 overwrites both arrays.
            double a[6][6], b[6];
            for (int p = 0; p < 6; ++p) {
                for (int q = 0; q <= p; ++q) a[p][q] = a[q][p] = N[p][q];
                // Damping in proportion to the diagonal treats angles and lengths alike, whatever
                // their units.
                a[p][p] += lambda * N[p][p];
                b[p] = g[p];
            }
            if (Solve6(a, b)) {
                for (int p = 0; p < 6; ++p) station.value[p].value -= b[p];
                const double e1 = cost();
                if (e1 < e) {
                    // A step with a negligible gain is kept, but it ends the refinement after this
                    // round.
                    lowered = e - e1 > 1e-10 * e;
                    e = e1;
                    lambda = std::max(lambda / 10, 1e-12);
                    break;
                }
                // The rejected step is undone before the damping grows, so each try starts from
                // the same station as N and g.
                station = saved;
            }
            lambda *= 10;
        }
        if (!lowered) break;
    }
}

}  // namespace

PointResection::Result PointResection::Resect(BundleData& data, const Options& options) {
    Result result;
    if (data.stations.size() != 1 || data.cameras.empty()) return result;
    BundleStation& station = data.stations[0];
    BundleEngine engine(data);
    const double f = data.cameras[std::size_t(station.camera)].value[kBundleFocal].value;
    const std::vector<Ray> rays = RaysOf(engine, data);
    result.marks = int(rays.size());
    // Three rays are the least that the closed form takes. The returns up to the next check leave
    // the station unchanged.
    if (rays.size() < 3 || !(f != 0.0)) return result;
    const Candidate best = BestOfTriples(rays, f, station, options);
    if (best.in < 3) return result;
    // From here on the caller's station is overwritten, even if the result ends with ok false.
    SetStation(station, best.m, best.c);
    RefineRobustly(engine, data, station, rays, f, options);

    const double limit2 = options.inlierLimit * options.inlierLimit;
    const Mat m = MatrixOf(station);
    const Vec c = PositionOf(station);
    std::vector<double> errors;
    // Counted afresh, because the refinement lowers the Cauchy cost and not the number of marks
    // beyond the limit.
    for (const Ray& r : rays) {
        const double e2 = Misclosure2(r, m, c, f);
        errors.push_back(std::sqrt(e2));
        if (e2 < limit2) ++result.inliers;
    }
    // For an even count this is the upper of the two middle errors, the third smallest of four. It
    // is infinite when at least half the points lie behind the camera.
    const auto middle = errors.begin() + std::ptrdiff_t(errors.size() / 2);
    std::nth_element(errors.begin(), middle, errors.end());
    result.median = *middle;
    result.ok = result.inliers >= 3;
    return result;
}
