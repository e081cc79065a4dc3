#include "processing/bundle_engine.h"

#include "processing/dense_block.h"
#include "processing/work_pool.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/math_exception.h"
#include "services/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>

namespace {

// String numbers of the progress tasks.

constexpr int kDatumUnknowns = 7;
// The least marks a part of a loop is given: fewer are not worth waking a
// thread for.
constexpr std::size_t kMarksPerPart = 2000;

// The pieces a loop on `threads` threads is cut into, taken as threads come
// free: a thread the machine holds back then delays only its piece.
int Chunks(int threads) {
    return threads > 1 ? 4 * threads : 1;
}

}  // namespace

void BundleData::ScalePositions(double factor) {
    const double f2 = factor * factor;
    auto scale = [&](BundleQuantity& q) {
        q.value *= factor;
        q.apriori *= factor;
        q.variance *= f2;
        q.posterior *= f2;
    };
    for (BundlePoint& p : points)
        for (BundleQuantity& q : p.value) scale(q);
    for (BundleStation& s : stations)
        for (int j = kBundleX; j <= kBundleZ; ++j) scale(s.value[j]);
}

bool BundleWorkingScale(double size, double* scale) {
    if (!(size > 0.0) || !std::isfinite(size)) return false;
    double s = 1.0;
    if (size < 1.0)
        s = 10.0 / size;
    else if (size > 500.0)
        s = 100.0 / size;
    if (std::fabs(1.0 - s) < 1e-10) s = 1.0;
    *scale = s;
    return true;
}

// The blocks one point contributes, reused from point to point: the arrays
// only grow, and `used` of each counts the values of the present point.
struct BundleEngine::PointBlocks {
    int count = 0;            // touched blocks
    std::vector<int> block;   // block index of each touched block
    std::vector<int> rows;    // its number of unknowns
    std::vector<double> n1p;  // N1p_a: rows x 3 of each, concatenated
    std::vector<int> n1pStart;
    std::vector<double> n1pT;  // N1p_a^T: 3 x rows of each, at the same starts
    std::vector<double> n11;   // N11_a of the station blocks: pp x pp each
    std::vector<double> n11c;  // N11c_a of the station blocks: pp x C each
    std::vector<double> b1;    // b1_a: rows of each, concatenated
    std::vector<int> b1Start;
    std::size_t n1pUsed = 0, n11Used = 0, n11cUsed = 0, b1Used = 0;
    double ncc[100] = {};  // Ncc: C x C
    double T[9] = {};      // (Npp + Pp)^-1
    double u[3] = {};      // bp + Pp (P - P0)

    void Clear() {
        count = 0;
        block.clear();
        rows.clear();
        n1pStart.clear();
        b1Start.clear();
        n1pUsed = n11Used = n11cUsed = b1Used = 0;
    }
    // The next n values of v, zero; their offset.
    static std::size_t Take(std::vector<double>& v, std::size_t& used, std::size_t n) {
        const std::size_t at = used;
        used += n;
        if (v.size() < used) v.resize(std::max(used, 2 * v.size()));
        std::fill(v.begin() + std::ptrdiff_t(at), v.begin() + std::ptrdiff_t(used), 0.0);
        return at;
    }
    // Appends a block and answers its index among the touched ones.
    int Append(int b, int r) {
        block.push_back(b);
        rows.push_back(r);
        n1pStart.push_back(int(Take(n1p, n1pUsed, std::size_t(r) * 3)));
        b1Start.push_back(int(Take(b1, b1Used, std::size_t(r))));
        return count++;
    }
};

namespace {

// Two doubles, carried out as one SSE2 operation.
using Pair = double __attribute__((vector_size(16)));

Pair LoadPair(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void StorePair(double* p, const Pair& v) {
    std::memcpy(p, &v, sizeof v);
}

}  // namespace

// The scratch of one part of a loop shared out among threads.
struct BundleEngine::Part {
    PointBlocks pb;
    std::vector<double> y, zy, block;
};

BundleEngine::~BundleEngine() = default;

void BundleEngine::SetThreads(int threads) {
    threads_ = std::max(threads, 0);
    pool_.reset();
}

void BundleEngine::UsePool(WorkPool* pool) {
    sharedPool_ = pool;
}

int BundleEngine::PartsFor(std::size_t work) const {
    int parts = threads_;
    if (parts == 0) {
        parts = int(
            std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(WorkPool::kMostThreads)));
        parts = int(std::min<std::size_t>(std::size_t(parts),
                                          std::max<std::size_t>(work / kMarksPerPart, 1)));
    }
    if (parts > 1 && !Pool()) pool_ = std::make_unique<WorkPool>(threads_);
    if (Pool()) parts = std::min(parts, Pool()->Threads());
    while (parts_.size() < std::size_t(parts)) parts_.push_back(std::make_unique<Part>());
    return parts;
}

WorkPool* BundleEngine::MatrixPool() const {
    int good = 0;
    return PartsFor(GoodMarks(&good)) > 1 ? Pool() : nullptr;
}

void BundleEngine::RunParts(int parts, const std::function<void(int)>& part) const {
    stopParts_ = false;
    auto guarded = [&](int k) {
        try {
            part(k);
        } catch (...) {
            stopParts_ = true;
            throw;
        }
    };
    if (parts > 1 && Pool())
        Pool()->Run(parts, guarded);
    else
        for (int k = 0; k < parts; ++k) guarded(k);
}

void BundleEngine::FormRotations() const {
    rotations_.resize(data_.stations.size());
    for (std::size_t s = 0; s < data_.stations.size(); ++s) {
        const BundleStation& st = data_.stations[s];
        Rotation(st.value[kBundleOmega].value, st.value[kBundlePhi].value,
                 st.value[kBundleKappa].value, rotations_[s].m, rotations_[s].d);
    }
}

BundleEngine::BundleEngine(BundleData& data) : data_(data) {
    VANTREL_ASSERT(!(data.selfCalibration && data.cameraCalibration));
    pp_ = data.selfCalibration ? 15 : 6;
    cc_ = data.cameraCalibration ? kBundleCameraValues : 0;
    dd_ = data.freeNetwork ? kDatumUnknowns : 0;
    n_ = int(data.stations.size()) * pp_ + cc_ + dd_;
    if (data.selfCalibration) {
        // Each station adjusts a camera of its own: a camera shared here (one
        // the pass could not split) cannot be solved.
        std::vector<char> seen(data.cameras.size(), 0);
        for (const BundleStation& s : data.stations) {
            VANTREL_ASSERT(s.camera >= 0 && std::size_t(s.camera) < data.cameras.size());
            if (seen[s.camera]) throw MathException(MathException::kNumeric);
            seen[s.camera] = 1;
        }
    }
    pointMarks_.assign(data.points.size(), {});
    for (std::size_t i = 0; i < data.marks.size(); ++i) {
        const BundleMark& m = data.marks[i];
        VANTREL_ASSERT(m.point >= 0 && std::size_t(m.point) < data.points.size());
        VANTREL_ASSERT(m.station >= 0 && std::size_t(m.station) < data.stations.size());
        pointMarks_[m.point].push_back(int(i));
    }
    for (std::vector<int>& list : pointMarks_)
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            return data.marks[a].station < data.marks[b].station;
        });
    b_.assign(n_, 0.0);
    delta_.assign(n_, 0.0);
}

