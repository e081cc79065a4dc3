/*
 * Finds the rotation and base direction of a second camera relative to a first from the marks that
 * both photographs share. Prepare collects the pairs, focal lengths and limits; Solve runs a
 * least-squares solver from a table of starts, ranks the accepted results by RMS miss angle and
 * polishes the best; ApplyBest writes it to the second station. The solver calls back into
 * Residual and Jacobian, which read the pair products and the held base component from the object,
 * so SelectPoints and ToFiveParameters must come before each solve. The pair lists, their
 * coordinates and the rays share one index.
 */
#include "processing/relative_orientation.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "numerics/nlscon.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_exception.h"
#include "processing/bundle_engine.h"
#include "processing/dense_block.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/preferences.h"
#include "services/progress.h"
#include "services/user_terminated_exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>

VANTREL_DEFINE_CLASS(RelativeOrientation, Transform)

namespace {

double Dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// R^T v
void TransposeTimes(const double R[3][3], const double v[3], double out[3]) {
    // The rows of R are the second camera's axes in the first camera's frame, so summing down the
    // columns brings a direction back into that frame.
    for (int j = 0; j < 3; ++j) out[j] = R[0][j] * v[0] + R[1][j] * v[1] + R[2][j] * v[2];
}

// What two rays share whatever the base: the second ray's direction in the
// first camera's frame (r) and the normal to both (n, squared length nn).
struct Normal {
    double r[3], n[3], nn;
};

// The base does not enter, so Evaluate computes this once per pair and tries both signs of the
// base with it.
void NormalOf(const double R[3][3], const double q1[3], const double q2[3], Normal& m) {
    TransposeTimes(R, q2, m.r);
    Cross(q1, m.r, m.n);
    m.nn = Dot(m.n, m.n);
}

// Parallel rays meet nowhere: such a pair fails both signs.
bool Parallel(const Normal& m) {
    // Written as a negated comparison so that a NaN also counts as parallel.
    return !(m.nn > 1e-300);
}

// RayIntersect of rays that are not parallel.
bool MeetAt(const double R[3][3], const double q1[3], const Normal& m, const double b[3],
            double* squaredGap, double point[3]) {
    // The rays are t * q1 from the origin and s * r from b. With R the identity, b = (1, 0, 0), q1
    // = (0, 0, 1) and q2 = (0.1, 0, 1), n is (0, 0.1, 0), t is -10 and h is 0, so the point is (0,
    // 0, -10), in front of both cameras because they look along negative z. Gap and point are
    // written before the front tests, and MissAngleAt uses them even when the answer is false.
    const double* n = m.n;
    const double nn = m.nn;
    double br[3];
    Cross(b, m.r, br);
    const double t = Dot(br, n) / nn;
    // The base's part along the normal: h divided by the normal's length is the signed distance
    // between the two rays.
    const double h = Dot(b, n);
    *squaredGap = h * h / nn;
    // The middle of the shortest segment between the rays: the foot on the first ray plus half the
    // gap along the normal.
    for (int i = 0; i < 3; ++i) point[i] = t * q1[i] + h / (2.0 * nn) * n[i];
    if (point[2] > 0.0) return false;  // behind the first camera
    const double d[3] = {point[0] - b[0], point[1] - b[1], point[2] - b[2]};
    return -Dot(d, R[2]) >= 0.0;  // else behind the second
}

}  // namespace

