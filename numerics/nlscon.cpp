#include "numerics/nlscon.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "numerics/deccon.h"
#include "platform/mfc/cmemoryexception.h"
#include "services/assertn.h"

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
    IOPT[2 - 1] = 0;
    IOPT[3 - 1] = this->jac ? 1 : 0;
    IOPT[9 - 1] = iscal;
    IOPT[12 - 1] = 9;
    IOPT[14 - 1] = 9;
    IOPT[16 - 1] = 2;
    IOPT[20 - 1] = 9;
    IOPT[21 - 1] = 0;
    IOPT[31 - 1] = nonlin;
    IOPT[32 - 1] = 0;
    IOPT[36 - 1] = convergenceMode;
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
            case 2:
            case 9:
            case 19:
            case 21:
            case 22:
                hi = 1;
                break;
            case 3:
            case 11:
            case 15:
                hi = 3;
                break;
            case 13:
                hi = 6;
                break;
            case 12:
            case 14:
            case 16:
            case 20:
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

    for (int i : {12, 14})
        if (IOPT[i - 1] < 1 || IOPT[i - 1] > 99) IOPT[i - 1] = 6;
    // Report where the free parts of the arrays begin even on early errors.
    IWK[kFirstFreeInt] = kHeader + 1;
    IWK[kFirstFreeReal] = kHeader + 1;
    if (!fcn) return kBadSizes;
    if (const int err = CheckInput()) return err;

    int& nonlin = IOPT[31 - 1];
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
    if (IOPT[3 - 1] == 0) IOPT[3 - 1] = 2;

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
    if (IOPT[38 - 1] == 1 && RWK[kFcband] < 1.0) RWK[kFcband] = 10.0;
    w.fcStart = IOPT[31 - 1] <= 2 && !fcstartGiven ? 1.0 : RWK[kFcstart];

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

