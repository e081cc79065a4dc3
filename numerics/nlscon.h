#pragma once

// The solver of non-linear least-squares problems with non-linear equality
// constraints shared by the fits and the orientations: a damped Gauss-Newton
// iteration whose linear subproblems are solved by a constrained Householder
// QR decomposition with column pivoting and rank decision.
//
//   NLSCon solver(this, &Colinear::Residuals, &Colinear::Jacobian, N, M, MFIT,
//                 x, fi, xscal, rtol, 200, 4, 1, 0);
//   int ierr = solver.Solve();   // 0 or 1: converged; 2: iteration limit; ...
//
// x, FI and XSCAL are the caller's plain arrays (x[0] is the method's x(1));
// the first M - MFIT equations are the constraints, the last MFIT are fitted
// to FI.

#include <functional>
#include <memory>
#include <type_traits>

#include "numerics/nlscon_run.h"
#include "numerics/transform.h"

class NLSCon : public Transform {
    VANTREL_CLASS(NLSCon)

  public:
    // Residual function: fills f[0..M-1] at x[0..N-1]; *ifail is 0 on the call.
    using ResidualFunction = std::function<void(const double* x, double* f, int* ifail)>;
    // Jacobian function: fills a[(j - 1) * M + (i - 1)] = d f(i) / d x(j).
    using JacobianFunction = std::function<void(const double* x, double* a, int* ifail)>;

    // Error codes of Solve().
    enum {
        kConverged = 0,
        kRankDeficient = 1,
        kIterationLimit = 2,
        kDampingTooSmall = 3,
        kWorkTooShort = 10,
        kBadSizes = 20,
        kBadTolerance = 21,
        kBadScaling = 22,
        kBadOption = 30,
        kDecompositionFailed = 80,
        kSolutionFailed = 81,
        kResidualFailed = 82,
        kJacobianFailed = 83,
    };

    // The number of options in IOPT, and those the solver reads by name (the
    // method's 1-based numbers, as GetOption and SetOption take them).
    static constexpr int kNumOptions = 50;
    enum Option {
        kOptOneStepMode = 2,   // 0: one call runs the whole iteration
        kOptJacobian = 3,      // 1 the Jacobian function, 2 forward differences (0: 2)
        kOptFixedScaling = 9,  // 1: the scaling stays XSCAL; 0 adaptive
        kOptErrorUnit = 12,    // unit numbers of printed output: nothing is printed,
        kOptMonitorUnit = 14,  // but they must lie in 1 to 99
        kOptSolutionUnit = 16,
        kOptTimeUnit = 20,
        kOptStatistics = 21,      // 1: a statistical analysis after convergence (not built)
        kOptNonlinearity = 31,    // 1 linear to 4 extremely non-linear (0: 3)
        kOptRank1Updates = 32,    // 1: Broyden updates of the Jacobian (not built)
        kOptNoRowScaling = 35,    // 1: every row factor of the linear problem is 1
        kOptConvergence = 36,     // the convergence test, 0 to 3
        kOptBoundedDamping = 38,  // 1: the damping factor changes at most by FCBAND
    };

    // What each of the program's solves passes. The tolerance is read from
    // the settings store (section kToleranceSection) when a key is named, with
    // `tolerance` as its default; without a key it is fixed.
    struct Settings {
        const char* toleranceKey;
        double tolerance;
        int NITMAX;
        int nonlin;
        int iscal;
        bool analyticJacobian;
        int convergenceMode;
        int acceptedIERR;  // the largest code the caller uses as a result
    };
    static constexpr const char* kToleranceSection = "Regression";
    static const Settings kColinear;
    static const Settings kCoplanar;
    static const Settings kFitCylinder;
    static const Settings kRelativeOrientation;
    static const Settings kScaleTransform;