int BundleEngine::CameraOf(const BundleStation& st) const {
    return data_.cameraCalibration ? data_.calibCamera : st.camera;
}

void BundleEngine::PhotoCoordinates(const BundleMark& mark, const BundleCamera& cam, double* x,
                                    double* y) const {
    const double xp = cam.value[kBundlePrincipalX].value;
    const double yp = cam.value[kBundlePrincipalY].value;
    if (mark.fiducial) {
        *x = cam.value[kBundleAspect].value * mark.a - xp;
        *y = yp - mark.b;
    } else {
        *x = mark.a * cam.value[kBundleFormatWidth].value - xp;
        *y = yp - mark.b * cam.value[kBundleFormatHeight].value;
    }
}

void BundleEngine::Rotation(double om, double ph, double ka, double m[3][3], double d[3][3]) {
    const double so = std::sin(om), co = std::cos(om);
    const double sp = std::sin(ph), cp = std::cos(ph);
    const double sk = std::sin(ka), ck = std::cos(ka);
    m[0][0] = cp * ck;
    m[0][1] = co * sk + so * sp * ck;
    m[0][2] = so * sk - co * sp * ck;
    m[1][0] = -cp * sk;
    m[1][1] = co * ck - so * sp * sk;
    m[1][2] = so * ck + co * sp * sk;
    m[2][0] = sp;
    m[2][1] = -so * cp;
    m[2][2] = co * cp;
    if (!d) return;
    d[0][0] = -sp * ck;
    d[0][1] = so * cp * ck;
    d[0][2] = -co * cp * ck;
    d[1][0] = sp * sk;
    d[1][1] = -so * cp * sk;
    d[1][2] = co * cp * sk;
    d[2][0] = cp;
    d[2][1] = so * sp;
    d[2][2] = -co * sp;
}

// What the misclosures of a mark and their derivatives share.
struct BundleEngine::Terms {
    double m[3][3], d[3][3];
    double dX, dY, dZ, u, v, w;
    double x, y, f, k1, k2, p1, p2, r2, R;
    double F[2];
};

bool BundleEngine::Evaluate(const BundleMark& mark, Terms& t, bool derivative,
                            const StationRotation* rotations) const {
    const BundleStation& st = data_.stations[mark.station];
    const BundleCamera& cam = data_.cameras[CameraOf(st)];
    const BundlePoint& pt = data_.points[mark.point];
    if (rotations) {
        const StationRotation& r = rotations[mark.station];
        std::memcpy(t.m, r.m, sizeof t.m);
        if (derivative) std::memcpy(t.d, r.d, sizeof t.d);
    } else {
        Rotation(st.value[kBundleOmega].value, st.value[kBundlePhi].value,
                 st.value[kBundleKappa].value, t.m, derivative ? t.d : nullptr);
    }
    t.dX = pt.value[0].value - st.value[kBundleX].value;
    t.dY = pt.value[1].value - st.value[kBundleY].value;
    t.dZ = pt.value[2].value - st.value[kBundleZ].value;
    t.u = t.m[0][0] * t.dX + t.m[0][1] * t.dY + t.m[0][2] * t.dZ;
    t.v = t.m[1][0] * t.dX + t.m[1][1] * t.dY + t.m[1][2] * t.dZ;
    t.w = t.m[2][0] * t.dX + t.m[2][1] * t.dY + t.m[2][2] * t.dZ;
    if (t.w == 0.0 || !std::isfinite(t.w)) return false;
    Lens(mark, cam, t);
    t.F[0] += t.f * t.u / t.w;
    t.F[1] += t.f * t.v / t.w;
    return true;
}

void BundleEngine::Lens(const BundleMark& mark, const BundleCamera& cam, Terms& t) const {
    PhotoCoordinates(mark, cam, &t.x, &t.y);
    t.f = cam.value[kBundleFocal].value;
    t.k1 = cam.value[kBundleK1].value;
    t.k2 = cam.value[kBundleK2].value;
    t.p1 = cam.value[kBundleP1].value;
    t.p2 = cam.value[kBundleP2].value;
    const double x = t.x, y = t.y;
    t.r2 = x * x + y * y;
    t.R = t.k1 * t.r2 + t.k2 * t.r2 * t.r2;
    t.F[0] = x + x * t.R + t.p1 * (t.r2 + 2 * x * x) + 2 * t.p2 * x * y;
    t.F[1] = y + y * t.R + t.p2 * (t.r2 + 2 * y * y) + 2 * t.p1 * x * y;
}

bool BundleEngine::MarkMisclosure(const BundleMark& mark, double F[2]) const {
    Terms t;
    if (!Evaluate(mark, t, false)) return false;
    F[0] = t.F[0];
    F[1] = t.F[1];
    return true;
}

bool BundleEngine::CorrectedCoordinates(const BundleMark& mark, double* x, double* y) const {
    if (mark.station < 0 || std::size_t(mark.station) >= data_.stations.size()) return false;
    Terms t;
    Lens(mark, data_.cameras[CameraOf(data_.stations[std::size_t(mark.station)])], t);
    *x = t.F[0];
    *y = t.F[1];
    return std::isfinite(*x) && std::isfinite(*y);
}

bool BundleEngine::ObservationDerivatives(const BundleMark& mark, Equations& eq) const {
    return Derivatives(mark, eq, nullptr);
}