// Each row holds omega, phi, kappa and then a base direction in the first camera's frame. The
// table is built once, on the first call, and shared afterwards.
const std::array<RelativeOrientation::Start, RelativeOrientation::kStarts>&
RelativeOrientation::StartTable() {
    static const std::array<Start, kStarts> table = [] {
        std::array<Start, kStarts> t{};
        const Start group1[kGroup1] = {
            {0, 0, 0, -1, 0, 0},
            {0, 0, 0, 1, 0, 0},
            {0, 0, 0, 0, 1, 0},
            {0, 0, 0, 0, -1, 0},
            {0, 0, 0, 0, 0, 1},
            {0, 0, 0, 0, 0, -1},
            {-3.14, 0, -3.14, 0, 0, -1},
            {0, 1.57, 0, 0.71, 0, -0.71},
            {0, -1.57, 0, -0.71, 0, -0.71},
            {2.36, 0, 3.14, 0, -0.45, -0.89},
            {-2.36, 0, -3.14, 0, 0.45, -0.89},
            {2.19, 0.52, -2.53, 0.34, -0.48, -0.81},
            {1.57, 0.79, -1.57, 0.58, -0.58, -0.58},
            {0.96, 0.52, -0.62, 0.56, -0.79, -0.23},
            {0.79, 0, 0, 0, -1, 0},
            {0.95, -0.52, 0.61, -0.56, -0.79, -0.23},
            {1.57, -0.79, 1.57, -0.58, -0.58, -0.58},
            {2.19, -0.52, 2.53, -0.34, -0.48, -0.81},
            {-3.14, 0.79, 3.14, 0.38, 0, -0.92},
            {0, 0.79, 0, 0.92, 0, -0.38},
            {0, -0.78, 0, -0.92, 0, -0.38},
            {-3.14, -0.79, -3.14, -0.38, 0, -0.92},
            {-2.19, 0.52, 2.53, 0.34, 0.48, -0.81},
            {-1.57, 0.79, 1.57, 0.58, 0.58, -0.58},
            {-0.96, 0.52, 0.62, 0.56, 0.79, -0.23},
            {-0.79, 0, 0, 0, 1, 0},
            {-0.95, -0.52, -0.61, -0.56, 0.79, -0.23},
            {-1.57, -0.79, -1.57, -0.58, 0.58, -0.58},
            {-2.19, -0.52, -2.53, -0.34, 0.48, -0.81},
        };
        // The second group: group-1 rows (1-based) turned by about 80
        // degrees about the second camera's axis, one angle replaced by two
        // values (0 omega, 2 kappa).
        struct Turn {
            int row, angle;
            double first, second;
        };
        const Turn group2[24] = {
            {10, 2, 1.75, -1.75}, {12, 2, 2.36, -1.13}, {13, 2, -2.97, -0.17}, {14, 2, -2.01, 0.78},
            {15, 2, -1.4, 1.4},   {16, 2, -0.78, 2.01}, {17, 2, 0.17, 2.97},   {18, 2, 1.13, -2.36},
            {7, 2, 1.75, -1.75},  {19, 2, 1.75, -1.75}, {8, 0, -1.4, 1.4},     {20, 2, -1.4, 1.4},
            {2, 2, -1.4, 1.4},    {21, 2, -1.4, 1.4},   {9, 0, 1.4, -1.4},     {22, 2, 1.75, -1.75},
            {11, 2, 1.75, -1.75}, {23, 2, 1.13, -2.36}, {24, 2, 0.17, 2.97},   {25, 2, -0.78, 2.01},
            {26, 2, -1.4, 1.4},   {27, 2, -2.01, 0.78}, {28, 2, -2.97, -0.17}, {29, 2, 2.36, -1.13},
        };
        for (int i = 0; i < kGroup1; ++i) t[i] = group1[i];
        int k = kGroup1;
        // Each turn adds two rows, 48 in all, which kStarts must leave room for. {10, 2, 1.75,
        // -1.75} copies group1[9] twice and replaces its kappa of 3.14 by 1.75 and then by -1.75;
        // the base stays the same.
        for (const Turn& turn : group2) {
            t[k] = group1[turn.row - 1];
            t[k++][turn.angle] = turn.first;
            t[k] = group1[turn.row - 1];
            t[k++][turn.angle] = turn.second;
        }
        return t;
    }();
    return table;
}

RelativeOrientation::RelativeOrientation(CameraStation* cs1_, CameraStation* cs2_)
    : cs1(cs1_), cs2(cs2_) {
    // The methods below dereference both stations without testing them again.
    VANTREL_ASSERT(cs1 && cs2);
}

RelativeOrientation::~RelativeOrientation() = default;

// Returns 1 when a solution was applied, else 0. The second station is written only in the last
// step, so a search that fails or is cancelled has not moved it.
int RelativeOrientation::Run() {
    Progress task(ids::kRelativeTask, 1, 2);
    int ok = Prepare() ? Solve(true) : 0;
    task.Step(1);
    if (ok) ok = ApplyBest();
    task.Step(2);
    return ok;
}

// Clears the flag first and sets it at the very end, so that after any failure Solve refuses to
// run on half-filled lists.
bool RelativeOrientation::Prepare() {
    prepared = false;
    pairMarks1.removeAll();
    pairMarks2.removeAll();
    pairCoords.clear();
    try {
        Photograph* p1 = cs1->GetPhotograph();
        Photograph* p2 = cs2->GetPhotograph();
        if (!p1 || !p2 || !p1->GetCamera() || !p2->GetCamera()) return false;
        VOrdCollect* list1 = p1->GetMarkedPoints();
        VOrdCollect* list2 = p2->GetMarkedPoints();
        // A cheap early exit before pairing; the limit that counts, six common pairs, is tested in
        // SelectPoints.
        if (!list1 || !list2 || list1->count() <= 4 || list2->count() <= 4) return false;
        for (VObject* o : *list1) {
            auto* m1 = static_cast<MarkedPoint*>(o);
            ObjectPoint* op = m1->GetObjectPoint();
            // A mark without an object point, or whose object point is not marked on the second
            // photograph, has no partner and is skipped.
            MarkedPoint* m2 = op ? op->GetMarkOn(p2) : nullptr;
            if (!m2) continue;
            // A pair whose photo coordinates cannot be had gives no ray.
            Point2DRandom i1, i2;
            if (!m1->GetImageCoordinates(i1) || !m2->GetImageCoordinates(i2)) continue;
            // The three lists grow together, so that index i means the same pair in each.
            pairMarks1.add(m1);
            pairMarks2.add(m2);
            pairCoords.push_back({i1.x().Value(), i1.y().Value(), i2.x().Value(), i2.y().Value()});
        }
        RandomVariable f;
        p1->GetCamera()->GetFocalLength(f, 1);
        focal1 = f.Value();
        p2->GetCamera()->GetFocalLength(f, 1);
        focal2 = f.Value();
        Preferences& prefs = Preferences::Global();
        const NLSCon::Settings& settings = NLSCon::kRelativeOrientation;
        // The settings are read once here, so both attempts of Solve work with the same limits.
        tolerance =
            prefs.GetReal(settings.toleranceKey, settings.tolerance, NLSCon::kToleranceSection);
        maxSubset = prefs.GetInt("MaxOrientationPoints", 200, "Orientation");
        useSubset = prefs.GetInt("UseOrientationPoints", 35, "Orientation");
        acceptedRmsAngle = MaxRmsAngle();
    } catch (const UserTerminatedException&) {
        // Passed on before the CException handler can see it, so that a cancel is not reported as
        // an ordinary failure.
        throw;
    } catch (const CException&) {
        return false;
    }
    prepared = true;
    return true;
}

