#include "numerics/nlscon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "numerics/constrained_qr.h"
#include "platform/mfc/c_memory_exception.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(NLSCon, Transform)

namespace {

constexpr double kMachine[6] = {2.2250738585072014e-308, 1.7976931348623157e+308,
                                1.1102230246251565e-16,  2.220446049250313e-16,
                                0.3010299956639812,      4.94e-32};

// Integer and real work-array entries (1-based, as the method numbers them).
constexpr int kFirstFreeInt = 16;
constexpr int kFirstFreeReal = 17;
constexpr int kNitmax = 31;
constexpr int kIrank = 32;
constexpr int kFcband = 20;
constexpr int kFcstart = 21;
constexpr int kFcmin = 22;
constexpr int kSigma = 23;
constexpr int kCond = 25;
constexpr int kHeader = 50;

// What a round of trial iterates ends in, besides the error codes.
constexpr int kTrialAccepted = -2;
constexpr int kTrialRedo = -3;

// Forward-difference step relative to the variable and its lower threshold.
constexpr double kDifferenceStep = 0.001;
constexpr double kAjmin = 0.0;

// max(N, M) + 8 M + N (N + 2 M + 10) + 500, held to the int range for sizes
// no solve can have (the driver refuses them).
int RealWorkLength(int N, int M) {
    const long long n = N, m = M;
    const long long length = std::max(n, m) + 8 * m + n * (n + 2 * m + 10) + 500;
    return static_cast<int>(std::clamp(length, 0LL, static_cast<long long>(INT_MAX / 2)));
}

}  // namespace

// The fits take a result at the iteration limit (code 2) but should tell
// their callers that it did not converge; the orientations do not take it.
const NLSCon::Settings NLSCon::kColinear = {"ColinearTolerance", 0.005, 200, 4, 1, true, 0, 2};
const NLSCon::Settings NLSCon::kCoplanar = {"CoplanarTolerance", 0.0001, 200, 3, 0, true, 0, 2};
const NLSCon::Settings NLSCon::kFitCylinder = {
    "FitCylinderTolerance", 0.000005, 50, 4, 1, true, 1, 2};
const NLSCon::Settings NLSCon::kRelativeOrientation = {
    "RelativeOrientationTolerance", 0.1, 20, 4, 1, false, 0, 1};
const NLSCon::Settings NLSCon::kScaleTransform = {nullptr, 0.1, 50, 3, 0, false, 0, 1};

// The method's vectors, all inside the two work arrays.
struct NLSCon::Work {
    int mcon = 0;
    int* pivot = nullptr;
    double* J = nullptr;  // the current Jacobian, unscaled, by columns
    double* A = nullptr;  // its scaled copy, decomposed
    double* AH = nullptr;
    double* D = nullptr;
    double* XA = nullptr;
    double* XW = nullptr;
    double* DX = nullptr;
    double* DXBAR = nullptr;
    double* DXBARP = nullptr;  // the simplified correction of the last accepted step
    double* XT = nullptr;      // the trial iterate
    double* Y = nullptr;       // a scaled correction
    double* V = nullptr;       // decomposition work
    double* F = nullptr;       // residuals at X
    double* FT = nullptr;      // residuals at the trial iterate
    double* RF = nullptr;      // row factors of the linear problem
    double* B = nullptr;       // a right-hand side
    double* Q = nullptr;       // F + J DXBAR on the fit rows, for the next a-priori estimate
    double* FW = nullptr;      // fit weights
    double fcStart = 1.0;
    int lastInt = 0;
    int lastReal = 0;

    // The iteration's settings and state.
    constrained_qr::Factors qr;
    int nonlin = 3;
    int mode = 0;
    bool bounded = false;
    double fcmin = 0.01;
    double fcband = 10.0;
    int k = 0;          // accepted steps
    int rankLimit = 0;  // of the next decomposition
    int prevRank = 0;   // of the last accepted step
    int fastSteps = 0;
    double fc = 1.0;                           // the damping factor
    double fca = 1.0;                          // that of the last accepted step
    double sumx = 0.0, sumxbar = 0.0;          // squared scaled norms of DX and DXBAR
    double sumxPrev = 0.0, sumxbarPrev = 0.0;  // those of the last accepted step
};