bool BundleEngine::Derivatives(const BundleMark& mark, Equations& eq,
                               const StationRotation* rotations) const {
    Terms t;
    if (!Evaluate(mark, t, true, rotations)) return false;
    const BundleStation& st = data_.stations[mark.station];
    const BundleCamera& cam = data_.cameras[CameraOf(st)];
    const BundlePoint& pt = data_.points[mark.point];
    const double(&m)[3][3] = t.m;
    const double(&d)[3][3] = t.d;
    const double dX = t.dX, dY = t.dY, dZ = t.dZ, u = t.u, v = t.v, w = t.w;
    const double x = t.x, y = t.y, f = t.f, k1 = t.k1, k2 = t.k2, p1 = t.p1, p2 = t.p2;
    const double r2 = t.r2, r4 = r2 * r2, R = t.R;
    eq.F[0] = t.F[0];
    eq.F[1] = t.F[1];
    const double Rd = k1 + 2 * k2 * r2;
    eq.W[0] = 1.0 / std::max(mark.varX, BundleQuantity::kSmallestVariance);
    eq.W[1] = 1.0 / std::max(mark.varY, BundleQuantity::kSmallestVariance);

    const double q = f / (w * w);
    const double a1 = d[0][0] * dX + d[0][1] * dY + d[0][2] * dZ;
    const double a2 = d[1][0] * dX + d[1][1] * dY + d[1][2] * dZ;
    const double a3 = d[2][0] * dX + d[2][1] * dY + d[2][2] * dZ;
    double s[2][6];
    s[0][0] = q * (w * (m[0][1] * dZ - m[0][2] * dY) + u * (m[2][2] * dY - m[2][1] * dZ));
    s[1][0] = q * (w * (m[1][1] * dZ - m[1][2] * dY) + v * (m[2][2] * dY - m[2][1] * dZ));
    s[0][1] = q * (w * a1 - u * a3);
    s[1][1] = q * (w * a2 - v * a3);
    s[0][2] = f * v / w;
    s[1][2] = -f * u / w;
    for (int c = 0; c < 3; ++c) {
        s[0][3 + c] = -q * (w * m[0][c] - u * m[2][c]);
        s[1][3 + c] = -q * (w * m[1][c] - v * m[2][c]);
    }
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < pp_; ++c) eq.Bs[r][c] = 0.0;
        for (int c = 0; c < 6; ++c) eq.Bs[r][c] = st.value[c].Held() ? 0.0 : s[r][c];
        for (int c = 0; c < 3; ++c) eq.Bp[r][c] = pt.value[c].Held() ? 0.0 : -s[r][3 + c];
    }
    if (!data_.selfCalibration && !data_.cameraCalibration) return true;

    // Camera columns: the lens terms, chained through the photo coordinates
    // (which move with the principal point, the format and the aspect).
    const double gx = 1 + R + 2 * Rd * x * x + 6 * p1 * x + 2 * p2 * y;
    const double gy = 1 + R + 2 * Rd * y * y + 6 * p2 * y + 2 * p1 * x;
    const double h = 2 * (Rd * x * y + p2 * x + p1 * y);
    // d(x, y) / d(width, height, aspect)
    const double dxw = mark.fiducial ? 0.0 : mark.a;
    const double dyh = mark.fiducial ? 0.0 : -mark.b;
    const double dxa = mark.fiducial ? mark.a : 0.0;
    double c[2][kBundleCameraValues];
    c[0][kBundleFocal] = u / w;
    c[1][kBundleFocal] = v / w;
    c[0][kBundlePrincipalX] = -gx;
    c[1][kBundlePrincipalX] = -h;
    c[0][kBundlePrincipalY] = h;
    c[1][kBundlePrincipalY] = gy;
    c[0][kBundleFormatWidth] = gx * dxw;
    c[1][kBundleFormatWidth] = h * dxw;
    c[0][kBundleFormatHeight] = h * dyh;
    c[1][kBundleFormatHeight] = gy * dyh;
    c[0][kBundleK1] = x * r2;
    c[1][kBundleK1] = y * r2;
    c[0][kBundleK2] = x * r4;
    c[1][kBundleK2] = y * r4;
    c[0][kBundleP1] = r2 + 2 * x * x;
    c[1][kBundleP1] = 2 * x * y;
    c[0][kBundleP2] = 2 * x * y;
    c[1][kBundleP2] = r2 + 2 * y * y;
    c[0][kBundleAspect] = gx * dxa;
    c[1][kBundleAspect] = h * dxa;
    if (data_.selfCalibration) {
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < 9; ++j) eq.Bs[r][6 + j] = cam.value[j].Held() ? 0.0 : c[r][j];
    } else {
        for (int r = 0; r < 2; ++r)
            for (int j = 0; j < kBundleCameraValues; ++j)
                eq.Bc[r][j] = cam.value[j].Held() ? 0.0 : c[r][j];
    }
    return true;
}

double BundleEngine::PointCost(int p, double limit2, int& within) const {
    double cost = 0.0;
    within = 0;
    for (int mi : pointMarks_[p]) {
        const BundleMark& mk = data_.marks[mi];
        Terms t;
        double e2 = limit2;
        // The camera looks along -w.
        if (Evaluate(mk, t, false) && t.w < 0.0) {
            e2 = t.F[0] * t.F[0] / std::max(mk.varX, BundleQuantity::kSmallestVariance) +
                 t.F[1] * t.F[1] / std::max(mk.varY, BundleQuantity::kSmallestVariance);
            if (e2 < limit2)
                ++within;
            else
                e2 = limit2;
        }
        cost += e2;
    }
    return cost;
}

bool BundleEngine::IntersectPoint(int p, const std::vector<std::array<double, 3>>& candidates,
                                  double limit) {
    constexpr int kSteps = 10;
    BundlePoint& pt = data_.points[std::size_t(p)];
    for (const BundleQuantity& q : pt.value)
        if (q.Held()) return false;
    const double limit2 = limit * limit;
    const std::array<double, 3> given = {pt.value[0].value, pt.value[1].value, pt.value[2].value};
    auto place = [&pt](const std::array<double, 3>& x) {
        for (int j = 0; j < 3; ++j) pt.value[j].value = x[std::size_t(j)];
    };
    std::array<double, 3> best = given;
    int within = 0;
    double bestCost = PointCost(p, limit2, within);
    int bestWithin = within;
    for (const std::array<double, 3>& c : candidates) {
        place(c);
        const double cost = PointCost(p, limit2, within);
        if (cost < bestCost) {
            bestCost = cost;
            best = c;
            bestWithin = within;
        }
    }
    place(best);
    if (bestWithin < 2) {
        place(given);
        return false;
    }
    Equations eq;
    for (int step = 0; step < kSteps; ++step) {
        double npp[9] = {}, bp[3] = {};
        for (int mi : pointMarks_[p]) {
            if (!ObservationDerivatives(data_.marks[mi], eq)) continue;
            const double e2 = eq.W[0] * eq.F[0] * eq.F[0] + eq.W[1] * eq.F[1] * eq.F[1];
            if (!(e2 < limit2)) continue;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    npp[i * 3 + j] +=
                        eq.Bp[0][i] * eq.W[0] * eq.Bp[0][j] + eq.Bp[1][i] * eq.W[1] * eq.Bp[1][j];
                bp[i] += eq.Bp[0][i] * eq.W[0] * eq.F[0] + eq.Bp[1][i] * eq.W[1] * eq.F[1];
            }
        }
        double T[9];
        if (!dense_block::InvertGeneral(npp, 3, T)) break;
        double delta[3];
        for (int i = 0; i < 3; ++i)
            delta[i] = T[i * 3] * bp[0] + T[i * 3 + 1] * bp[1] + T[i * 3 + 2] * bp[2];
        // Halved until it does not raise the cost; ends when no step lowers
        // it noticeably.
        bool taken = false;
        for (double share = 1.0; share > 1e-3; share *= 0.5) {
            std::array<double, 3> trial;
            for (int j = 0; j < 3; ++j)
                trial[std::size_t(j)] = best[std::size_t(j)] - share * delta[j];
            place(trial);
            const double cost = PointCost(p, limit2, within);
            if (cost <= bestCost) {
                taken = bestCost - cost > 1e-10 * bestCost;
                best = trial;
                bestCost = cost;
                break;
            }
        }
        place(best);
        if (!taken) break;
    }
    return true;
}

