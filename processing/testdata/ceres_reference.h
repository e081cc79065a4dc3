/*
 * Turns bundle data into a Ceres problem whose minimum can be set against another adjustment of
 * the same data. Build copies the current values into parameter blocks, adds two residuals for
 * each mark on a good point and prior rows that pull towards the a-priori values, and fixes what
 * is held. The caller solves it, with settings from Options, and CopySolution carries the blocks
 * back by index. The prior rows point into the data, so it must stay alive, its vectors unresized,
 * until the solve is over.
 */
#pragma once

// An independent solution of the bundle adjustment's least-squares problem
// with Ceres (tests and benchmarks only): the same misclosures Fx, Fy, the
// same a-priori observations and the same held quantities.

#include "processing/bundle_data.h"

#include <ceres/ceres.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ceres_reference {

struct MarkCost {
    BundleMark mark;
    // T is double or a Ceres Jet, so plain sin and cos must find either the std overloads or,
    // through the argument's type, those for Jets.
    template <typename T>
    bool operator()(const T* s, const T* c, const T* p, T* res) const {
        using std::cos;
        using std::sin;
        // The block is read by position: three angles in s[0..2], then the station's position in
        // s[3..5].
        const T so = sin(s[0]), co = cos(s[0]), sp = sin(s[1]), cp = cos(s[1]);
        const T sk = sin(s[2]), ck = cos(s[2]);
        const T m11 = cp * ck, m12 = co * sk + so * sp * ck, m13 = so * sk - co * sp * ck;
        const T m21 = -cp * sk, m22 = co * ck - so * sp * sk, m23 = so * ck + co * sp * sk;
        const T m31 = sp, m32 = -so * cp, m33 = co * cp;
        const T dX = p[0] - s[3], dY = p[1] - s[4], dZ = p[2] - s[5];
        const T u = m11 * dX + m12 * dY + m13 * dZ;
        const T v = m21 * dX + m22 * dY + m23 * dZ;
        const T w = m31 * dX + m32 * dY + m33 * dZ;
        T x, y;
        if (mark.fiducial) {
            x = c[kBundleAspect] * mark.a - c[kBundlePrincipalX];
            y = c[kBundlePrincipalY] - mark.b;
        } else {
            // The mark is a fraction of the format here, and y is flipped because b grows
            // downwards: a = 0.75 on a 20 mm width with the principal point at 10 gives x = 5.
            x = mark.a * c[kBundleFormatWidth] - c[kBundlePrincipalX];
            y = c[kBundlePrincipalY] - mark.b * c[kBundleFormatHeight];
        }
        const T r2 = x * x + y * y;
        const T R = c[kBundleK1] * r2 + c[kBundleK2] * r2 * r2;
        // Zero when the corrected x equals -f u / w. Points in front of the camera have negative
        // w: f = 10, u = 1, w = -5 gives -2, which a corrected x of 2 closes.
        const T fx = x + x * R + c[kBundleP1] * (r2 + 2.0 * x * x) + 2.0 * c[kBundleP2] * x * y +
                     c[kBundleFocal] * u / w;
        const T fy = y + y * R + c[kBundleP2] * (r2 + 2.0 * y * y) + 2.0 * c[kBundleP1] * x * y +
                     c[kBundleFocal] * v / w;
        // Dividing by the deviation makes the squared residual the weighted square, so the
        // variances must be positive.
        res[0] = fx / std::sqrt(mark.varX);
        res[1] = fy / std::sqrt(mark.varY);
        return true;
    }
};

// sqrt(w) (value - a-priori) for each quantity of a block that is not held.
class PriorCost : public ceres::CostFunction {
  public:
    // `skip`: an entry without an a-priori observation.
    explicit PriorCost(std::vector<const BundleQuantity*> q, int skip = -1)
        : q_(std::move(q)), skip_(skip) {
        set_num_residuals(int(q_.size()));
        mutable_parameter_block_sizes()->push_back(int(q_.size()));
    }
    bool Evaluate(double const* const* x, double* r, double** j) const override {
        const int n = int(q_.size());
        for (int i = 0; i < n; ++i) {
            // A zero factor blanks the residual and its row but keeps the block's full size.
            // Otherwise weight 4 and a difference of 0.5 give a residual of 1, whose square is 4 *
            // 0.25.
            const double sw = q_[i]->Held() || i == skip_ ? 0.0 : std::sqrt(q_[i]->Weight());
            r[i] = sw * (x[0][i] - q_[i]->apriori);
            // Ceres passes null when it wants no derivatives, for the whole call or for a constant
            // block.
            if (j && j[0])
                for (int k = 0; k < n; ++k) j[0][i * n + k] = k == i ? sw : 0.0;
        }
        return true;
    }

  private:
    std::vector<const BundleQuantity*> q_;
    int skip_;
};

enum class Solver { kDenseSchur, kSparseSchur };

struct Problem {
    // The memory Ceres solves in: it keeps pointers into the inner vectors, which must not be
    // resized once the residuals are added.
    std::vector<std::vector<double>> stations, cameras, points;
    std::unique_ptr<ceres::Problem> problem;
};