// The attempt with all pairs runs only when the subset gave no solution, and it starts over from
// the full lists.
int RelativeOrientation::Solve(bool report) {
    if (!prepared) return 0;
    const int ok = Attempt(kSubset, report);
    return ok ? ok : Attempt(kAllPoints, report);
}

// Returns 1 when at least one start led to an accepted solution. Failures raised as CException
// count as no solution, while a cancel goes through to the caller.
int RelativeOrientation::Attempt(Mode mode, bool report) {
    try {
        if (!SelectPoints(mode)) return 0;
        numEquations = numPoints;
        const NLSCon::Settings& settings = NLSCon::kRelativeOrientation;
        const double rtol = tolerance;
        std::vector<double> fi(numPoints, 0.0);
        const double maxRmsAngle = acceptedRmsAngle;
        // Each row holds the six parameters and, in column 7, the RMS angle it is ranked by; there
        // is room for one solution from every start.
        solutions = std::make_unique<MatrixDouble>(kStarts, 7);
        numSolutions = 0;
        std::unique_ptr<Progress> task;
        if (report) task = std::make_unique<Progress>(ids::kAttemptTask, 1, kStarts);
        int k = 1;
        // The second group is tried only when the whole first group gave nothing. Within a group
        // every start is run, since a later one may have a lower RMS.
        for (int group = 0; group < 2 && numSolutions == 0; ++group) {
            const int first = group == 0 ? 0 : kGroup1;
            const int last = group == 0 ? kGroup1 : kStarts;
            for (int row = first; row < last; ++row) {
                double x[6];
                for (int i = 0; i < 6; ++i) x[i] = StartTable()[row][i];
                // The component to hold is chosen anew for each start, as the largest one differs
                // from row to row.
                ToFiveParameters(x, true);
                // One full turn counts as 1, a factor of about 0.159 per radian. The two base
                // values need no factor, since at the start they are at most 1 in size.
                const double angleScale = 0.5 / std::numbers::pi;
                double xscal[5] = {angleScale, angleScale, angleScale, 1.0, 1.0};
                int ierr = 0;
                {
                    NLSCon solver(
                        this, &RelativeOrientation::Residual,
                        settings.analyticJacobian ? &RelativeOrientation::Jacobian : nullptr, 5,
                        numEquations, numPoints, x, fi.data(), xscal, rtol, settings.NITMAX,
                        settings.nonlin, settings.iscal, settings.convergenceMode);
                    ierr = solver.Solve();
                }
                // The solver leaves its result in x in the five-parameter form; codes from 0 up to
                // the accepted limit count as a usable end.
                if (ierr >= 0 && ierr <= settings.acceptedIERR) {
                    ToSixParameters(x);
                    // Evaluate may negate the base in x, so the row recorded is the one with the
                    // pairs in front.
                    const Evaluation e = Evaluate(x);
                    if (e.sign != 0 && e.rmsAngle < maxRmsAngle) RecordSolution(x, e.rmsAngle);
                }
                if (task) task->Step(k);
                ++k;
            }
        }
        // The solver stops at its tolerance on the equations' pairs; the
        // best solution ends at the optimum of the RMS it is ranked by.
        if (numSolutions > 0) {
            // Only row 1 is polished. Polish takes just the steps that lower the RMS, so the row
            // keeps its first place without sorting again.
            double row[7];
            GetSolution(0, row);
            const double rms = Polish(row);
            for (int j = 0; j < 6; ++j) (*solutions)(1, j + 1) = row[j];
            (*solutions)(1, 7) = rms;
        }
        return numSolutions > 0;
    } catch (const UserTerminatedException&) {
        throw;
    } catch (const CException&) {
        return 0;
    }
}