void BundleEngine::DatumRows(const BundlePoint& point, double rows[7][3]) const {
    // About the points' centre and over their spread: the same conditions,
    // but rows that do not all follow the translations when the points lie
    // far from the origin (the datum block would be taken for singular).
    const double X = (point.value[0].value - datumCentre_[0]) / datumSpread_;
    const double Y = (point.value[1].value - datumCentre_[1]) / datumSpread_;
    const double Z = (point.value[2].value - datumCentre_[2]) / datumSpread_;
    const double g[7][3] = {{1, 0, 0},  {0, 1, 0},  {0, 0, 1}, {0, -Z, Y},
                            {Z, 0, -X}, {-Y, X, 0}, {X, Y, Z}};
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 3; ++j) rows[i][j] = g[i][j];
}

void BundleEngine::SetDatumFrame() {
    double c[3] = {0, 0, 0};
    int n = 0;
    for (const BundlePoint& p : data_.points) {
        if (!p.good) continue;
        for (int j = 0; j < 3; ++j) c[j] += p.value[j].value;
        ++n;
    }
    datumCentre_ = {0, 0, 0};
    datumSpread_ = 1.0;
    if (n == 0) return;
    for (double& v : c) v /= n;
    double sum = 0.0;
    for (const BundlePoint& p : data_.points) {
        if (!p.good) continue;
        for (int j = 0; j < 3; ++j) sum += (p.value[j].value - c[j]) * (p.value[j].value - c[j]);
    }
    const double spread = std::sqrt(sum / n);
    if (!std::isfinite(spread) || !(spread > 0.0)) return;
    datumCentre_ = {c[0], c[1], c[2]};
    datumSpread_ = spread;
}

void BundleEngine::DealColumns(int parts) {
    const int nb = nMatrix_.Blocks();
    const int ns = int(data_.stations.size());
    std::vector<double> work(std::size_t(nb), 0.0);
    std::vector<int> blocks;
    for (std::size_t p = 0; p < data_.points.size(); ++p) {
        if (!data_.points[p].good) continue;
        blocks.clear();
        for (int mi : pointMarks_[p]) blocks.push_back(data_.marks[std::size_t(mi)].station);
        if (cc_) blocks.push_back(ns);
        if (dd_) blocks.push_back(ns + (cc_ ? 1 : 0));
        for (std::size_t i = 0; i < blocks.size(); ++i)
            for (std::size_t j = 0; j <= i; ++j) {
                const int column =
                    std::min(nMatrix_.Position(blocks[i]), nMatrix_.Position(blocks[j]));
                work[std::size_t(column)] +=
                    double(nMatrix_.BlockSize(blocks[i]) * nMatrix_.BlockSize(blocks[j]));
            }
    }
    std::vector<int> columns(static_cast<std::size_t>(nb));
    for (int c = 0; c < nb; ++c) columns[std::size_t(c)] = c;
    std::stable_sort(columns.begin(), columns.end(),
                     [&](int a, int b) { return work[std::size_t(a)] > work[std::size_t(b)]; });
    std::vector<double> load(std::size_t(parts), 0.0);
    owner_.assign(std::size_t(nb), 0);
    for (int c : columns) {
        const std::size_t k =
            std::size_t(std::min_element(load.begin(), load.end()) - load.begin());
        owner_[std::size_t(c)] = int(k);
        load[k] += work[std::size_t(c)];
    }
    ownerParts_ = parts;
}

void BundleEngine::SetUpStructure() {
    const int ns = int(data_.stations.size());
    std::vector<int> sizes(ns, pp_);
    const int camBlock = ns;
    const int datumBlock = ns + (cc_ ? 1 : 0);
    if (cc_) sizes.push_back(cc_);
    if (dd_) sizes.push_back(dd_);
    nMatrix_.Reset(sizes, (cc_ ? 1 : 0) + (dd_ ? 1 : 0));
    for (std::size_t p = 0; p < data_.points.size(); ++p) {
        const std::vector<int>& list = pointMarks_[p];
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                nMatrix_.Couple(data_.marks[list[i]].station, data_.marks[list[j]].station);
    }
    for (int s = 0; s < ns; ++s) {
        if (cc_) nMatrix_.Couple(s, camBlock);
        if (dd_) nMatrix_.Couple(s, datumBlock);
    }
    if (cc_ && dd_) nMatrix_.Couple(camBlock, datumBlock);
    nMatrix_.Finish();
    structureReady_ = true;
    ownerParts_ = 0;
}