NLSCon::NLSCon()
    : NLSCon(ResidualFunction(), JacobianFunction(), 0, 0, 0, nullptr, nullptr, nullptr, 0.0, 0, 0,
             0, 0) {}

NLSCon::NLSCon(ResidualFunction fcn, JacobianFunction jac, int N, int M, int MFIT, double* x,
               const double* FI, double* XSCAL, double RTOL, int NITMAX, int nonlin, int iscal,
               int convergenceMode)
    : fcn(std::move(fcn)),
      jac(std::move(jac)),
      N(N),
      M(M),
      MFIT(MFIT),
      x(x),
      RTOL(RTOL),
      IERR(-1),
      LIWK(N + 200),
      LRWK(RealWorkLength(N, M)),
      FI(FI),
      XSCAL(XSCAL),
      FSCAL(new double[std::max(MFIT, 1)]),
      IOPT(new int[kNumOptions]()),
      NITMAX(NITMAX) {
    std::fill(FSCAL.get(), FSCAL.get() + std::max(MFIT, 1), 1.0);
    Opt(kOptOneStepMode) = 0;
    Opt(kOptJacobian) = this->jac ? 1 : 0;
    Opt(kOptFixedScaling) = iscal;
    Opt(kOptErrorUnit) = 9;
    Opt(kOptMonitorUnit) = 9;
    Opt(kOptSolutionUnit) = 2;
    Opt(kOptTimeUnit) = 9;
    Opt(kOptStatistics) = 0;
    Opt(kOptNonlinearity) = nonlin;
    Opt(kOptRank1Updates) = 0;
    Opt(kOptConvergence) = convergenceMode;
}

NLSCon::~NLSCon() = default;

int NLSCon::GetOption(int i) const {
    VANTREL_ASSERT(i >= 1 && i <= kNumOptions);
    return IOPT[i - 1];
}

void NLSCon::SetOption(int i, int value) {
    VANTREL_ASSERT(i >= 1 && i <= kNumOptions);
    IOPT[i - 1] = value;
}

double NLSCon::GetMode3Norm() {
    return NLSConRun::OfThisThread().Mode3Norm();
}

double NLSCon::MachineConstant(int i) {
    return i >= 1 && i <= 6 ? kMachine[i - 1] : 0.0;
}