// Begins from the full pair lists each time, so an earlier subset does not limit a later attempt.
// Returns 0 with fewer than six pairs, one more than the five unknowns.
int RelativeOrientation::SelectPoints(Mode mode) {
    marks1.copyFrom(pairMarks1);
    marks2.copyFrom(pairMarks2);
    coords = pairCoords;
    numPoints = marks1.count();
    if (numPoints < 6) return 0;
    // The lists may stay longer than numPoints. With 500 pairs and the default settings they are
    // cut to 200, of which the first 35 enter the equations, while Evaluate judges a solution by
    // all 200.
    if (mode == kSubset) numPoints = SelectSubset();
    if (numPoints < 6) return 0;

    double f1 = 0, f2 = 0;
    FocalLengths(f1, f2);
    const double F1 = -f1, F2 = -f2;
    // One row of nine products per equation pair, v2[a] * v1[b]. They do not depend on the
    // unknowns, so each residual later costs a single sum of nine terms.
    coordProds.assign(std::size_t(numPoints), {});
    for (int i = 0; i < numPoints; ++i) {
        VANTREL_ASSERT(marks2.idAt(i));  // "mp2": every pair is complete
        const auto& c = coords[i];
        const double v1[3] = {c[0] / F1, c[1] / F1, 1.0};
        const double v2[3] = {c[2] / F2, c[3] / F2, 1.0};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) coordProds[std::size_t(i)][3 * a + b] = v2[a] * v1[b];
    }
    // Made for every listed pair, not just those in the equations, because Evaluate and
    // MissAngleAt index the rays by list position.
    rays.clear();
    for (const auto& c : coords)
        rays.push_back({-c[0] / f1, -c[1] / f1, 1.0, -c[2] / f2, -c[3] / f2, 1.0});
    return 1;
}

// Cuts the lists to at most maxSubset pairs, sorted with the ones farthest off the image centres
// first, and returns how many of them the equations take. With no more than useSubset pairs
// nothing is cut or reordered.
int RelativeOrientation::SelectSubset() {
    int maxPoints = maxSubset;
    const int use = useSubset;
    const int pairs = marks1.count();
    if (pairs <= use) return pairs;
    maxPoints = std::max(0, std::min(maxPoints, pairs));
    double f1 = 0, f2 = 0;
    FocalLengths(f1, f2);
    struct Kept {
        double r;
        int index;
    };
    std::vector<Kept> kept;
    for (int i = 0; i < pairs; ++i) {
        const auto& c = coords[i];
        // The mean off-axis tangent of the two marks. With both focal lengths 50, marks at (30,
        // 40) and (0, 25) give 1 and 0.5, so r is 0.75.
        const double r = (std::hypot(c[0], c[1]) / f1 + std::hypot(c[2], c[3]) / f2) / 2.0;
        std::size_t at = 0;
        while (at < kept.size() && kept[at].r > r) ++at;
        if (at < kept.size()) {
            // The list is in falling order, so the last entry is the smallest and makes room.
            // Since at was below the old size, it is still a valid place to insert after the pop.
            if (static_cast<int>(kept.size()) == maxPoints) kept.pop_back();
            kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(at), {r, i});
        } else if (static_cast<int>(kept.size()) < maxPoints) {
            kept.push_back({r, i});
        }
    }
    // Copies, because the members are emptied and then refilled in the new order.
    VOrdCollect all1(marks1), all2(marks2);
    const auto allCoords = coords;
    marks1.removeAll();
    marks2.removeAll();
    coords.clear();
    for (const Kept& k : kept) {
        marks1.add(all1.idAt(k.index));
        marks2.add(all2.idAt(k.index));
        coords.push_back(allCoords[k.index]);
    }
    VANTREL_ASSERT(marks1.count() == marks2.count() && marks1.count() == maxPoints);
    // The equations never take more pairs than the lists hold.
    return std::min(use, maxPoints);
}

void RelativeOrientation::FocalLengths(double& f1, double& f2) const {
    f1 = focal1;
    f2 = focal2;
}

// The equations fix the base only up to its length, so the largest component is scaled to 1 or -1
// and held, and the other two move up as unknowns. (0.71, 0, -0.71) holds the first component at 1
// and leaves 0 and -1. With `choose` false the component picked earlier is used. The base must not
// be zero, as its held component is the divisor.
void RelativeOrientation::ToFiveParameters(double x[6], bool choose) {
    const double bx = std::fabs(x[3]), by = std::fabs(x[4]), bz = std::fabs(x[5]);
    if (choose) {
        if (bx >= by && bx >= bz)
            baseComponent = 1;
        else if (by >= bx && by >= bz)
            baseComponent = 2;
        else
            baseComponent = 3;
    }
    VANTREL_ASSERT(baseComponent != NotSet);
    const int held = 2 + baseComponent;
    const double h = std::fabs(x[held]);
    double free[2];
    int n = 0;
    for (int i = 3; i < 6; ++i)
        if (i != held) free[n++] = x[i] / h;
    // Keeps the sign, which is lost in h and which ToSixParameters needs to restore the direction.
    heldComponent = x[held] / h;
    x[3] = free[0];
    x[4] = free[1];
    x[5] = 0.0;
}

void RelativeOrientation::ToSixParameters(double x[6]) const {
    VANTREL_ASSERT(baseComponent != NotSet);
    // Copied first, since the loop writes over the places these two values are read from.
    const double free[2] = {x[3], x[4]};
    const int held = 2 + baseComponent;
    int n = 0;
    for (int i = 3; i < 6; ++i) x[i] = i == held ? heldComponent : free[n++];
}