bool BundleEngine::FormPoint(int p, PointBlocks& pb, const StationRotation* rotations) const {
    pb.Clear();
    const BundlePoint& pt = data_.points[p];
    const int ns = int(data_.stations.size());
    double npp[9] = {}, bp[3] = {};
    double ncp[30] = {}, bc[10] = {};
    if (cc_) std::fill(pb.ncc, pb.ncc + std::ptrdiff_t(cc_) * cc_, 0.0);
    Equations eq;
    int used = 0;
    for (int mi : pointMarks_[p]) {
        const BundleMark& mk = data_.marks[mi];
        if (!Derivatives(mk, eq, rotations)) continue;
        ++used;
        const int k = pb.Append(mk.station, pp_);
        const std::size_t n11At = PointBlocks::Take(pb.n11, pb.n11Used, std::size_t(pp_) * pp_);
        double* n11 = pb.n11.data() + n11At;
        double* n1p = pb.n1p.data() + pb.n1pStart[k];
        double* b1 = pb.b1.data() + pb.b1Start[k];
        double wbs[2][15], wbp[2][3], wbc[2][10];
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < pp_; ++c) wbs[r][c] = eq.W[r] * eq.Bs[r][c];
            for (int c = 0; c < 3; ++c) wbp[r][c] = eq.W[r] * eq.Bp[r][c];
            for (int c = 0; c < cc_; ++c) wbc[r][c] = eq.W[r] * eq.Bc[r][c];
        }
        for (int i = 0; i < pp_; ++i) {
            for (int j = 0; j < pp_; ++j)
                n11[i * pp_ + j] = eq.Bs[0][i] * wbs[0][j] + eq.Bs[1][i] * wbs[1][j];
            for (int j = 0; j < 3; ++j)
                n1p[i * 3 + j] = eq.Bs[0][i] * wbp[0][j] + eq.Bs[1][i] * wbp[1][j];
            b1[i] = wbs[0][i] * eq.F[0] + wbs[1][i] * eq.F[1];
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                npp[i * 3 + j] += eq.Bp[0][i] * wbp[0][j] + eq.Bp[1][i] * wbp[1][j];
            bp[i] += wbp[0][i] * eq.F[0] + wbp[1][i] * eq.F[1];
        }
        if (cc_) {
            const std::size_t n11cAt =
                PointBlocks::Take(pb.n11c, pb.n11cUsed, std::size_t(pp_) * cc_);
            double* n11c = pb.n11c.data() + n11cAt;
            for (int i = 0; i < pp_; ++i)
                for (int j = 0; j < cc_; ++j)
                    n11c[i * cc_ + j] = eq.Bs[0][i] * wbc[0][j] + eq.Bs[1][i] * wbc[1][j];
            for (int i = 0; i < cc_; ++i) {
                for (int j = 0; j < cc_; ++j)
                    pb.ncc[i * cc_ + j] += eq.Bc[0][i] * wbc[0][j] + eq.Bc[1][i] * wbc[1][j];
                for (int j = 0; j < 3; ++j)
                    ncp[i * 3 + j] += eq.Bc[0][i] * wbp[0][j] + eq.Bc[1][i] * wbp[1][j];
                bc[i] += wbc[0][i] * eq.F[0] + wbc[1][i] * eq.F[1];
            }
        }
    }
    if (used == 0) return false;
    if (cc_) {
        const int k = pb.Append(ns, cc_);
        std::copy(ncp, ncp + std::ptrdiff_t(cc_) * 3, pb.n1p.begin() + pb.n1pStart[k]);
        std::copy(bc, bc + cc_, pb.b1.begin() + pb.b1Start[k]);
    }
    if (dd_) {
        const int k = pb.Append(ns + (cc_ ? 1 : 0), dd_);
        double g[7][3];
        DatumRows(pt, g);
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 3; ++j) pb.n1p[pb.n1pStart[k] + i * 3 + j] = g[i][j];
    }
    // Npp + Pp, and u = bp - Pp lp
    for (int i = 0; i < 3; ++i) {
        const BundleQuantity& qi = pt.value[i];
        const double w = data_.freeNetwork ? 0.0 : qi.Weight();
        npp[i * 3 + i] += w;
        pb.u[i] = bp[i] - w * (qi.apriori - qi.value);
    }
    if (damping_ > 0)
        for (int i = 0; i < 3; ++i) npp[i * 3 + i] *= 1.0 + damping_;
    // A point its rays do not fix (nearly parallel rays, in a free network
    // where nothing else weighs it) takes no part in this iteration, as a
    // point without marks: it alone must not fail the pass.
    return data_.freeNetwork ? dense_block::InvertGeneral(npp, 3, pb.T)
                             : dense_block::InvertPositive(npp, 3, pb.T);
}

std::size_t BundleEngine::GoodMarks(int* goodPoints) const {
    std::size_t marks = 0;
    *goodPoints = 0;
    for (std::size_t p = 0; p < data_.points.size(); ++p)
        if (data_.points[p].good) {
            ++*goodPoints;
            marks += pointMarks_[p].size();
        }
    return marks;
}

void BundleEngine::SplitPoints(int parts) {
    // by the marks of the good points, the work of each
    const std::size_t np = data_.points.size();
    int goodPoints = 0;
    const std::size_t total = GoodMarks(&goodPoints);
    split_.assign(std::size_t(parts) + 1, np);
    split_[0] = 0;
    std::size_t seen = 0;
    int k = 1;
    for (std::size_t p = 0; p < np && k < parts; ++p) {
        if (data_.points[p].good) seen += pointMarks_[p].size();
        while (k < parts && seen * std::size_t(parts) >= total * std::size_t(k))
            split_[std::size_t(k++)] = p + 1;
    }
}

bool BundleEngine::EliminatePoint(std::size_t p, PointBlocks& pb) {
    touched_[p].clear();
    y_[p].clear();
    pb.count = 0;
    if (!data_.points[p].good || !FormPoint(int(p), pb, rotations_.data())) {
        pb.count = 0;
        return false;
    }
    // Y_a = N1p_a T
    std::vector<double>& y = y_[p];
    y.assign(pb.n1pUsed, 0.0);
    for (int a = 0; a < pb.count; ++a)
        dense_block::AddAB(y.data() + pb.n1pStart[a], pb.n1p.data() + pb.n1pStart[a], pb.T,
                           pb.rows[a], 3, 3, 1.0);
    double* tu = tu_.data() + 3 * p;
    for (int i = 0; i < 3; ++i)
        tu[i] = pb.T[3 * std::size_t(i)] * pb.u[0] + pb.T[3 * std::size_t(i) + 1] * pb.u[1] +
                pb.T[3 * std::size_t(i) + 2] * pb.u[2];
    touched_[p] = pb.block;
    if (pb.n1pT.size() < pb.n1pUsed) pb.n1pT.resize(pb.n1p.size());
    for (int a = 0; a < pb.count; ++a) {
        const double* n = pb.n1p.data() + pb.n1pStart[a];
        double* t = pb.n1pT.data() + pb.n1pStart[a];
        const int r = pb.rows[a];
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < 3; ++j) t[j * r + i] = n[3 * i + j];
    }
    // e_a = b1_a - N1p_a (T u), in place of b1_a
    for (int a = 0; a < pb.count; ++a) {
        double* b1 = pb.b1.data() + pb.b1Start[a];
        const double* n1pa = pb.n1p.data() + pb.n1pStart[a];
        for (int i = 0; i < pb.rows[a]; ++i)
            b1[i] =
                b1[i] - (n1pa[3 * std::size_t(i)] * tu[0] + n1pa[3 * std::size_t(i) + 1] * tu[1] +
                         n1pa[3 * std::size_t(i) + 2] * tu[2]);
    }
    return true;
}