// Builds the problem at the data's current values.
inline Problem Build(const BundleData& d) {
    Problem pr;
    pr.problem = std::make_unique<ceres::Problem>();
    ceres::Problem& P = *pr.problem;
    for (const BundleStation& s : d.stations) {
        std::vector<double> v;
        for (const BundleQuantity& q : s.value) v.push_back(q.value);
        pr.stations.push_back(v);
    }
    for (const BundleCamera& c : d.cameras) {
        std::vector<double> v;
        for (const BundleQuantity& q : c.value) v.push_back(q.value);
        pr.cameras.push_back(v);
    }
    for (const BundlePoint& p : d.points) {
        std::vector<double> v;
        for (const BundleQuantity& q : p.value) v.push_back(q.value);
        pr.points.push_back(v);
    }
    for (const BundleMark& mk : d.marks) {
        // A point that is not good gets no residual, so its block never enters the problem and
        // keeps its starting values.
        if (!d.points[mk.point].good) continue;
        const int cam = d.cameraCalibration ? d.calibCamera : d.stations[mk.station].camera;
        // The sizes are two residuals, then station, camera and point block, in the order of the
        // call operator's arguments. Ceres takes ownership of the cost.
        auto* cost = new ceres::AutoDiffCostFunction<MarkCost, 2, 6, 10, 3>(new MarkCost{mk});
        P.AddResidualBlock(cost, nullptr, pr.stations[mk.station].data(), pr.cameras[cam].data(),
                           pr.points[mk.point].data());
    }
    auto addBlock = [&](double* x, std::vector<const BundleQuantity*> q, bool adjusted,
                        bool weighted) {
        // A block no mark refers to is left out; adding a prior would bring it in, and Ceres
        // aborts when asked to fix a block it does not know.
        if (!P.HasParameterBlock(x)) return;
        if (!adjusted) {
            P.SetParameterBlockConstant(x);
            return;
        }
        std::vector<int> held;
        for (std::size_t i = 0; i < q.size(); ++i)
            if (q[i]->Held()) held.push_back(int(i));
        if (weighted) P.AddResidualBlock(new PriorCost(q), nullptr, x);
        // With all entries held the whole block is constant; with some, the manifold freezes
        // those, so a point with X held still moves in Y and Z.
        if (held.size() == q.size())
            P.SetParameterBlockConstant(x);
        else if (!held.empty())
            P.SetManifold(x, new ceres::SubsetManifold(int(q.size()), held));
    };
    for (std::size_t k = 0; k < d.stations.size(); ++k) {
        std::vector<const BundleQuantity*> q;
        for (const BundleQuantity& v : d.stations[k].value) q.push_back(&v);
        addBlock(pr.stations[k].data(), q, true, true);
    }
    for (std::size_t c = 0; c < d.cameras.size(); ++c) {
        std::vector<const BundleQuantity*> q;
        for (const BundleQuantity& v : d.cameras[c].value) q.push_back(&v);
        bool adjusted = d.selfCalibration || (d.cameraCalibration && int(c) == d.calibCamera);
        if (adjusted && d.selfCalibration) {
            // a station's camera has no pixel aspect unknown: hold it
            std::vector<int> held;
            // The single test lists each index once, even when the aspect is also held, as
            // SubsetManifold accepts no duplicates.
            for (int i = 0; i < kBundleCameraValues; ++i)
                if (i == kBundleAspect || q[i]->Held()) held.push_back(i);
            if (!P.HasParameterBlock(pr.cameras[c].data())) continue;
            P.AddResidualBlock(new PriorCost(q, kBundleAspect), nullptr, pr.cameras[c].data());
            P.SetManifold(pr.cameras[c].data(), new ceres::SubsetManifold(10, held));
            continue;
        }
        addBlock(pr.cameras[c].data(), q, adjusted, true);
    }
    for (std::size_t p = 0; p < d.points.size(); ++p) {
        std::vector<const BundleQuantity*> q;
        for (const BundleQuantity& v : d.points[p].value) q.push_back(&v);
        // In a free network the points lose their a-priori pull, but held coordinates stay fixed.
        addBlock(pr.points[p].data(), q, true, !d.freeNetwork);
    }
    return pr;
}

// Ceres's solution written back into the data it was built from.
inline void CopySolution(const Problem& pr, BundleData& d) {
    // Only the values change; the a-priori values stay as they were. The data must have the same
    // sizes and order as at Build.
    for (std::size_t k = 0; k < d.stations.size(); ++k)
        for (int j = 0; j < kBundleStationValues; ++j)
            d.stations[k].value[j].value = pr.stations[k][j];
    for (std::size_t c = 0; c < d.cameras.size(); ++c)
        for (int j = 0; j < kBundleCameraValues; ++j)
            d.cameras[c].value[j].value = pr.cameras[c][j];
    for (std::size_t i = 0; i < d.points.size(); ++i)
        for (int j = 0; j < 3; ++j) d.points[i].value[j].value = pr.points[i][j];
}

inline ceres::Solver::Options Options(Solver s) {
    ceres::Solver::Options o;
    o.linear_solver_type = s == Solver::kDenseSchur ? ceres::DENSE_SCHUR : ceres::SPARSE_SCHUR;
    o.max_num_iterations = 100;
    // The tolerances are near or below double rounding, so the solve runs on until the steps or
    // the cost practically stop changing, or 100 iterations are used up.
    o.function_tolerance = 1e-16;
    o.gradient_tolerance = 1e-16;
    o.parameter_tolerance = 1e-14;
    o.num_threads = 1;
    o.logging_type = ceres::SILENT;
    return o;
}

}  // namespace ceres_reference