// The coplanarity condition for each equation pair: v2 * E * v1, with row a of E being b x R[a].
// It equals minus the h of MeetAt, so it is zero when the two rays and the base lie in one plane,
// whichever sign the base has.
int RelativeOrientation::Residual(const double* x5, double* f) {
    double x[6] = {x5[0], x5[1], x5[2], x5[3], x5[4], 0.0};
    ToSixParameters(x);
    double R[3][3];
    BundleEngine::Rotation(x[0], x[1], x[2], R, nullptr);
    const double b[3] = {x[3], x[4], x[5]};
    double E[9];
    for (int a = 0; a < 3; ++a) Cross(b, R[a], E + 3 * a);
    for (int i = 0; i < numPoints; ++i) {
        const std::array<double, 9>& P = coordProds[std::size_t(i)];
        double sum = 0.0;
        for (int k = 0; k < 9; ++k) sum += P[std::size_t(k)] * E[k];
        f[i] = sum;
    }
    return 0;
}

// The derivatives of Residual by its five parameters, stored column by column. The pair products
// are constant, so each column is the same nine-term sum with E replaced by its derivative.
int RelativeOrientation::Jacobian(const double* x5, double* a) {
    double x[6] = {x5[0], x5[1], x5[2], x5[3], x5[4], 0.0};
    ToSixParameters(x);
    const double so = std::sin(x[0]), co = std::cos(x[0]);
    const double sp = std::sin(x[1]), cp = std::cos(x[1]);
    const double sk = std::sin(x[2]), ck = std::cos(x[2]);
    double R[3][3];
    // Needed beside the sines because the kappa derivative is made of R's own rows: the first
    // becomes the second, and the second becomes minus the first.
    BundleEngine::Rotation(x[0], x[1], x[2], R, nullptr);
    // The rotation's derivatives by omega, phi and kappa.
    const double dR[3][3][3] = {
        {{0.0, -so * sk + co * sp * ck, co * sk + so * sp * ck},
         {0.0, -so * ck - co * sp * sk, co * ck - so * sp * sk},
         {0.0, -co * cp, -so * cp}},
        {{-sp * ck, so * cp * ck, -co * cp * ck},
         {sp * sk, -so * cp * sk, co * cp * sk},
         {cp, so * sp, -co * sp}},
        {{R[1][0], R[1][1], R[1][2]}, {-R[0][0], -R[0][1], -R[0][2]}, {0.0, 0.0, 0.0}},
    };
    const double b[3] = {x[3], x[4], x[5]};
    // dE[j] of the essential matrix E (row r = b x R[r]) by parameter j: the
    // three angles, then the two free base components.
    double dE[5][9];
    for (int j = 0; j < 3; ++j)
        for (int r = 0; r < 3; ++r) Cross(b, dR[j][r], dE[j] + 3 * r);
    // E is linear in the base, so its derivative by a component is the unit vector crossed with
    // the rows of R. The components run upwards with the held one left out, which is the order
    // ToFiveParameters gives the two free values.
    const int held = 2 + baseComponent;
    int j = 3;
    for (int component = 3; component < 6; ++component) {
        if (component == held) continue;
        double unit[3] = {0.0, 0.0, 0.0};
        unit[component - 3] = 1.0;
        for (int r = 0; r < 3; ++r) Cross(unit, R[r], dE[j] + 3 * r);
        ++j;
    }
    for (int column = 0; column < 5; ++column) {
        // Columns lie numEquations apart, which Attempt sets equal to numPoints.
        double* out = a + std::ptrdiff_t(column) * numEquations;
        for (int i = 0; i < numPoints; ++i) {
            const std::array<double, 9>& P = coordProds[std::size_t(i)];
            double sum = 0.0;
            for (int k = 0; k < 9; ++k) sum += P[std::size_t(k)] * dE[column][k];
            out[i] = sum;
        }
    }
    return 0;
}

// False for parallel rays, with the outputs untouched, and for a meeting point behind either
// camera, with the outputs set.
bool RelativeOrientation::RayIntersect(const double R[3][3], const double q1[3], const double q2[3],
                                       const double b[3], double* squaredGap, double point[3]) {
    Normal m;
    NormalOf(R, q1, q2, m);
    return !Parallel(m) && MeetAt(R, q1, m, b, squaredGap, point);
}