void BundleEngine::AddPoint(std::size_t p, const PointBlocks& pb, int k, double* rhs) {
    const int ns = int(data_.stations.size());
    const double* y = y_[p].data();
    for (int a = 0; a < pb.count; ++a) {
        const int ra = pb.rows[a];
        const int pa = nMatrix_.Position(pb.block[a]);
        const double* ya = y + pb.n1pStart[a];
        // Each part forms the block columns it was dealt (the column of a
        // stored block is its smaller position): a column's blocks lie
        // together, so parts rarely share a cache line.
        if (owner_[std::size_t(pa)] == k) {
            double* be = rhs + nMatrix_.BlockStart(pb.block[a]);
            const double* e = pb.b1.data() + pb.b1Start[a];
            for (int i = 0; i < ra; ++i) be[i] += e[i];
        }
        for (int c = 0; c <= a; ++c) {
            if (owner_[std::size_t(std::min(pa, nMatrix_.Position(pb.block[c])))] != k) continue;
            const int rc = pb.rows[c];
            // D_ac = N11_ac - Y_a N1p_c^T, where N11_ac is the point's own
            // block: of a station with itself, of the camera with itself or
            // of the camera with a station (read transposed); zero between
            // two stations.
            const bool aStation = pb.block[a] < ns, cStation = pb.block[c] < ns;
            const double* own = nullptr;
            std::ptrdiff_t rowStep = 0, colStep = 0;
            if (a == c && aStation) {
                own = pb.n11.data() + std::size_t(a) * pp_ * pp_;
                rowStep = pp_;
                colStep = 1;
            } else if (cc_ && a == c && pb.block[a] == ns) {
                own = pb.ncc;
                rowStep = cc_;
                colStep = 1;
            } else if (cc_ && pb.block[a] == ns && cStation) {
                own = pb.n11c.data() + std::size_t(c) * pp_ * cc_;
                rowStep = 1;
                colStep = cc_;
            }
            // N1p_c^T by rows, so the inner loop runs along memory
            const double* t0 = pb.n1pT.data() + pb.n1pStart[c];
            const double* t1 = t0 + rc;
            const double* t2 = t1 + rc;
            bool transposed = false;
            double* d = nMatrix_.Stored(pb.block[a], pb.block[c], &transposed);
            // Element (i, j) of D_ac is added to the stored block at once,
            // two columns at a time: each element is formed by the same
            // operations in the same order as one by one, a sum on zero
            // where the point has no block of its own (which keeps the sign
            // of a zero as a plain sum would).
            for (std::ptrdiff_t i = 0; i < ra; ++i) {
                const double y0 = ya[3 * i], y1 = ya[3 * i + 1], y2 = ya[3 * i + 2];
                const double* oi = own ? own + i * rowStep : nullptr;
                std::ptrdiff_t j = 0;
                for (; j + 2 <= rc; j += 2) {
                    Pair sum = {0.0, 0.0};
                    sum += y0 * LoadPair(t0 + j);
                    sum += y1 * LoadPair(t1 + j);
                    sum += y2 * LoadPair(t2 + j);
                    const Pair o =
                        oi ? Pair{oi[j * colStep], oi[(j + 1) * colStep]} : Pair{0.0, 0.0};
                    const Pair v = o + -1.0 * sum;
                    if (!transposed) {
                        double* di = d + i * rc + j;
                        StorePair(di, LoadPair(di) + v);
                    } else {
                        d[j * ra + i] += v[0];
                        d[(j + 1) * ra + i] += v[1];
                    }
                }
                for (; j < rc; ++j) {
                    double sum = 0.0;
                    sum += y0 * t0[j];
                    sum += y1 * t1[j];
                    sum += y2 * t2[j];
                    const double v = (oi ? oi[j * colStep] : 0.0) + -1.0 * sum;
                    (transposed ? d[j * ra + i] : d[i * rc + j]) += v;
                }
            }
        }
    }
}

void BundleEngine::BuildReducedSystem() {
    if (!structureReady_) SetUpStructure();
    nMatrix_.Zero();
    std::fill(b_.begin(), b_.end(), 0.0);
    const std::size_t np = data_.points.size();
    tu_.assign(np * 3, 0.0);
    y_.resize(np);
    touched_.resize(np);
    int goodCount = 0;
    const std::size_t goodMarks = GoodMarks(&goodCount);
    if (dd_) SetDatumFrame();
    FormRotations();
    const int parts = PartsFor(goodMarks);
    Progress task(ids::kBuildEquationsTask, 0, goodCount);
    // In batches of points: first each point's blocks, the points shared
    // out; then their sums into the reduced system, each block column (and
    // its rows of the right side) by one group, in the order of the points.
    // Every element so receives the same sums in the same order as from a
    // single loop, whatever the number of threads.
    const int chunks = Chunks(parts);
    // One group per thread: each point's blocks are read by every group it
    // adds to, from the cache of the thread that formed them, so more
    // groups cost more than they balance (at most 32: a point marks its
    // groups in a word).
    const int groups = std::min(parts, 32);
    if (ownerParts_ != groups) DealColumns(groups);
    // A batch's blocks stay in memory until summed: bounded by its marks.
    // On one thread a batch is one point, whose blocks stay in the cache.
    constexpr std::size_t kBatchMarks = 16384;
    const std::size_t batchMarks = parts > 1 ? kBatchMarks : 0;
    // The right side's rows of neighbouring blocks share cache lines: each
    // group sums its rows in a copy of its own, copied back at the end.
    if (groups > 1) {
        groupRhs_.resize(std::size_t(groups));
        for (std::vector<double>& r : groupRhs_) r.assign(std::size_t(n_), 0.0);
    }
    int step = 0;
    for (std::size_t first = 0; first < np;) {
        std::size_t count = 0, marks = 0;
        while (first + count < np && (count == 0 || marks < batchMarks))
            marks += pointMarks_[first + count++].size();
        if (batch_.size() < count) batch_.resize(count);
        if (batchGroups_.size() < count) batchGroups_.resize(count);
        RunParts(chunks, [&](int k) {
            std::size_t begin = 0, end = 0;
            WorkPool::Share(count, chunks, k, &begin, &end);
            for (std::size_t i = begin; i < end && !stopParts_; ++i) {
                const PointBlocks& pb = batch_[i];
                std::uint32_t mask = 0;
                if (EliminatePoint(first + i, batch_[i]))
                    for (int a = 0; a < pb.count; ++a) {
                        const int pa = nMatrix_.Position(pb.block[a]);
                        for (int c = 0; c <= a; ++c)
                            mask |= std::uint32_t(1) << owner_[std::size_t(
                                        std::min(pa, nMatrix_.Position(pb.block[c])))];
                    }
                batchGroups_[i] = mask;
            }
        });
        RunParts(groups, [&](int k) {
            const std::uint32_t bit = std::uint32_t(1) << k;
            double* rhs = groups > 1 ? groupRhs_[std::size_t(k)].data() : b_.data();
            for (std::size_t i = 0; i < count; ++i)
                if (batchGroups_[i] & bit) AddPoint(first + i, batch_[i], k, rhs);
        });
        for (std::size_t i = 0; i < count; ++i)
            if (data_.points[first + i].good) task.Step(step++);
        first += count;
    }
    if (groups > 1)
        for (int a = 0; a < nMatrix_.Blocks(); ++a) {
            const std::vector<double>& r =
                groupRhs_[std::size_t(owner_[std::size_t(nMatrix_.Position(a))])];
            const int start = nMatrix_.BlockStart(a);
            std::copy(r.begin() + start, r.begin() + start + nMatrix_.BlockSize(a),
                      b_.begin() + start);
        }
    // Station and camera weights and their a-priori misclosures.
    for (std::size_t s = 0; s < data_.stations.size(); ++s) {
        const BundleStation& st = data_.stations[s];
        const int start = StationStart(int(s));
        for (int j = 0; j < pp_; ++j) {
            const BundleQuantity& q = j < 6 ? st.value[j] : data_.cameras[st.camera].value[j - 6];
            const double w = q.Weight();
            nMatrix_.AddDiagonal(start + j, w);
            b_[start + j] -= w * (q.apriori - q.value);
        }
    }
    if (cc_) {
        const BundleCamera& cam = data_.cameras[data_.calibCamera];
        for (int j = 0; j < cc_; ++j) {
            const double w = cam.value[j].Weight();
            nMatrix_.AddDiagonal(CameraStart() + j, w);
            b_[CameraStart() + j] -= w * (cam.value[j].apriori - cam.value[j].value);
        }
    }
}