    NLSCon();
    // jac may be empty: the Jacobian is then formed by forward differences.
    NLSCon(ResidualFunction fcn, JacobianFunction jac, int N, int M, int MFIT, double* x,
           const double* FI, double* XSCAL, double RTOL, int NITMAX, int nonlin, int iscal,
           int convergenceMode);
    // The form the program's problems use: member functions of the problem
    // object (also inherited ones), either (x, f, ifail) or (x, f) answering
    // what would be left in ifail (0: evaluated); a null jac (nullptr or a
    // null member pointer) asks for forward differences.
    template <class P, class Fcn, class Jac>
    NLSCon(P* problem, Fcn fcn, Jac jac, int N, int M, int MFIT, double* x, const double* FI,
           double* XSCAL, double RTOL, int NITMAX, int nonlin, int iscal, int convergenceMode)
        : NLSCon(Bind(problem, fcn), Bind(problem, jac), N, M, MFIT, x, FI, XSCAL, RTOL, NITMAX,
                 nonlin, iscal, convergenceMode) {}
    NLSCon(const NLSCon&) = delete;
    NLSCon& operator=(const NLSCon&) = delete;
    ~NLSCon() override;

    // Runs the whole iteration once; returns IERR. x holds the solution, or
    // the last accepted iterate after a failure; XSCAL the final scaling.
    int Solve();

    // IERR: -1 until Solve() has run.
    int GetIERR() const { return IERR; }
    // True when the last Solve() converged (IERR 0 or 1). A result at the
    // iteration limit (IERR 2) may still be usable but is not converged.
    bool Converged() const { return IsConverged(IERR); }
    static bool IsConverged(int ierr) { return ierr == kConverged || ierr == kRankDeficient; }

    // IOPT(i), 1 <= i <= 50, before Solve(). The options this solver does not
    // carry out (one-step mode, rank-1 updates, differencing with feedback,
    // printing, statistics) run as the standard ones.
    int GetOption(int i) const;
    void SetOption(int i, int value);

    // The run whose reference norm convergence mode 3 uses and updates
    // (not owned; null: the calling thread's).
    void SetRun(NLSConRun* owner) { run = owner; }
    // The reference norm of convergence mode 3 of the calling thread's run.
    static double GetMode3Norm();

    // Machine constants 1 to 6: smallest normal, largest, 2^-53, 2^-52,
    // log10(2), the small threshold 4.94e-32; 0 for any other index.
    static double MachineConstant(int i);

  private:
    template <class P, class Fn>
    static ResidualFunction Bind(P* problem, Fn fn) {
        if constexpr (std::is_null_pointer_v<Fn>) {
            return {};
        } else {
            static_assert(std::is_member_function_pointer_v<Fn>);
            if (!problem || !fn) return {};
            return [problem, fn](const double* x, double* out, int* ifail) {
                if constexpr (std::is_invocable_v<Fn, P*, const double*, double*, int*>)
                    (problem->*fn)(x, out, ifail);
                else if constexpr (std::is_void_v<
                                       std::invoke_result_t<Fn, P*, const double*, double*>>)
                    (problem->*fn)(x, out);
                else
                    *ifail = static_cast<int>((problem->*fn)(x, out));
            };
        }
    }

    struct Work;
    int Driver(int* IWK, double* RWK);
    int CheckInput();
    int Iterate(Work& w, int* IWK, double* RWK);
    // The steps of one iteration.
    int Evaluate(const Work& w, const double* at, double* f);
    void ScaledSolve(Work& w, const double* rhs, double* y);
    void ScaleVariables(Work& w);
    int NewJacobian(Work& w);
    void ScaleLinearProblem(Work& w);
    void APrioriDamping(Work& w);
    int Trials(Work& w);
    bool ConvergenceTest(Work& w);
    void AcceptStep(Work& w);
    int& Opt(Option o) { return IOPT[o - 1]; }

    ResidualFunction fcn;
    JacobianFunction jac;
    int N = 0;
    int M = 0;
    int MFIT = 0;
    double* x = nullptr;
    double RTOL = 0.0;
    int IERR = -1;
    int LIWK = 0;
    int LRWK = 0;
    const double* FI = nullptr;
    double* XSCAL = nullptr;
    std::unique_ptr<double[]> FSCAL;
    std::unique_ptr<int[]> IOPT;  // IOPT[i - 1] is IOPT(i)
    int NITMAX = 0;
    NLSConRun* run = nullptr;
};

VANTREL_CLASS_RECORD(NLSCon);