// Scores a six-parameter solution over all listed pairs and settles the sign of its base, which
// the equations cannot tell. On success x may come back with the base negated; `closest`, if
// given, receives the pairs that entered the RMS.
RelativeOrientation::Evaluation RelativeOrientation::Evaluate(double x[6],
                                                              std::vector<int>* closest) {
    double R[3][3];
    BundleEngine::Rotation(x[0], x[1], x[2], R, nullptr);
    const double b[3] = {x[3], x[4], x[5]};
    const double mb[3] = {-b[0], -b[1], -b[2]};
    const int pairs = marks1.count();
    if (pairs == 0) return Evaluation{};
    // Each pair tried with either sign of the base: the sign that puts more
    // pairs in front decides, the others are the far or wrong points.
    struct Miss {
        double angle2, gap;  // squared angle and squared gap
        int pair;
    };
    std::vector<Miss> front[2];
    for (int i = 0; i < pairs; ++i) {
        const double* q1 = rays[std::size_t(i)].data();
        Normal m;
        NormalOf(R, q1, q1 + 3, m);
        if (Parallel(m)) continue;
        // Turning the base round mirrors the meeting point through the first camera, so a pair
        // goes into at most one of the two lists.
        for (int s = 0; s < 2; ++s) {
            const double* base = s == 0 ? b : mb;
            double gap = 0.0, X[3];
            if (!MeetAt(R, q1, m, base, &gap, X)) continue;
            // The miss as the angle it subtends at the nearer camera.
            const double d2[3] = {X[0] - base[0], X[1] - base[1], X[2] - base[2]};
            const double range2 = std::min(Dot(X, X), Dot(d2, d2));
            // Dividing by the squared range makes the value independent of the base's length. A
            // zero range gets infinity and so sorts behind all the finite misses.
            front[s].push_back({range2 > 0.0 ? gap / range2 : INFINITY, gap, i});
            break;  // in front with the base as given: not tried negated
        }
    }
    // On a tie the base stays as given.
    const int s = front[1].size() > front[0].size() ? 1 : 0;
    std::vector<Miss>& kept = front[s];
    Evaluation e;
    e.frontShare = double(kept.size()) / pairs;
    // Too few pairs in front: returned before a sign is set, with x and `closest` as they were.
    if (kept.empty() || e.frontShare < kMinFrontShare) return e;
    // The RMS of the closest share of all pairs, so that the few wrong
    // points that meet in front weigh no more than those that do not.
    const std::size_t n = std::min(
        kept.size(), std::max<std::size_t>(1, std::size_t(std::ceil(kMinFrontShare * pairs))));
    // Only the n smallest have to come first; their order among themselves does not matter for the
    // sums. With a share of, say, 0.75 and 10 pairs, n is 8 whether 8, 9 or 10 of them are in
    // front.
    std::nth_element(kept.begin(), kept.begin() + std::ptrdiff_t(n - 1), kept.end(),
                     [](const Miss& l, const Miss& r) { return l.angle2 < r.angle2; });
    double sum = 0.0, sumAngle = 0.0;
    if (closest) closest->clear();
    for (std::size_t i = 0; i < n; ++i) {
        sum += kept[i].gap;
        sumAngle += kept[i].angle2;
        if (closest) closest->push_back(kept[i].pair);
    }
    if (s == 1)
        for (int i = 3; i < 6; ++i) x[i] = -x[i];
    // 1 means the base was right as given, 2 that it has just been negated in x.
    e.sign = s + 1;
    e.rms = std::sqrt(sum / double(n));
    e.rmsAngle = std::sqrt(sumAngle / double(n));
    return e;
}

bool RelativeOrientation::MissAngle(int pair, const double x[6], double* angle) const {
    double R[3][3];
    BundleEngine::Rotation(x[0], x[1], x[2], R, nullptr);
    const double b[3] = {x[3], x[4], x[5]};
    return MissAngleAt(R, b, pair, angle);
}

// The signed form of the miss that Evaluate squares, as least squares needs residuals that pass
// smoothly through zero. False when the rays are parallel or the meeting point falls on a camera.
bool RelativeOrientation::MissAngleAt(const double R[3][3], const double b[3], int pair,
                                      double* angle) const {
    const double* q1 = rays[std::size_t(pair)].data();
    Normal m;
    NormalOf(R, q1, q1 + 3, m);
    if (Parallel(m)) return false;
    double gap2 = 0.0, X[3];
    // The front test's answer is ignored on purpose here: a pair behind a camera still has a miss,
    // and dropping it would make the residual jump.
    MeetAt(R, q1, m, b, &gap2, X);
    const double d2[3] = {X[0] - b[0], X[1] - b[1], X[2] - b[2]};
    const double range = std::sqrt(std::min(Dot(X, X), Dot(d2, d2)));
    if (!(range > 0.0)) return false;
    *angle = Dot(b, m.n) / std::sqrt(m.nn) / range;
    return true;
}