void BundleEngine::SolveAndUpdate() {
    const bool free = data_.freeNetwork != 0;
    int goodCount = 0;
    const std::size_t goodMarks = GoodMarks(&goodCount);
    const int parts = PartsFor(goodMarks);
    nMatrix_.Factor(free, free, parts > 1 ? Pool() : nullptr);
    nMatrix_.Solve(b_.data(), delta_.data(), free);
    for (double d : delta_)
        if (!std::isfinite(d)) throw MathException(MathException::kNumeric);
    auto correct = [](BundleQuantity& q, double d) {
        q.value = q.Held() ? q.apriori : q.value - d;
    };
    // points first: their corrections use the station values of the
    // assembly; each point's own, so shared out as the assembly was
    Progress task(ids::kPointCorrectionsTask, 1, std::max(goodCount, 1));
    const int chunks = Chunks(parts);
    SplitPoints(chunks);
    RunParts(chunks, [&](int k) {
        int step = 0;
        for (std::size_t p = split_[std::size_t(k)]; p < split_[std::size_t(k) + 1]; ++p) {
            if (stopParts_) return;
            BundlePoint& pt = data_.points[p];
            if (!pt.good) continue;
            const std::vector<int>& blocks = touched_[p];
            if (!blocks.empty()) {
                double dp[3] = {tu_[3 * p], tu_[3 * p + 1], tu_[3 * p + 2]};
                const double* ya = y_[p].data();
                for (int b : blocks) {
                    const int rb = nMatrix_.BlockSize(b);
                    const double* db = delta_.data() + nMatrix_.BlockStart(b);
                    for (int i = 0; i < rb; ++i)
                        for (int j = 0; j < 3; ++j) dp[j] -= ya[i * 3 + j] * db[i];
                    ya += std::size_t(rb) * 3;
                }
                for (int j = 0; j < 3; ++j) correct(pt.value[j], dp[j]);
            }
            if (k == 0) task.Step(++step * chunks);
        }
    });
    for (std::size_t s = 0; s < data_.stations.size(); ++s) {
        BundleStation& st = data_.stations[s];
        const double* d = delta_.data() + StationStart(int(s));
        for (int j = 0; j < 6; ++j) correct(st.value[j], d[j]);
        if (data_.selfCalibration)
            for (int j = 0; j < 9; ++j) correct(data_.cameras[st.camera].value[j], d[6 + j]);
    }
    if (cc_) {
        BundleCamera& cam = data_.cameras[data_.calibCamera];
        for (int j = 0; j < cc_; ++j) correct(cam.value[j], delta_[CameraStart() + j]);
    }
}

double BundleEngine::TotalError() const {
    Progress task(ids::kCalculateErrorsTask, 1, 3);
    auto prior = [](const BundleQuantity& q) {
        if (q.Held()) return 0.0;
        const double l = q.apriori - q.value;
        return q.Weight() * l * l;
    };
    double sm = 0.0, ss = 0.0, sp = 0.0, sc = 0.0;
    long m = 0;
    {
        Progress marks(ids::kCalculateErrorsTask, 1,
                       std::max<int>(int(data_.marks.size() / 10), 1));
        FormRotations();
        const std::size_t count = data_.marks.size();
        const int parts = PartsFor(count);
        const int chunks = Chunks(parts);
        // Each mark's term by one part (-1: the mark takes no part), summed
        // in the marks' order.
        markTerms_.resize(count);
        RunParts(chunks, [&](int k) {
            std::size_t begin = 0, end = 0;
            WorkPool::Share(count, chunks, k, &begin, &end);
            for (std::size_t i = begin; i < end && !stopParts_; ++i) {
                const BundleMark& mk = data_.marks[i];
                markTerms_[i] = -1.0;
                if (!data_.points[mk.point].good) continue;
                Terms t;
                if (!Evaluate(mk, t, false, rotations_.data())) continue;
                const double wx = 1.0 / std::max(mk.varX, BundleQuantity::kSmallestVariance);
                const double wy = 1.0 / std::max(mk.varY, BundleQuantity::kSmallestVariance);
                markTerms_[i] = wx * t.F[0] * t.F[0] + wy * t.F[1] * t.F[1];
            }
        });
        int visited = 0;
        for (std::size_t i = 0; i < count; ++i) {
            ++visited;
            if (visited % 10 == 0) marks.Step(visited / 10);
            if (markTerms_[i] == -1.0) continue;
            sm += markTerms_[i];
            ++m;
        }
    }
    for (const BundleStation& st : data_.stations) {
        for (int j = 0; j < 6; ++j) ss += prior(st.value[j]);
        if (data_.selfCalibration)
            for (int j = 0; j < 9; ++j) ss += prior(data_.cameras[st.camera].value[j]);
    }
    task.Step(1);
    if (!data_.freeNetwork)
        for (const BundlePoint& p : data_.points)
            if (p.good)
                for (const BundleQuantity& q : p.value) sp += prior(q);
    task.Step(2);
    if (cc_)
        for (const BundleQuantity& q : data_.cameras[data_.calibCamera].value) sc += prior(q);
    task.Step(3);
    return std::sqrt((sm + ss + sp + sc) / (2.0 * double(m)));
}

void BundleEngine::SaveValues(std::vector<double>& out) const {
    out.clear();
    for (const BundlePoint& p : data_.points)
        for (const BundleQuantity& q : p.value) out.push_back(q.value);
    for (const BundleStation& st : data_.stations)
        for (const BundleQuantity& q : st.value) out.push_back(q.value);
    for (const BundleCamera& c : data_.cameras)
        for (const BundleQuantity& q : c.value) out.push_back(q.value);
}

void BundleEngine::RestoreValues(const std::vector<double>& in) {
    std::size_t k = 0;
    for (BundlePoint& p : data_.points)
        for (BundleQuantity& q : p.value) q.value = in[k++];
    for (BundleStation& st : data_.stations)
        for (BundleQuantity& q : st.value) q.value = in[k++];
    for (BundleCamera& c : data_.cameras)
        for (BundleQuantity& q : c.value) q.value = in[k++];
}

void BundleEngine::Damp(double lambda) {
    // Marquardt's scaling: each unknown's own diagonal, so the damping does
    // not depend on the units. The points' blocks were damped as they were
    // eliminated; the datum multipliers of a free network stay undamped:
    // they are constraints, not unknowns.
    const int damped = DatumStart();
    for (int i = 0; i < damped; ++i) {
        const double d = nMatrix_.At(i, i);
        nMatrix_.AddDiagonal(i, lambda * (d > 0 ? d : 1.0));
    }
}