int NLSCon::Solve() {
    // Sizes are checked by the driver before anything is allocated by them.
    const int liwk = std::max(LIWK, kHeader + 1);
    const int lrwk = std::max(LRWK, kHeader + 1);
    std::vector<int> IWK;
    std::vector<double> RWK;
    try {
        IWK.assign(liwk + 1, 0);
        RWK.assign(lrwk + 1, 0.0);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    IWK[kNitmax] = NITMAX;
    RWK[kCond] = 1.0e16;
    while (IERR == -1) {
        IERR = Driver(IWK.data(), RWK.data());
        const int freeInt = std::clamp(IWK[kFirstFreeInt], 1, liwk + 1);
        const int freeReal = std::clamp(IWK[kFirstFreeReal], 1, lrwk + 1);
        std::fill(IWK.begin() + freeInt, IWK.end(), 0);
        std::fill(RWK.begin() + freeReal, RWK.end(), 0.0);
    }
    return IERR;
}

int NLSCon::CheckInput() {
    if (N <= 0 || M <= 0 || MFIT < 0 || M < MFIT) return kBadSizes;
    if (!(RTOL > 0.0)) return kBadTolerance;
    for (int i = 0; i < N; ++i)
        if (XSCAL[i] < 0.0) return kBadScaling;
    for (int i = 1; i <= 30; ++i) {
        const int v = IOPT[i - 1];
        int lo = 0, hi = 0;
        switch (i) {
            case 1:
            case kOptOneStepMode:
            case kOptFixedScaling:
            case 19:
            case kOptStatistics:
            case 22:
                hi = 1;
                break;
            case kOptJacobian:
            case 11:
            case 15:
                hi = 3;
                break;
            case 13:
                hi = 6;
                break;
            case kOptErrorUnit:
            case kOptMonitorUnit:
            case kOptSolutionUnit:
            case kOptTimeUnit:
                lo = 1;
                hi = 99;
                break;
            default:
                break;
        }
        if (v < lo || v > hi) return kBadOption;
    }
    return 0;
}

// The driver: checks and completes the input, lays out the work arrays and
// runs the iteration. Array arguments are 1-based (IWK[1] is IWK(1)).
int NLSCon::Driver(int* IWK, double* RWK) {
    const double epmach = MachineConstant(3);
    const double great = std::sqrt(MachineConstant(2) / 10.0);
    const double small = MachineConstant(6);
    const double tolmin = epmach * 10.0 * N;

    for (Option o : {kOptErrorUnit, kOptMonitorUnit})
        if (Opt(o) < 1 || Opt(o) > 99) Opt(o) = 6;
    // Report where the free parts of the arrays begin even on early errors.
    IWK[kFirstFreeInt] = kHeader + 1;
    IWK[kFirstFreeReal] = kHeader + 1;
    if (!fcn) return kBadSizes;
    if (const int err = CheckInput()) return err;

    int& nonlin = Opt(kOptNonlinearity);
    if (nonlin <= 0) nonlin = 3;
    if (RTOL < tolmin) RTOL = tolmin;
    if (RTOL > 0.1) RTOL = 0.1;
    for (int i = 0; i < N; ++i) {
        double& s = XSCAL[i];
        if (s == 0.0) s = nonlin == 3 ? RTOL : 1.0;
        if (s > 0.0 && s < small) s = small;
        if (s > great) s = great;
    }

    Work w;
    w.mcon = M - MFIT;
    if (Opt(kOptJacobian) == 0) Opt(kOptJacobian) = 2;

    // Layout of the work arrays after their 50 option and result entries.
    int ip = kHeader + 1;
    w.pivot = IWK + ip;
    ip += N;
    w.lastInt = ip;
    int rp = kHeader + 1;
    auto take = [&](int count) {
        double* p = RWK + rp;
        rp += count;
        return p;
    };
    const long mn = static_cast<long>(M) * N;
    // The work arrays are addressed by int offsets.
    if (mn > (1L << 28) || static_cast<long>(N) * N > (1L << 28)) return kWorkTooShort;
    w.J = take(static_cast<int>(mn));
    w.A = take(static_cast<int>(mn));
    w.AH = take(N * N);
    for (double** p : {&w.D, &w.XA, &w.XW, &w.DX, &w.DXBAR, &w.DXBARP, &w.XT, &w.Y, &w.V})
        *p = take(N);
    for (double** p : {&w.F, &w.FT, &w.RF, &w.B, &w.Q}) *p = take(M);
    w.FW = take(std::max(MFIT, 1));
    w.lastReal = rp;
    // The decomposition needs N + 2 integer and 2 N + 1 real entries beyond these.
    if (ip + 2 > LIWK + 1 || rp + 1 > LRWK + 1) return kWorkTooShort;

    // Defaults of the options left open.
    if (IWK[kNitmax] < 1) IWK[kNitmax] = 50;
    const bool fcstartGiven = RWK[kFcstart] > 0.0;
    if (!fcstartGiven) RWK[kFcstart] = 0.01;
    if (RWK[kFcmin] <= 0.0) RWK[kFcmin] = 0.01;
    if (RWK[kSigma] < 1.0) RWK[kSigma] = 2.0;
    // No rank-1 updates: the Broyden threshold only follows the damping floor.
    RWK[kSigma] = 10.0 / RWK[kFcmin];
    const int minMN = std::min(M, N);
    if (IWK[kIrank] < 1 || IWK[kIrank] > minMN) IWK[kIrank] = minMN;
    if (RWK[kCond] < 1.0) RWK[kCond] = 1.0 / epmach;
    if (Opt(kOptBoundedDamping) == 1 && RWK[kFcband] < 1.0) RWK[kFcband] = 10.0;
    w.fcStart = Opt(kOptNonlinearity) <= 2 && !fcstartGiven ? 1.0 : RWK[kFcstart];

    for (int i = 0; i < MFIT; ++i) {
        const double s = FSCAL[i];
        w.FW[i] = (s < small || s > great) ? 1.0 : 1.0 / s;
    }

    IWK[kFirstFreeInt] = w.lastInt;
    IWK[kFirstFreeReal] = w.lastReal;
    for (int i = 0; i < N; ++i) w.XW[i] = XSCAL[i];
    const int code = Iterate(w, IWK, RWK);
    // The caller's next solve starts from the final scaling.
    for (int i = 0; i < N; ++i) XSCAL[i] = w.XW[i];
    IWK[kFirstFreeInt] = w.lastInt;
    IWK[kFirstFreeReal] = w.lastReal;
    return code;
}

// The residuals at a point: constraint values, then model minus measurement.
int NLSCon::Evaluate(const Work& w, const double* at, double* f) {
    int ifail = 0;
    fcn(at, f, &ifail);
    for (int i = 0; i < MFIT; ++i) f[w.mcon + i] -= FI[i];
    return ifail;
}

// The scaled solution of the current linear system for a right-hand side.
void NLSCon::ScaledSolve(Work& w, const double* rhs, double* y) {
    for (int i = 0; i < M; ++i) w.B[i] = rhs[i] * w.RF[i];
    constrained_qr::Solve(w.qr, w.B, y, w.V);
}

int NLSCon::Iterate(Work& w, int* IWK, double* RWK) {
    w.nonlin = Opt(kOptNonlinearity);
    w.mode = Opt(kOptConvergence);
    w.bounded = Opt(kOptBoundedDamping) == 1;
    w.fcmin = RWK[kFcmin];
    w.fcband = RWK[kFcband];
    const int nitmax = IWK[kNitmax];
    const double cond = RWK[kCond];
    const int minMN = std::min(M, N);

    // 1. The start point.
    if (Evaluate(w, x, w.F) != 0) return kResidualFailed;
    w.fc = std::clamp(w.fcStart, w.fcmin, 1.0);
    std::copy(x, x + N, w.XA);
    w.qr.a = w.A;
    w.qr.m = M;
    w.qr.n = N;
    w.qr.mcon = w.mcon;
    w.qr.pivot = w.pivot;
    w.qr.d = w.D;
    w.qr.ah = w.AH;
    w.rankLimit = IWK[kIrank];
    w.prevRank = minMN;
    w.fca = w.fc;

    int ierr = -1;
    while (ierr == -1) {
        // 2. Scaling of the variables, 3. a new Jacobian.
        ScaleVariables(w);
        if (w.k >= 1) w.rankLimit = minMN;
        if (const int err = NewJacobian(w)) return err;

        for (bool redo = true; redo;) {
            // 4. The scaled linear problem, 5. its decomposition, 6. the correction.
            ScaleLinearProblem(w);
            if (constrained_qr::Decompose(w.qr, w.rankLimit, cond) != constrained_qr::kOk)
                return kDecompositionFailed;
            ScaledSolve(w, w.F, w.Y);
            w.sumx = 0.0;
            for (int i = 0; i < N; ++i) {
                if (!std::isfinite(w.Y[i])) return kSolutionFailed;
                w.DX[i] = w.Y[i] * w.XW[i];
                w.sumx += w.Y[i] * w.Y[i];
            }
            // 7. The a-priori damping factor.
            if (w.k >= 1 && w.nonlin > 1) APrioriDamping(w);
            // 8. to 11. Trial iterates until one is accepted or the damping gives up.
            redo = false;
            const int outcome = Trials(w);
            if (outcome == kTrialRedo)
                redo = true;
            else if (outcome == kTrialAccepted)
                ierr = w.k >= nitmax ? kIterationLimit : -1;
            else
                ierr = outcome;
        }
    }

    if (ierr == kConverged) {
        if (w.nonlin > 1)
            for (int i = 0; i < N; ++i) x[i] += w.DXBAR[i];
        if (w.qr.rank < minMN) ierr = kRankDeficient;
    }
    return ierr;
}

void NLSCon::ScaleVariables(Work& w) {
    const double small = MachineConstant(6);
    const bool fixedScaling = Opt(kOptFixedScaling) == 1;
    for (int i = 0; i < N; ++i) {
        if (fixedScaling)
            w.XW[i] = XSCAL[i];
        else
            w.XW[i] = std::max({XSCAL[i], (std::fabs(x[i]) + std::fabs(w.XA[i])) / 2.0, small});
    }
}

int NLSCon::NewJacobian(Work& w) {
    if (Opt(kOptJacobian) == 1 && jac) {
        int ifail = 0;
        std::fill(w.J, w.J + static_cast<long>(M) * N, 0.0);
        jac(x, w.J, &ifail);
        return ifail < 0 ? kJacobianFailed : 0;
    }
    // Forward differences, one variable at a time.
    std::copy(x, x + N, w.XT);
    for (int j = 0; j < N; ++j) {
        const double xj = x[j];
        double delta = kDifferenceStep * std::max({std::fabs(xj), kAjmin, w.XW[j]});
        if (xj < 0.0) delta = -delta;
        w.XT[j] = xj + delta;
        if (Evaluate(w, w.XT, w.FT) != 0) return kResidualFailed;
        w.XT[j] = xj;
        double* column = w.J + static_cast<long>(j) * M;
        for (int i = 0; i < M; ++i) column[i] = (w.FT[i] - w.F[i]) / delta;
    }
    return 0;
}

// Columns times -XW (the solution is then the correction in scaled
// variables); constraint rows divided by their largest element, fit rows
// weighted, unless row scaling is off.
void NLSCon::ScaleLinearProblem(Work& w) {
    const bool rowScaling = Opt(kOptNoRowScaling) != 1;
    for (int j = 0; j < N; ++j) {
        const double* from = w.J + static_cast<long>(j) * M;
        double* to = w.A + static_cast<long>(j) * M;
        for (int i = 0; i < M; ++i) to[i] = -from[i] * w.XW[j];
    }
    for (int i = 0; i < M; ++i) {
        double factor = 1.0;
        if (rowScaling) {
            if (i < w.mcon) {
                double largest = 0.0;
                for (int j = 0; j < N; ++j)
                    largest = std::max(largest, std::fabs(w.A[static_cast<long>(j) * M + i]));
                if (largest != 0.0) factor = 1.0 / largest;
            } else {
                factor = w.FW[i - w.mcon];
            }
        }
        w.RF[i] = factor;
        if (factor != 1.0)
            for (int j = 0; j < N; ++j) w.A[static_cast<long>(j) * M + i] *= factor;
    }
}

void NLSCon::APrioriDamping(Work& w) {
    double* diff = w.XT;  // free until the trial
    for (int i = 0; i < N; ++i) diff[i] = (w.DX[i] - w.DXBARP[i]) / w.XW[i];
    if (M > N || w.prevRank != M) {
        ScaledSolve(w, w.Q, w.Y);
        for (int i = 0; i < N; ++i) diff[i] -= w.Y[i];
    }
    double s = 0.0;
    for (int i = 0; i < N; ++i) s += diff[i] * diff[i];
    if (w.qr.rank < N) {
        for (int i = 0; i < N; ++i) diff[i] = w.DXBARP[i] / w.XW[i];
        s -= constrained_qr::NullSpaceNorm2(w.qr, diff, w.V);
    }
    const double a = w.sumxPrev * w.sumxbarPrev;
    const double b = s * w.sumx;
    if (a * w.fcmin * w.fcmin >= b) {
        w.fc = 1.0;
        if (w.fca >= 1.0) ++w.fastSteps;
    } else {
        const double fcpri = w.fca * std::sqrt(a / b);
        w.fc = std::min(1.0, fcpri);
        if (fcpri > 10.0) ++w.fastSteps;
    }
    if (w.bounded) w.fc = std::min(w.fc, w.fca * w.fcband);
}

// 8. Trial iterates X + FC DX until one is accepted (kTrialAccepted), the
// rank must drop (kTrialRedo), the iteration converged (kConverged) or
// failed (an error code).
int NLSCon::Trials(Work& w) {
    for (;;) {
        for (int i = 0; i < N; ++i) w.XT[i] = x[i] + w.fc * w.DX[i];
        if (w.nonlin == 1) {
            std::copy(w.XT, w.XT + N, x);
            return kConverged;
        }
        int ifail = 0;
        fcn(w.XT, w.FT, &ifail);
        if (ifail < 0) return kResidualFailed;
        // Residuals that are not numbers there are refused like a point the
        // function could not evaluate.
        bool finite = true;
        if (ifail == 0)
            for (int i = 0; i < M && finite; ++i) finite = std::isfinite(w.FT[i]);
        if (ifail == 1 || ifail == 2 || !finite) {
            double reduced = w.fc / 2.0;
            if (ifail == 2) {
                const double factor = w.FT[0];
                if (!(factor > 0.0 && factor < 1.0)) return kJacobianFailed;
                reduced = w.fc * factor;
            }
            if (w.fc > w.fcmin) reduced = std::max(reduced, w.fcmin);
            if (w.bounded) reduced = std::max(reduced, w.fc / w.fcband);
            if (reduced < w.fcmin) return kDampingTooSmall;
            w.fc = reduced;
            continue;
        }
        for (int i = 0; i < MFIT; ++i) w.FT[w.mcon + i] -= FI[i];

        // 9. The simplified correction and the convergence test.
        ScaledSolve(w, w.FT, w.Y);
        w.sumxbar = 0.0;
        for (int i = 0; i < N; ++i) {
            w.DXBAR[i] = w.Y[i] * w.XW[i];
            w.sumxbar += w.Y[i] * w.Y[i];
        }
        if (ConvergenceTest(w)) {
            std::copy(w.XT, w.XT + N, x);
            return kConverged;
        }

        // 10. Monotonicity test.
        if (w.sumxbar > w.sumx) {
            double s = 0.0;
            for (int i = 0; i < N; ++i) {
                const double v = ((w.fc - 1.0) * w.DX[i] + w.DXBAR[i]) / w.XW[i];
                s += v * v;
            }
            double reduced = 0.5 * w.fc * w.fc * std::sqrt(w.sumx / s);
            if (w.bounded) reduced = std::max(reduced, w.fc / w.fcband);
            w.fastSteps = 0;
            if (reduced >= w.fcmin) {
                w.fc = reduced;
                continue;
            }
            // Damping cannot help at this rank: drop the weakest direction.
            if (w.qr.rank <= 1) return kDampingTooSmall;
            w.rankLimit = w.qr.rank - 1;
            if (w.k == 0) w.fc = w.fcmin;
            return kTrialRedo;
        }

        AcceptStep(w);
        return kTrialAccepted;
    }
}

bool NLSCon::ConvergenceTest(Work& w) {
    const double dxNorm = std::sqrt(w.sumx / N);
    const double dxbarNorm = std::sqrt(w.sumxbar / N);
    switch (w.mode) {
        case 1:
            return dxbarNorm <= RTOL && w.fastSteps >= 3;
        case 2:
            return dxNorm <= RTOL;
        case 3: {
            // Against the norm of the run's previous failed test, whichever
            // solve it came from.
            NLSConRun& history = run ? *run : NLSConRun::OfThisThread();
            const double drop = history.Mode3Norm() - dxNorm;
            const bool converged = drop >= 0.0 && drop < RTOL;
            if (!converged) history.SetMode3Norm(dxNorm);
            return converged;
        }
        default:  // 0, the standard test, also for unknown modes
            return (dxbarNorm <= RTOL && w.fastSteps >= 3) || dxNorm <= RTOL;
    }
}

// 11. The trial becomes the iterate; what the next a-priori estimate needs
// is kept.
void NLSCon::AcceptStep(Work& w) {
    for (int i = 0; i < M; ++i) {
        double q = 0.0;
        if (i >= w.mcon) {
            q = w.FT[i];
            for (int j = 0; j < N; ++j) q += w.J[static_cast<long>(j) * M + i] * w.DXBAR[j];
        }
        w.Q[i] = q;
    }
    std::copy(w.DXBAR, w.DXBAR + N, w.DXBARP);
    w.sumxPrev = w.sumx;
    w.sumxbarPrev = w.sumxbar;
    w.prevRank = w.qr.rank;
    w.fca = w.fc;
    std::copy(x, x + N, w.XA);
    std::copy(w.XT, w.XT + N, x);
    std::copy(w.FT, w.FT + M, w.F);
    ++w.k;
}