namespace {

// Levenberg-Marquardt on five parameters: `misses` gives the residuals at a
// point, `lower` answers whether a point lowers the cost (and takes it as
// the new one). Stops when no damping gives a lower cost, or the cost falls
// by less than a relative 1e-10 (`lower` tells that through `small`).
template <class Misses, class Lower>
void Descend(double p[5], Misses misses, Lower lower) {
    // Every round first calls `misses` with p itself and then with shifted copies. The robust pass
    // in Polish relies on this, as it tells the two apart by the pointer.
    constexpr int kIterations = 50;
    double lambda = 1e-3;
    std::vector<double> r, rp, rm, J;
    for (int it = 0; it < kIterations; ++it) {
        // Central differences: 5 parameters over at most a few hundred pairs.
        misses(p, r);
        const std::size_t m = r.size();
        if (m == 0) return;
        J.assign(5 * m, 0.0);
        for (int j = 0; j < 5; ++j) {
            // The step grows with parameters larger than 1 and never falls below 1e-7, so a
            // parameter at zero still gets a usable difference.
            const double h = 1e-7 * std::max(1.0, std::fabs(p[j]));
            double q[5];
            std::copy(p, p + 5, q);
            q[j] = p[j] + h;
            misses(q, rp);
            q[j] = p[j] - h;
            misses(q, rm);
            for (std::size_t i = 0; i < m; ++i)
                J[i * 5 + std::size_t(j)] = (rp[i] - rm[i]) / (2 * h);
        }
        double A[25] = {}, g[5] = {};
        // The normal equations: A is J^T J and g is J^T r.
        dense_block::AddAtB(A, J.data(), J.data(), 5, 5, int(m), 1.0);
        dense_block::AddAtB(g, J.data(), r.data(), 5, 1, int(m), 1.0);
        bool stepped = false;
        // The damping carries over between rounds: each refused step raises it tenfold and an
        // accepted one lowers it tenfold, down to 1e-12.
        for (; lambda < 1e10; lambda *= 10.0) {
            double D[25], inverse[25];
            std::copy(A, A + 25, D);
            // Index 6 * j is the diagonal of a 5 x 5 matrix. The damping is relative to each
            // diagonal entry, with a tiny floor for a parameter that has no influence.
            for (int j = 0; j < 5; ++j) D[6 * j] += lambda * std::max(A[6 * j], 1e-300);
            if (!dense_block::InvertPositive(D, 5, inverse)) continue;
            double q[5];
            for (int j = 0; j < 5; ++j) {
                q[j] = p[j];
                for (int k = 0; k < 5; ++k) q[j] -= inverse[5 * j + k] * g[k];
            }
            bool small = false;
            if (lower(q, small)) {
                std::copy(q, q + 5, p);
                lambda = std::max(lambda * 0.1, 1e-12);
                // A step with a negligible gain is still taken, but it ends the descent.
                stepped = !small;
                break;
            }
        }
        if (!stepped) return;
    }
}

}  // namespace