bool BundleEngine::DampedStep(double eBest, double noise, double& lambda, double& e) {
    SaveValues(before_);
    for (;;) {
        bool solved = true;
        try {
            SolveAndUpdate();
        } catch (const MathException&) {
            // A pivot that is not positive definite: only damping helps.
            solved = false;
        }
        e = solved ? TotalError() : 0.0;
        if (solved && std::isfinite(e) && e <= eBest + noise) return true;
        RestoreValues(before_);
        lambda = std::max(lambda * 10, kFirstLambda);
        if (lambda > kLargestLambda) return false;
        damping_ = lambda;
        BuildReducedSystem();
        Damp(lambda);
    }
}

int BundleEngine::Iterate() {
    Progress attempt(ids::kAttemptTask, 1, std::max(data_.iterations, 1));
    double e0 = 0.0;     // the error of the last iteration, as the convergence test sees it
    double eBest = 0.0;  // the error of the current values
    double lambda = 0.0;
    int converged = 0;
    int i = 1;
    // A rise this small is the rounding of the error's own sum, not a rise.
    const double noise = std::max(data_.tolerance * 1e-6, 1e-12);
    do {
        Progress step(ids::kSolutionStepTask, 1, 9);
        if (i == 1) {
            if (beforeFirstIteration) beforeFirstIteration();
            for (BundlePoint& p : data_.points)
                for (BundleQuantity& q : p.value) q.apriori = q.value;
            eBest = TotalError();
            if (!std::isfinite(eBest)) throw MathException(MathException::kNumeric);
            startError_ = eBest;
        }
        step.Step(1);
        damping_ = lambda;
        BuildReducedSystem();
        if (lambda > 0) Damp(lambda);
        step.Step(2);
        step.Step(3);
        step.Step(4);
        double e = 0.0;
        const bool accepted = DampedStep(eBest, noise, lambda, e);
        step.Step(5);
        step.Step(6);
        step.Step(7);
        step.Step(8);
        iterationsDone_ = i;
        if (!accepted) {
            // No step, however short, lowers the error: the values are at a
            // minimum to the precision the error can be computed with. That
            // is convergence only after a step that lowered the error.
            lastError_ = eBest;
            converged = i > 1 ? 1 : 0;
            if (callback && callback(i, eBest) == 0) throw MathException(MathException::kNumeric);
            attempt.Step(i);
            break;
        }
        lastError_ = e;
        const double d = e0 - e;
        converged = std::fabs(d) < data_.tolerance && d <= data_.tolerance / 10 ? 1 : 0;
        e0 = e;
        eBest = e;
        // A successful step lets the damping fall again, toward plain steps.
        if (lambda > 0) lambda = std::max(lambda / 10, kSmallestLambda);
        step.Step(9);
        if (callback && callback(i, e) == 0) throw MathException(MathException::kNumeric);
        attempt.Step(i);
        ++i;
    } while (i <= data_.iterations && !converged);
    return converged;
}

void BundleEngine::ComputeVariances() {
    Progress task(ids::kCalcStatsTask, 1, 3);
    if (damping_ > 0) {
        // The variances come from the undamped normal matrix; when rounding
        // leaves that singular (a camera value its marks barely determine),
        // from the least damping that factors, which changes a variance by
        // no more than its share.
        const bool free = data_.freeNetwork != 0;
        for (double lambda = 0.0;; lambda = lambda > 0.0 ? lambda * 100.0 : 1e-12) {
            damping_ = lambda;
            BuildReducedSystem();
            if (lambda > 0.0) Damp(lambda);
            try {
                nMatrix_.Factor(free, free, MatrixPool());
                break;
            } catch (const MathException&) {
                if (lambda >= 1e-6) throw;
            }
        }
        damping_ = 0.0;
    }
    nMatrix_.SelectedInverse(MatrixPool());
    // An ill-conditioned system (a weakly determined camera on real data)
    // can round a diagonal of the inverse below zero: no variance, as for
    // the points below, rather than a negative one.
    auto variance = [this](int i) {
        const double v = nMatrix_.InverseAt(i, i);
        return v >= 0.0 ? v : 0.0;
    };
    for (std::size_t s = 0; s < data_.stations.size(); ++s) {
        BundleStation& st = data_.stations[s];
        const int start = StationStart(int(s));
        for (int j = 0; j < 6; ++j) st.value[j].posterior = variance(start + j);
        if (data_.selfCalibration)
            for (int j = 0; j < 9; ++j)
                data_.cameras[st.camera].value[j].posterior = variance(start + 6 + j);
    }
    task.Step(1);
    if (cc_) {
        BundleCamera& cam = data_.cameras[data_.calibCamera];
        for (int j = 0; j < cc_; ++j) cam.value[j].posterior = variance(CameraStart() + j);
    }
    task.Step(2);
    int goodCount = 0;
    const std::size_t goodMarks = GoodMarks(&goodCount);
    Progress points(ids::kPointStatsTask, 1, std::max(goodCount, 1));
    FormRotations();
    const int parts = PartsFor(goodMarks);
    const int chunks = Chunks(parts);
    while (parts_.size() < std::size_t(chunks)) parts_.push_back(std::make_unique<Part>());
    SplitPoints(chunks);
    RunParts(chunks, [&](int k) {
        Part& part = *parts_[std::size_t(k)];
        PointBlocks& pb = part.pb;
        std::vector<double>& zy = part.zy;
        std::vector<double>& y = part.y;
        std::vector<double>& block = part.block;
        block.resize(std::size_t(15) * 15);
        int step = 0;
        for (std::size_t p = split_[std::size_t(k)]; p < split_[std::size_t(k) + 1]; ++p) {
            if (stopParts_) return;
            BundlePoint& pt = data_.points[p];
            if (!pt.good) continue;
            if (FormPoint(int(p), pb, rotations_.data())) {
                y.assign(pb.n1pUsed, 0.0);
                for (int a = 0; a < pb.count; ++a)
                    dense_block::AddAB(y.data() + pb.n1pStart[a], pb.n1p.data() + pb.n1pStart[a],
                                       pb.T, pb.rows[a], 3, 3, 1.0);
                double cov[9];
                std::copy(pb.T, pb.T + 9, cov);
                for (int a = 0; a < pb.count; ++a) {
                    const int ra = pb.rows[a];
                    // zy = sum over b of Z_ab Y_b (ra x 3)
                    zy.assign(std::size_t(ra) * 3, 0.0);
                    for (int b = 0; b < pb.count; ++b) {
                        const int rb = pb.rows[b];
                        nMatrix_.InverseBlock(pb.block[a], pb.block[b], block.data());
                        dense_block::AddAB(zy.data(), block.data(), y.data() + pb.n1pStart[b], ra,
                                           3, rb, 1.0);
                    }
                    dense_block::AddAtB(cov, y.data() + pb.n1pStart[a], zy.data(), 3, 3, ra, 1.0);
                }
                bool negative = cov[0] < 0 || cov[4] < 0 || cov[8] < 0;
                for (int j = 0; j < 3; ++j)
                    pt.value[j].posterior = negative ? 0.0 : cov[4 * std::size_t(j)];
            }
            if (k == 0) points.Step(++step * chunks);
        }
    });
}