int NLSCon::Iterate(Work& w, int* IWK, double* RWK) {
    const double small = MachineConstant(6);
    const int mcon = w.mcon;
    const int nonlin = IOPT[31 - 1];
    const bool analyticJacobian = IOPT[3 - 1] == 1 && jac;
    const bool fixedScaling = IOPT[9 - 1] == 1;
    const bool rowScaling = IOPT[35 - 1] != 1;
    const int mode = IOPT[36 - 1];
    const bool bounded = IOPT[38 - 1] == 1;
    const int nitmax = IWK[kNitmax];
    const double fcmin = RWK[kFcmin];
    const double fcband = RWK[kFcband];
    const double cond = RWK[kCond];
    const int minMN = std::min(M, N);

    // The residuals at a point: constraint values, then model minus measurement.
    auto evaluate = [&](const double* at, double* f) {
        int ifail = 0;
        fcn(at, f, &ifail);
        for (int i = 0; i < MFIT; ++i) f[mcon + i] -= FI[i];
        return ifail;
    };
    auto copy = [](const double* from, double* to, int n) { std::copy(from, from + n, to); };

    // 1. The start point.
    if (evaluate(x, w.F) != 0) return kResidualFailed;
    double fc = std::clamp(w.fcStart, fcmin, 1.0);
    copy(x, w.XA, N);

    deccon::Factors qr;
    qr.a = w.A;
    qr.m = M;
    qr.n = N;
    qr.mcon = mcon;
    qr.pivot = w.pivot;
    qr.d = w.D;
    qr.ah = w.AH;

    int k = 0;
    int rankLimit = IWK[kIrank];
    int fastSteps = 0;
    int prevRank = minMN;
    double fca = fc;
    double sumxPrev = 0.0, sumxbarPrev = 0.0;
    double sumx = 0.0, sumxbar = 0.0;
    int ierr = -1;

    auto scaledSolve = [&](const double* rhs, double* y) {
        for (int i = 0; i < M; ++i) w.B[i] = rhs[i] * w.RF[i];
        deccon::Solve(qr, w.B, y, w.V);
    };

    while (ierr == -1) {
        // 2. Scaling of the variables.
        for (int i = 0; i < N; ++i) {
            if (fixedScaling)
                w.XW[i] = XSCAL[i];
            else
                w.XW[i] = std::max({XSCAL[i], (std::fabs(x[i]) + std::fabs(w.XA[i])) / 2.0, small});
        }
        if (k >= 1) rankLimit = minMN;

        // 3. A new Jacobian.
        if (analyticJacobian) {
            int ifail = 0;
            std::fill(w.J, w.J + static_cast<long>(M) * N, 0.0);
            jac(x, w.J, &ifail);
            if (ifail < 0) return kJacobianFailed;
        } else {
            copy(x, w.XT, N);
            for (int j = 0; j < N; ++j) {
                const double xj = x[j];
                double delta = kDifferenceStep * std::max({std::fabs(xj), kAjmin, w.XW[j]});
                if (xj < 0.0) delta = -delta;
                w.XT[j] = xj + delta;
                if (evaluate(w.XT, w.FT) != 0) return kResidualFailed;
                w.XT[j] = xj;
                double* column = w.J + static_cast<long>(j) * M;
                for (int i = 0; i < M; ++i) column[i] = (w.FT[i] - w.F[i]) / delta;
            }
        }

        bool redo = true;
        while (redo) {
            redo = false;
            // 4. The scaled linear problem.
            for (int j = 0; j < N; ++j) {
                const double* from = w.J + static_cast<long>(j) * M;
                double* to = w.A + static_cast<long>(j) * M;
                for (int i = 0; i < M; ++i) to[i] = -from[i] * w.XW[j];
            }
            for (int i = 0; i < M; ++i) {
                double factor = 1.0;
                if (rowScaling) {
                    if (i < mcon) {
                        double largest = 0.0;
                        for (int j = 0; j < N; ++j)
                            largest =
                                std::max(largest, std::fabs(w.A[static_cast<long>(j) * M + i]));
                        if (largest != 0.0) factor = 1.0 / largest;
                    } else {
                        factor = w.FW[i - mcon];
                    }
                }
                w.RF[i] = factor;
                if (factor != 1.0)
                    for (int j = 0; j < N; ++j) w.A[static_cast<long>(j) * M + i] *= factor;
            }

            // 5. Decomposition, 6. the correction.
            if (deccon::Decompose(qr, rankLimit, cond) != deccon::kOk) return kDecompositionFailed;
            scaledSolve(w.F, w.Y);
            sumx = 0.0;
            for (int i = 0; i < N; ++i) {
                if (!std::isfinite(w.Y[i])) return kSolutionFailed;
                w.DX[i] = w.Y[i] * w.XW[i];
                sumx += w.Y[i] * w.Y[i];
            }

            // 7. The a-priori damping factor.
            if (k >= 1 && nonlin > 1) {
                double* diff = w.XT;  // free until the trial
                for (int i = 0; i < N; ++i) diff[i] = (w.DX[i] - w.DXBARP[i]) / w.XW[i];
                if (M > N || prevRank != M) {
                    scaledSolve(w.Q, w.Y);
                    for (int i = 0; i < N; ++i) diff[i] -= w.Y[i];
                }
                double s = 0.0;
                for (int i = 0; i < N; ++i) s += diff[i] * diff[i];
                if (qr.rank < N) {
                    for (int i = 0; i < N; ++i) diff[i] = w.DXBARP[i] / w.XW[i];
                    s -= deccon::NullSpaceNorm2(qr, diff, w.V);
                }
                const double a = sumxPrev * sumxbarPrev;
                const double b = s * sumx;
                if (a * fcmin * fcmin >= b) {
                    fc = 1.0;
                    if (fca >= 1.0) ++fastSteps;
                } else {
                    const double fcpri = fca * std::sqrt(a / b);
                    fc = std::min(1.0, fcpri);
                    if (fcpri > 10.0) ++fastSteps;
                }
                if (bounded) fc = std::min(fc, fca * fcband);
            }

            // 8. Trial iterates until one is accepted or the damping gives up.
            for (;;) {
                for (int i = 0; i < N; ++i) w.XT[i] = x[i] + fc * w.DX[i];
                if (nonlin == 1) {
                    copy(w.XT, x, N);
                    ierr = kConverged;
                    break;
                }
                int ifail = 0;
                fcn(w.XT, w.FT, &ifail);
                if (ifail < 0) return kResidualFailed;
                // Residuals that are not numbers there are refused like a
                // point the function could not evaluate.
                bool finite = true;
                if (ifail == 0)
                    for (int i = 0; i < M && finite; ++i) finite = std::isfinite(w.FT[i]);
                if (ifail == 1 || ifail == 2 || !finite) {
                    double reduced = fc / 2.0;
                    if (ifail == 2) {
                        const double factor = w.FT[0];
                        if (!(factor > 0.0 && factor < 1.0)) return kJacobianFailed;
                        reduced = fc * factor;
                    }
                    if (fc > fcmin) reduced = std::max(reduced, fcmin);
                    if (bounded) reduced = std::max(reduced, fc / fcband);
                    if (reduced < fcmin) return kDampingTooSmall;
                    fc = reduced;
                    continue;
                }
                for (int i = 0; i < MFIT; ++i) w.FT[mcon + i] -= FI[i];

                // 9. The simplified correction and the convergence test.
                scaledSolve(w.FT, w.Y);
                sumxbar = 0.0;
                for (int i = 0; i < N; ++i) {
                    w.DXBAR[i] = w.Y[i] * w.XW[i];
                    sumxbar += w.Y[i] * w.Y[i];
                }
                const double dxNorm = std::sqrt(sumx / N);
                const double dxbarNorm = std::sqrt(sumxbar / N);
                bool converged = false;
                switch (mode) {
                    case 1:
                        converged = dxbarNorm <= RTOL && fastSteps >= 3;
                        break;
                    case 2:
                        converged = dxNorm <= RTOL;
                        break;
                    case 3: {
                        // Against the norm of the run's previous failed test,
                        // whichever solve it came from.
                        NLSConRun& history = run ? *run : NLSConRun::OfThisThread();
                        const double drop = history.Mode3Norm() - dxNorm;
                        converged = drop >= 0.0 && drop < RTOL;
                        if (!converged) history.SetMode3Norm(dxNorm);
                        break;
                    }
                    default:  // 0, the standard test, also for unknown modes
                        converged = (dxbarNorm <= RTOL && fastSteps >= 3) || dxNorm <= RTOL;
                        break;
                }
                if (converged) {
                    copy(w.XT, x, N);
                    ierr = kConverged;
                    break;
                }

                // 10. Monotonicity test.
                if (sumxbar > sumx) {
                    double s = 0.0;
                    for (int i = 0; i < N; ++i) {
                        const double v = ((fc - 1.0) * w.DX[i] + w.DXBAR[i]) / w.XW[i];
                        s += v * v;
                    }
                    double reduced = 0.5 * fc * fc * std::sqrt(sumx / s);
                    if (bounded) reduced = std::max(reduced, fc / fcband);
                    fastSteps = 0;
                    if (reduced >= fcmin) {
                        fc = reduced;
                        continue;
                    }
                    // Damping cannot help at this rank: drop the weakest direction.
                    if (qr.rank <= 1) return kDampingTooSmall;
                    rankLimit = qr.rank - 1;
                    if (k == 0) fc = fcmin;
                    redo = true;
                    break;
                }

                // 11. The step is accepted.
                for (int i = 0; i < M; ++i) {
                    double q = 0.0;
                    if (i >= mcon) {
                        q = w.FT[i];
                        for (int j = 0; j < N; ++j)
                            q += w.J[static_cast<long>(j) * M + i] * w.DXBAR[j];
                    }
                    w.Q[i] = q;
                }
                copy(w.DXBAR, w.DXBARP, N);
                sumxPrev = sumx;
                sumxbarPrev = sumxbar;
                prevRank = qr.rank;
                fca = fc;
                copy(x, w.XA, N);
                copy(w.XT, x, N);
                copy(w.FT, w.F, M);
                ++k;
                if (k >= nitmax) ierr = kIterationLimit;
                break;
            }
        }
    }

    if (ierr == kConverged) {
        if (nonlin > 1)
            for (int i = 0; i < N; ++i) x[i] += w.DXBAR[i];
        if (qr.rank < minMN) ierr = kRankDeficient;
    }
    return ierr;
}