// Lowers the RMS angle of x in place and returns the value reached. It descends twice, from x
// directly and by way of a robust fit over all pairs, and keeps the better end. If the start does
// not evaluate with its base as given, x is only evaluated.
double RelativeOrientation::Polish(double x[6]) {
    double start[6];
    std::copy(x, x + 6, start);
    if (Evaluate(start).sign != 1) return Evaluate(x).rmsAngle;
    // Picks the held component for the whole polish; every later conversion through `six` relies
    // on it staying the same.
    ToFiveParameters(start, true);
    auto six = [this](const double q[5], double out[6]) {
        for (int j = 0; j < 5; ++j) out[j] = q[j];
        out[5] = 0.0;
        ToSixParameters(out);
    };
    auto missesOf = [&](const std::vector<int>& pairs, const double q[5], std::vector<double>& r) {
        double y[6];
        six(q, y);
        double R[3][3];
        BundleEngine::Rotation(y[0], y[1], y[2], R, nullptr);
        // The length stays the same for the same pairs, with 0 for a pair that has no angle, so
        // that the shifted residuals in Descend line up row by row.
        r.resize(pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (!MissAngleAt(R, y + 3, pairs[i], &r[i])) r[i] = 0.0;
    };
    // The misses of the closest pairs, chosen again at every point taken.
    auto trimmed = [&](double p[5]) {
        double y[6];
        six(p, y);
        std::vector<int> pairs;
        // Works on the copy y, so p keeps its base. The pair list is then fixed until a step is
        // accepted.
        Evaluation e = Evaluate(y, &pairs);
        Descend(
            p, [&](const double q[5], std::vector<double>& r) { missesOf(pairs, q, r); },
            [&](const double q[5], bool& small) {
                double z[6];
                six(q, z);
                std::vector<int> next;
                const Evaluation f = Evaluate(z, &next);
                // A point whose base would have to be turned is refused, because the turn would
                // happen in z and not reach q.
                if (f.sign != 1 || !(f.rmsAngle < e.rmsAngle)) return false;
                small = e.rmsAngle - f.rmsAngle <= 1e-10 * e.rmsAngle;
                e = f;
                // The next round's residuals come from the pairs that are closest at the new
                // point.
                pairs.swap(next);
                return true;
            });
        return e.rmsAngle;
    };
    // From where the equations left it ...
    double p[5] = {start[0], start[1], start[2], start[3], start[4]};
    const double rms = trimmed(p);
    // ... and from the minimum of a robust cost over every pair (Cauchy,
    // at five times that RMS): the pairs that the start leaves out
    // decide less of where the closest ones end.
    double robust[5] = {start[0], start[1], start[2], start[3], start[4]};
    std::vector<int> all(std::size_t(marks1.count()));
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    const double c2 = 25.0 * rms * rms;
    // An RMS of zero leaves nothing to improve and would make the cost divide by zero.
    if (c2 > 0.0) {
        auto cost = [&](const double q[5]) {
            std::vector<double> r;
            missesOf(all, q, r);
            double sum = 0.0;
            // Grows only with the logarithm of a large miss, so a few wrong pairs cannot dominate
            // the sum.
            for (double v : r) sum += std::log1p(v * v / c2);
            return sum;
        };
        double current = cost(robust);
        std::vector<double> weights;
        Descend(
            robust,
            [&](const double q[5], std::vector<double>& r) {
                // weighed at the point the step starts from
                if (q == robust) {
                    // A comparison of addresses, not values: it is true only for the call at
                    // Descend's current point, so the shifted calls reuse the same weights. A miss
                    // of five times the RMS has w * w / c2 = 1 and gets the weight sqrt(0.5),
                    // about 0.71.
                    missesOf(all, q, weights);
                    for (double& w : weights) w = std::sqrt(1.0 / (1.0 + w * w / c2));
                }
                missesOf(all, q, r);
                for (std::size_t i = 0; i < r.size(); ++i) r[i] *= weights[i];
            },
            [&](const double q[5], bool& small) {
                const double next = cost(q);
                if (!(next < current)) return false;
                small = current - next <= 1e-10 * current;
                current = next;
                return true;
            });
        // The robust end is itself trimmed before the comparison, so both candidates are judged by
        // the same RMS; it replaces p only when strictly lower.
        if (trimmed(robust) < rms) std::copy(robust, robust + 5, p);
    }
    six(p, x);
    return Evaluate(x).rmsAngle;
}

// The acceptance limit for the RMS angle, as a number of pixels turned into an angle. A format 36
// mm wide with 3600 pixels behind a 50 mm lens gives 0.01 / 50 = 0.0002 per pixel; the mean over
// the usable cameras is taken.
double RelativeOrientation::MaxRmsAngle() const {
    // The angle of a pixel at each camera: its pixel over its focal length.
    double sum = 0.0;
    int n = 0;
    for (CameraStation* cs : {cs1, cs2}) {
        Photograph* photo = cs->GetPhotograph();
        Camera* camera = photo ? photo->GetCamera() : nullptr;
        if (!camera) continue;
        int w = 0, h = 0;
        photo->GetImageSize(w, h);
        RandomVariable f;
        camera->GetFocalLength(f, 1);
        Point2DRandom format;
        camera->GetFormatSize(format, 1);
        const double pixel = w > 0 ? format.x().Value() / w : 0.0;
        // A camera without a positive pixel size or focal length is left out of the mean.
        if (!(pixel > 0.0) || !(f.Value() > 0.0)) continue;
        sum += pixel / f.Value();
        ++n;
    }
    // Without an image size: 0.01 mm pixels behind a 50 mm lens.
    const double perPixel = n > 0 ? sum / n : 0.01 / 50.0;
    return kMaxRmsPixels * perPixel;
}

// Inserts in rising order of RMS, with equal values behind the earlier ones. `at` counts from 0
// and the matrix rows from 1. With 0.001 and 0.003 stored, a new 0.002 gets at = 1: row 2 moves to
// row 3 and the new one takes row 2.
void RelativeOrientation::RecordSolution(const double x[6], double rms) {
    int at = 0;
    while (at < numSolutions && (*solutions)(at + 1, 7) <= rms) ++at;
    if (at >= kStarts) return;
    const int last = std::min(numSolutions, kStarts - 1);
    // Runs from the bottom up so that no row is overwritten before it is copied. When the table is
    // full, the worst row drops out.
    for (int row = last; row > at; --row)
        for (int j = 1; j <= 7; ++j) (*solutions)(row + 1, j) = (*solutions)(row, j);
    for (int j = 0; j < 6; ++j) (*solutions)(at + 1, j + 1) = x[j];
    (*solutions)(at + 1, 7) = rms;
    numSolutions = std::min(numSolutions + 1, kStarts);
}

// i counts from 0 in order of rank, so 0 is the best solution.
void RelativeOrientation::GetSolution(int i, double row[7]) const {
    VANTREL_ASSERT(solutions && i >= 0 && i < numSolutions);
    for (int j = 0; j < 7; ++j) row[j] = (*solutions)(i + 1, j + 1);
}

int RelativeOrientation::ApplyBest() {
    if (numSolutions < 1) return 0;
    double x[7];
    GetSolution(0, x);
    Apply(x);
    return 1;
}

// Places the second station relative to the first, which is only read. The distance between them
// is the length of the base in x, which the marks do not determine.
void RelativeOrientation::Apply(const double x[6]) {
    double R[3][3];
    BundleEngine::Rotation(x[0], x[1], x[2], R, nullptr);
    const MatrixDouble R1 = cs1->GetRotationMatrix();
    MatrixDouble R2(3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            double s = 0.0;
            // R2 = R * R1: the relative rotation is applied after the first camera's own.
            for (int k = 1; k <= 3; ++k) s += R[i - 1][k - 1] * R1(k, j);
            R2(i, j) = s;
        }
    double w[3];
    // The base is given along the first camera's axes, the rows of R1, so multiplying by the
    // transpose brings it into the project's frame.
    for (int j = 1; j <= 3; ++j) w[j - 1] = x[3] * R1(1, j) + x[4] * R1(2, j) + x[5] * R1(3, j);
    Point3DRandom position = cs1->GetPosition();
    position += Point3DRandom(RandomVariable(w[0]), RandomVariable(w[1]), RandomVariable(w[2]));
    cs2->SetRotationMatrix(R2);
    cs2->SetPosition(position, 0);
}
