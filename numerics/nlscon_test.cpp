#include "numerics/nlscon.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <unsupported/Eigen/NonLinearOptimization>

namespace {

// A least-squares problem: the model values (constraints first), their
// Jacobian, and what they are fitted to.
struct Problem {
    int n = 0;
    int m = 0;
    int mfit = 0;
    std::function<void(const double*, double*)> model;
    std::function<void(const double*, double*)> jacobian;  // by columns, M rows
    std::vector<double> fi;
};

// Counts the calls a solver makes.
struct Counted {
    const Problem* p;
    int residualCalls = 0;
    int jacobianCalls = 0;
    void Residuals(const double* x, double* f, int* ifail) {
        ++residualCalls;
        p->model(x, f);
    }
    void Jacobian(const double* x, double* a, int* ifail) {
        ++jacobianCalls;
        p->jacobian(x, a);
    }
};

// y = p1 exp(p2 t) on noisy data (a fit with a non-zero residual).
Problem Exponential() {
    static const double t[] = {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5};
    static const double y[] = {2.05, 2.61, 3.37, 4.39, 5.42, 7.21, 9.06, 11.79};
    Problem p;
    p.n = 2;
    p.m = p.mfit = 8;
    p.fi.assign(y, y + 8);
    p.model = [](const double* x, double* f) {
        for (int i = 0; i < 8; ++i) f[i] = x[0] * std::exp(x[1] * t[i]);
    };
    p.jacobian = [](const double* x, double* a) {
        for (int i = 0; i < 8; ++i) {
            a[i] = std::exp(x[1] * t[i]);
            a[8 + i] = x[0] * t[i] * std::exp(x[1] * t[i]);
        }
    };
    return p;
}

// The Rosenbrock valley as a fit: 10 (x2 - x1^2) -> 0 and x1 -> 1.
Problem Rosenbrock() {
    Problem p;
    p.n = 2;
    p.m = p.mfit = 2;
    p.fi = {0.0, 1.0};
    p.model = [](const double* x, double* f) {
        f[0] = 10.0 * (x[1] - x[0] * x[0]);
        f[1] = x[0];
    };
    p.jacobian = [](const double* x, double* a) {
        a[0] = -20.0 * x[0];
        a[1] = 1.0;
        a[2] = 10.0;
        a[3] = 0.0;
    };
    return p;
}

// A straight line a + b t through points that do not lie on it: linear.
Problem Line() {
    static const double t[] = {0.0, 1.0, 2.0, 3.0, 4.0};
    Problem p;
    p.n = 2;
    p.m = p.mfit = 5;
    p.fi = {1.1, 2.9, 5.2, 7.1, 8.8};
    p.model = [](const double* x, double* f) {
        for (int i = 0; i < 5; ++i) f[i] = x[0] + x[1] * t[i];
    };
    p.jacobian = [](const double* x, double* a) {
        for (int i = 0; i < 5; ++i) {
            a[i] = 1.0;
            a[5 + i] = t[i];
        }
    };
    return p;
}

// The point of the circle x^2 + y^2 = 4 nearest to measured points: the
// circle is a constraint, the points are fitted.
using Points = std::vector<std::array<double, 2>>;
const Points kNearCircle = {{1.2, 1.5}, {1.3, 1.6}, {1.1, 1.7}, {1.35, 1.45}};
// Far from the circle the constraint's curvature slows Gauss-Newton down.
const Points kFarFromCircle = {{1.0, 2.0}, {2.0, 1.5}, {1.5, 3.0}, {2.5, 2.5}};

Problem Circle(const Points& points) {
    const int n = static_cast<int>(points.size());
    Problem p;
    p.n = 2;
    p.mfit = 2 * n;
    p.m = 1 + 2 * n;
    for (const auto& q : points) {
        p.fi.push_back(q[0]);
        p.fi.push_back(q[1]);
    }
    p.model = [n](const double* x, double* f) {
        f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
        for (int i = 0; i < n; ++i) {
            f[1 + 2 * i] = x[0];
            f[2 + 2 * i] = x[1];
        }
    };
    p.jacobian = [n, m = p.m](const double* x, double* a) {
        a[0] = 2.0 * x[0];
        a[m] = 2.0 * x[1];
        for (int i = 0; i < n; ++i) {
            a[1 + 2 * i] = 1.0;
            a[2 + 2 * i] = 0.0;
            a[m + 1 + 2 * i] = 0.0;
            a[m + 2 + 2 * i] = 1.0;
        }
    };
    return p;
}

std::vector<double> CircleAnswer(const Points& points) {
    double mx = 0.0, my = 0.0;
    for (const auto& q : points) {
        mx += q[0];
        my += q[1];
    }
    const double r = std::hypot(mx, my);
    return {2.0 * mx / r, 2.0 * my / r};
}

// y = p1 t, with p2 not entering the model at all: its Jacobian column is 0.
Problem ZeroColumn() {
    Problem p;
    p.n = 2;
    p.m = p.mfit = 3;
    p.fi = {2.0, 4.0, 6.0};
    p.model = [](const double* x, double* f) {
        for (int i = 0; i < 3; ++i) f[i] = x[0] * (i + 1);
    };
    p.jacobian = [](const double* x, double* a) {
        for (int i = 0; i < 3; ++i) {
            a[i] = i + 1;
            a[3 + i] = 0.0;
        }
    };
    return p;
}

// The linear least-squares solution of the problem linearised at x.
std::vector<double> GaussNewtonStep(const Problem& p, const std::vector<double>& x) {
    Eigen::MatrixXd jac(p.m, p.n);
    p.jacobian(x.data(), jac.data());
    Eigen::VectorXd f(p.m);
    p.model(x.data(), f.data());
    for (int i = 0; i < p.m; ++i) f[i] -= p.fi[i];
    Eigen::VectorXd dx = jac.colPivHouseholderQr().solve(-f);
    std::vector<double> out(x);
    for (int i = 0; i < p.n; ++i) out[i] += dx[i];
    return out;
}

// The optimum found by Levenberg-Marquardt.
std::vector<double> ReferenceOptimum(const Problem& p, std::vector<double> start) {
    struct Functor {
        const Problem& p;
        int values() const { return p.m; }
        int inputs() const { return p.n; }
        int operator()(const Eigen::VectorXd& x, Eigen::VectorXd& f) const {
            p.model(x.data(), f.data());
            for (int i = 0; i < p.m; ++i) f[i] -= p.fi[i];
            return 0;
        }
        int df(const Eigen::VectorXd& x, Eigen::MatrixXd& jac) const {
            p.jacobian(x.data(), jac.data());
            return 0;
        }
    } functor{p};
    Eigen::VectorXd x = Eigen::Map<Eigen::VectorXd>(start.data(), p.n);
    Eigen::LevenbergMarquardt<Functor, double> lm(functor);
    lm.parameters.ftol = 1e-15;
    lm.parameters.xtol = 1e-15;
    lm.parameters.maxfev = 10000;
    lm.minimize(x);
    // Levenberg-Marquardt stops on its own tolerances; a few plain
    // Gauss-Newton steps take its answer to full precision.
    std::vector<double> out(x.data(), x.data() + p.n);
    for (int i = 0; i < 20; ++i) out = GaussNewtonStep(p, out);
    return out;
}

struct Case {
    std::string name;
    Problem problem;
    std::vector<double> start;
    std::vector<double> xscal;
    double rtol;
    int nitmax;
    int nonlin;
    int iscal;
    int mode;
    bool analytic;
    int expectedIerr;
    std::vector<double> expected;  // empty: the Levenberg-Marquardt optimum
    double relTol;
    int expectedResidualCalls;  // -1: not fixed
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// One row: the problem, its start and scaling, the solver's options (rtol,
// NITMAX, problem class, scaling option, convergence mode, analytic
// Jacobian or differences), then the IERR, the x expected (empty: the
// Levenberg-Marquardt optimum) to the relative tolerance, and the number of
// residual calls (-1: not fixed).
Case Row(std::string name, Problem problem, std::vector<double> start, std::vector<double> xscal,
         double rtol, int nitmax, int nonlin, int iscal, int mode, bool analytic, int ierr,
         std::vector<double> expected, double relTol, int residualCalls) {
    return Case{std::move(name),
                std::move(problem),
                std::move(start),
                std::move(xscal),
                rtol,
                nitmax,
                nonlin,
                iscal,
                mode,
                analytic,
                ierr,
                std::move(expected),
                relTol,
                residualCalls};
}

class NLSConTable : public testing::TestWithParam<Case> {};

TEST_P(NLSConTable, SolvesAsExpected) {
    const Case& c = GetParam();
    Counted counted{&c.problem};
    std::vector<double> x = c.start;
    std::vector<double> xscal = c.xscal;
    NLSCon solver(&counted, &Counted::Residuals, c.analytic ? &Counted::Jacobian : nullptr,
                  c.problem.n, c.problem.m, c.problem.mfit, x.data(), c.problem.fi.data(),
                  xscal.data(), c.rtol, c.nitmax, c.nonlin, c.iscal, c.mode);
    EXPECT_EQ(solver.GetIERR(), -1);
    const int ierr = solver.Solve();
    EXPECT_EQ(ierr, c.expectedIerr);
    EXPECT_EQ(solver.GetIERR(), ierr);
    EXPECT_EQ(solver.Converged(), ierr <= 1);
    const std::vector<double> expected =
        c.expected.empty() ? ReferenceOptimum(c.problem, c.start) : c.expected;
    for (int i = 0; i < c.problem.n; ++i)
        EXPECT_NEAR(x[i], expected[i], c.relTol * std::max(1.0, std::fabs(expected[i])))
            << "x(" << i + 1 << ")";
    if (c.expectedResidualCalls >= 0) {
        EXPECT_EQ(counted.residualCalls, c.expectedResidualCalls);
    }
    if (!c.analytic) {
        EXPECT_EQ(counted.jacobianCalls, 0);
    }
}

std::vector<Case> Cases() {
    const Problem line = Line();
    // The least-squares line through the points, in closed form.
    const double tm = 2.0, ym = (1.1 + 2.9 + 5.2 + 7.1 + 8.8) / 5.0;
    double sty = 0.0, stt = 0.0;
    for (int i = 0; i < 5; ++i) {
        sty += (i - tm) * (line.fi[i] - ym);
        stt += (i - tm) * (i - tm);
    }
    const std::vector<double> lineAnswer = {ym - sty / stt * tm, sty / stt};
    const Problem expo = Exponential();
    const std::vector<double> expoStart = {1.0, 0.1};
    // With a residual left at the optimum, the simplified correction is much
    // smaller than the distance still to go, hence the tight tolerances.
    std::vector<Case> cases = {
        // One Gauss-Newton step is the solution; the residuals are never
        // evaluated there.
        Row("LinearOneStep", line, {0.0, 0.0}, {1.0, 1.0}, 1e-10, 50, 1, 0, 0, true, 0, lineAnswer,
            1e-12, 1),
        Row("LinearOneStepDifferences", line, {3.0, -1.0}, {1.0, 1.0}, 1e-10, 50, 1, 1, 0, false, 0,
            lineAnswer, 1e-9, 3),
        Row("ExponentialMildly", expo, expoStart, {0.0, 0.0}, 1e-12, 50, 2, 0, 0, true, 0, {}, 1e-8,
            -1),
        Row("ExponentialHighly", expo, expoStart, {0.0, 0.0}, 1e-12, 50, 3, 0, 0, true, 0, {}, 1e-8,
            -1),
        Row("ExponentialExtremely", expo, expoStart, {1.0, 1.0}, 1e-12, 50, 4, 1, 0, true, 0, {},
            1e-8, -1),
        Row("RosenbrockAnalytic", Rosenbrock(), {-1.2, 1.0}, {1.0, 1.0}, 1e-10, 100, 4, 1, 0, true,
            0, {1.0, 1.0}, 1e-8, -1),
        Row("RosenbrockDifferences", Rosenbrock(), {-1.2, 1.0}, {0.0, 0.0}, 1e-10, 100, 3, 0, 0,
            false, 0, {1.0, 1.0}, 1e-8, -1),
        Row("CircleConstraint", Circle(kNearCircle), {1.0, 1.0}, {1.0, 1.0}, 1e-10, 50, 3, 1, 0,
            true, 0, CircleAnswer(kNearCircle), 1e-8, -1),
        Row("CircleConstraintDifferences", Circle(kNearCircle), {0.5, 2.5}, {0.0, 0.0}, 1e-10, 50,
            4, 0, 0, false, 0, CircleAnswer(kNearCircle), 1e-8, -1),
        // Convergence on the correction itself, where the simplified
        // correction would stop too early.
        Row("CircleFarConstraint", Circle(kFarFromCircle), {1.0, 1.0}, {1.0, 1.0}, 1e-10, 100, 3, 1,
            2, true, 0, CircleAnswer(kFarFromCircle), 1e-8, -1),
        // The free variable keeps its start value (minimum-norm correction).
        Row("ZeroColumn", ZeroColumn(), {0.5, 7.0}, {1.0, 1.0}, 1e-10, 50, 3, 1, 0, true, 1,
            {2.0, 7.0}, 1e-10, -1),
        Row("ZeroColumnDifferences", ZeroColumn(), {0.5, 7.0}, {1.0, 1.0}, 1e-10, 50, 2, 1, 0,
            false, 1, {2.0, 7.0}, 1e-10, -1),
        // The iteration limit: the first full step is the last iterate.
        Row("IterationLimit", expo, {2.0, 0.45}, {1.0, 1.0}, 1e-10, 1, 2, 1, 0, true, 2,
            GaussNewtonStep(expo, {2.0, 0.45}), 1e-12, 2),
        Row("ConvergenceMode1", expo, expoStart, {1.0, 1.0}, 1e-12, 50, 3, 1, 1, true, 0, {}, 1e-8,
            -1),
        Row("ConvergenceMode2", expo, expoStart, {1.0, 1.0}, 1e-12, 50, 3, 1, 2, true, 0, {}, 1e-8,
            -1),
        Row("ConvergenceMode3", expo, expoStart, {1.0, 1.0}, 1e-12, 50, 3, 1, 3, true, 0, {}, 1e-8,
            -1),
        Row("ConvergenceMode1Differences", Rosenbrock(), {-1.2, 1.0}, {1.0, 1.0}, 1e-8, 100, 4, 1,
            1, false, 0, {1.0, 1.0}, 1e-8, -1),
    };
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Problems, NLSConTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Input errors are found before the first residual evaluation and leave the
// start values alone.
TEST(NLSCon, InputErrorsCallNothing) {
    const Problem p = Exponential();
    struct Bad {
        const char* name;
        int n, m, mfit;
        double rtol;
        double xscal1;
        int expected;
    } bad[] = {
        {"N = 0", 0, 8, 8, 1e-6, 1.0, 20},     {"N < 0", -1, 8, 8, 1e-6, 1.0, 20},
        {"M = 0", 2, 0, 0, 1e-6, 1.0, 20},     {"M < MFIT", 2, 7, 8, 1e-6, 1.0, 20},
        {"MFIT < 0", 2, 8, -1, 1e-6, 1.0, 20}, {"RTOL = 0", 2, 8, 8, 0.0, 1.0, 21},
        {"RTOL < 0", 2, 8, 8, -1e-6, 1.0, 21}, {"XSCAL < 0", 2, 8, 8, 1e-6, -1e-3, 22},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        Counted counted{&p};
        std::vector<double> x = {1.0, 0.1};
        std::vector<double> xscal = {1.0, b.xscal1};
        NLSCon solver(&counted, &Counted::Residuals, &Counted::Jacobian, b.n, b.m, b.mfit, x.data(),
                      p.fi.data(), xscal.data(), b.rtol, 50, 3, 0, 0);
        EXPECT_EQ(solver.Solve(), b.expected);
        EXPECT_FALSE(solver.Converged());
        EXPECT_EQ(counted.residualCalls, 0);
        EXPECT_EQ(counted.jacobianCalls, 0);
        EXPECT_EQ(x, (std::vector<double>{1.0, 0.1}));
        EXPECT_EQ(xscal, (std::vector<double>{1.0, b.xscal1}));
    }
}

TEST(NLSCon, OptionOutOfRangeIsCode30) {
    const Problem p = Exponential();
    Counted counted{&p};
    std::vector<double> x = {1.0, 0.1}, xscal = {1.0, 1.0};
    NLSCon solver(&counted, &Counted::Residuals, &Counted::Jacobian, 2, 8, 8, x.data(), p.fi.data(),
                  xscal.data(), 1e-6, 50, 3, 0, 0);
    EXPECT_EQ(solver.GetOption(9), 0);
    EXPECT_EQ(solver.GetOption(3), 1);
    EXPECT_EQ(solver.GetOption(16), 2);
    solver.SetOption(9, 2);
    EXPECT_EQ(solver.Solve(), 30);
    EXPECT_EQ(counted.residualCalls, 0);

    // The edges of the permitted ranges; the print units 12 and 14 are
    // repaired rather than refused, and option 31 is beyond the check.
    struct Row {
        int option, value, expected;
    } rows[] = {
        {1, 1, 0},   {1, 2, 30},    {3, 3, 0},   {3, 4, 30},  {3, -1, 30},  {11, 3, 0},
        {11, 4, 30}, {13, 6, 0},    {13, 7, 30}, {12, 0, 0},  {14, 100, 0}, {16, 0, 30},
        {20, 99, 0}, {20, 100, 30}, {4, 1, 30},  {30, 1, 30}, {31, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "IOPT(" << r.option << ") = " << r.value);
        std::vector<double> x2 = {1.0, 0.1}, xscal2 = {1.0, 1.0};
        NLSCon s(&counted, &Counted::Residuals, &Counted::Jacobian, 2, 8, 8, x2.data(), p.fi.data(),
                 xscal2.data(), 1e-6, 50, 3, 0, 0);
        s.SetOption(r.option, r.value);
        EXPECT_EQ(s.Solve(), r.expected);
    }
}

// Failures of the callbacks stop the iteration with the last accepted
// iterate in x.
TEST(NLSCon, CallbackFailures) {
    const Problem p = Exponential();
    std::vector<double> x = {1.0, 0.1}, xscal = {1.0, 1.0};
    int calls = 0;
    NLSCon atStart(
        [&](const double* at, double* f, int* ifail) {
            ++calls;
            *ifail = 1;
        },
        nullptr, 2, 8, 8, x.data(), p.fi.data(), xscal.data(), 1e-6, 50, 3, 1, 0);
    EXPECT_EQ(atStart.Solve(), 82);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(x, (std::vector<double>{1.0, 0.1}));

    NLSCon badJacobian([&](const double* at, double* f, int*) { p.model(at, f); },
                       [&](const double* at, double* a, int* ifail) { *ifail = -1; }, 2, 8, 8,
                       x.data(), p.fi.data(), xscal.data(), 1e-6, 50, 3, 1, 0);
    EXPECT_EQ(badJacobian.Solve(), 83);

    // A residual function that refuses every trial point: the damping
    // factor is halved down to its minimum.
    int trials = 0;
    NLSCon refuses(
        [&](const double* at, double* f, int* ifail) {
            p.model(at, f);
            if (at[0] != 1.0) {
                ++trials;
                *ifail = 1;
            }
        },
        [&](const double* at, double* a, int*) { p.jacobian(at, a); }, 2, 8, 8, x.data(),
        p.fi.data(), xscal.data(), 1e-6, 50, 2, 1, 0);
    EXPECT_EQ(refuses.Solve(), 3);
    EXPECT_EQ(x, (std::vector<double>{1.0, 0.1}));
    EXPECT_EQ(trials, 8);  // 1, 1/2, ..., 1/64, then 0.01; 0.005 gives up
}

// A Jacobian of the wrong sign makes every damped trial worse: the damping
// factor falls from 1 by quarters below its minimum at pseudo-rank 1.
TEST(NLSCon, MonotonicityFailsAtRankOne) {
    Problem p;
    p.n = p.m = p.mfit = 1;
    p.fi = {1.0};
    p.model = [](const double* x, double* f) { f[0] = x[0]; };
    p.jacobian = [](const double*, double* a) { a[0] = -1.0; };
    Counted counted{&p};
    double x = 0.0, xscal = 1.0;
    NLSCon solver(&counted, &Counted::Residuals, &Counted::Jacobian, 1, 1, 1, &x, p.fi.data(),
                  &xscal, 1e-10, 50, 2, 1, 1);
    EXPECT_EQ(solver.Solve(), 3);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(counted.residualCalls, 5);  // the start, then 1, 1/4, 1/16, 1/64
}

// A residual function may ask for a smaller damping factor through f(1);
// a factor outside (0, 1) is refused.
TEST(NLSCon, ResidualFunctionSetsTheDampingFactor) {
    const Problem p = Exponential();
    for (double factor : {0.5, 1.5}) {
        SCOPED_TRACE(factor);
        std::vector<double> x = {2.0, 0.45}, xscal = {1.0, 1.0};
        int asked = 0;
        NLSCon solver(
            [&](const double* at, double* f, int* ifail) {
                p.model(at, f);
                // The first full step is refused once.
                if (asked == 0 && at[0] != 2.0) {
                    ++asked;
                    f[0] = factor;
                    *ifail = 2;
                }
            },
            [&](const double* at, double* a, int*) { p.jacobian(at, a); }, 2, 8, 8, x.data(),
            p.fi.data(), xscal.data(), 1e-12, 50, 2, 1, 0);
        EXPECT_EQ(solver.Solve(), factor < 1.0 ? 0 : 83);
        EXPECT_EQ(asked, 1);
    }
}

// Bounded damping and unscaled rows change the path, not the optimum.
TEST(NLSCon, MethodOptionsKeepTheOptimum) {
    const Problem p = Exponential();
    const std::vector<double> ref = ReferenceOptimum(p, {1.0, 0.1});
    for (int option : {35, 38}) {
        SCOPED_TRACE(option);
        std::vector<double> x = {1.0, 0.1}, xscal = {1.0, 1.0};
        Counted counted{&p};
        NLSCon solver(&counted, &Counted::Residuals, &Counted::Jacobian, 2, 8, 8, x.data(),
                      p.fi.data(), xscal.data(), 1e-12, 50, 4, 1, 0);
        solver.SetOption(option, 1);
        EXPECT_EQ(solver.Solve(), 0);
        EXPECT_NEAR(x[0], ref[0], 1e-8 * ref[0]);
        EXPECT_NEAR(x[1], ref[1], 1e-8 * ref[1]);
    }
}

// Each caller's settings solve a constrained fit and a curve fit to an
// accepted code, at an accuracy in keeping with its tolerance.
TEST(NLSCon, CallerSettings) {
    struct Named {
        const char* name;
        const NLSCon::Settings& s;
    } settings[] = {{"Colinear", NLSCon::kColinear},
                    {"Coplanar", NLSCon::kCoplanar},
                    {"FitCylinder", NLSCon::kFitCylinder},
                    {"RelativeOrientation", NLSCon::kRelativeOrientation},
                    {"ScaleTransform", NLSCon::kScaleTransform}};
    const Problem circle = Circle(kNearCircle);
    const Problem expo = Exponential();
    const std::vector<double> circleAnswer = CircleAnswer(kNearCircle);
    const std::vector<double> expoAnswer = ReferenceOptimum(expo, {1.0, 0.1});
    for (const Named& n : settings) {
        SCOPED_TRACE(n.name);
        const NLSCon::Settings& s = n.s;
        for (const auto& [p, answer] :
             {std::pair(&circle, circleAnswer), std::pair(&expo, expoAnswer)}) {
            Counted counted{p};
            std::vector<double> x = {1.0, 0.5}, xscal = {1.0, 1.0};
            if (s.iscal == 0) xscal = {0.0, 0.0};
            NLSCon solver(&counted, &Counted::Residuals,
                          s.analyticJacobian ? &Counted::Jacobian : nullptr, p->n, p->m, p->mfit,
                          x.data(), p->fi.data(), xscal.data(), s.tolerance, s.NITMAX, s.nonlin,
                          s.iscal, s.convergenceMode);
            const int ierr = solver.Solve();
            EXPECT_LE(ierr, s.acceptedIERR);
            EXPECT_TRUE(solver.Converged());
            for (int i = 0; i < 2; ++i)
                EXPECT_NEAR(x[i], answer[i], s.tolerance * std::fabs(answer[i]));
        }
    }
    EXPECT_STREQ(NLSCon::kToleranceSection, "Regression");
}

// The tolerance is held to [10 N eps, 0.1]: a tolerance far below machine
// precision still converges.
TEST(NLSCon, ToleranceIsClamped) {
    const Problem p = Exponential();
    Counted counted{&p};
    std::vector<double> x = {1.0, 0.1}, xscal = {1.0, 1.0};
    NLSCon solver(&counted, &Counted::Residuals, &Counted::Jacobian, 2, 8, 8, x.data(), p.fi.data(),
                  xscal.data(), 1e-30, 50, 3, 1, 0);
    EXPECT_EQ(solver.Solve(), 0);
    const std::vector<double> ref = ReferenceOptimum(p, {1.0, 0.1});
    EXPECT_NEAR(x[0], ref[0], 1e-10 * ref[0]);
    EXPECT_NEAR(x[1], ref[1], 1e-10 * ref[1]);
}

// f(x) = x fitted to 3: from x = 0 with scale 1 the first correction's norm is 3.
Problem Identity3() {
    Problem p;
    p.n = p.m = p.mfit = 1;
    p.fi = {3.0};
    p.model = [](const double* x, double* f) { f[0] = x[0]; };
    p.jacobian = [](const double*, double* a) { a[0] = 1.0; };
    return p;
}

// Mode 3 compares each correction with the one of the last failed test,
// and that value is carried from one solve to the next.
TEST(NLSCon, Mode3ReferenceIsShared) {
    const Problem p = Identity3();
    // One iteration of the first solve fails the test and leaves the norm of
    // its correction (3, from x = 0 with scale 1).
    Counted first{&p};
    double x = 0.0, xscal = 1.0;
    NLSCon limited(&first, &Counted::Residuals, &Counted::Jacobian, 1, 1, 1, &x, p.fi.data(),
                   &xscal, 1e-6, 1, 2, 1, 3);
    EXPECT_EQ(limited.Solve(), 2);
    EXPECT_DOUBLE_EQ(NLSCon::GetMode3Norm(), 3.0);
    // The second solve from the same start sees the same correction norm at
    // once and stops after its first trial.
    Counted second{&p};
    x = 0.0;
    NLSCon again(&second, &Counted::Residuals, &Counted::Jacobian, 1, 1, 1, &x, p.fi.data(), &xscal,
                 1e-6, 50, 2, 1, 3);
    EXPECT_EQ(again.Solve(), 0);
    EXPECT_DOUBLE_EQ(x, 3.0);
    EXPECT_EQ(second.residualCalls, 2);
}

// A run of solves owns its mode-3 reference: solves of another run, or of
// another thread, neither see nor change it, so runs on two threads do not
// meet.
TEST(NLSCon, Mode3ReferenceBelongsToItsRun) {
    const Problem p = Identity3();
    // A failed one-iteration solve, then a full one from the same start: the
    // second stops at its first trial only when both belong to one run.
    auto pair = [&p](NLSConRun* firstRun, NLSConRun* secondRun) {
        Counted first{&p}, second{&p};
        double x = 0.0, xscal = 1.0;
        NLSCon limited(&first, &Counted::Residuals, &Counted::Jacobian, 1, 1, 1, &x, p.fi.data(),
                       &xscal, 1e-6, 1, 2, 1, 3);
        limited.SetRun(firstRun);
        limited.Solve();
        x = 0.0;
        NLSCon again(&second, &Counted::Residuals, &Counted::Jacobian, 1, 1, 1, &x, p.fi.data(),
                     &xscal, 1e-6, 50, 2, 1, 3);
        again.SetRun(secondRun);
        EXPECT_EQ(again.Solve(), 0);
        return second.residualCalls;
    };
    NLSConRun::OfThisThread().SetMode3Norm(0.0);
    NLSConRun one, other;
    EXPECT_EQ(pair(&one, &one), 2);
    EXPECT_DOUBLE_EQ(one.Mode3Norm(), 3.0);
    EXPECT_DOUBLE_EQ(NLSCon::GetMode3Norm(), 0.0);
    NLSConRun fresh;
    EXPECT_GT(pair(&other, &fresh), 2);

    // The same pairs on two threads at once, each in its thread's run.
    int calls[2] = {0, 0};
    std::thread a([&] { calls[0] = pair(nullptr, nullptr); });
    std::thread b([&] { calls[1] = pair(nullptr, nullptr); });
    a.join();
    b.join();
    EXPECT_EQ(calls[0], 2);
    EXPECT_EQ(calls[1], 2);
    EXPECT_DOUBLE_EQ(NLSCon::GetMode3Norm(), 0.0);
}

// A second solver on the same arrays starts from the first one's solution
// and final scaling.
TEST(NLSCon, SecondSolveStartsFromFirst) {
    const Problem p = Exponential();
    std::vector<double> x = {1.0, 0.1}, xscal = {0.0, 0.0};
    Counted c1{&p};
    NLSCon first(&c1, &Counted::Residuals, &Counted::Jacobian, 2, 8, 8, x.data(), p.fi.data(),
                 xscal.data(), 1e-10, 50, 3, 0, 0);
    EXPECT_EQ(first.Solve(), 0);
    EXPECT_GE(xscal[0], std::fabs(x[0]) * 0.9);  // the adaptive scaling, handed back
    Counted c2{&p};
    const std::vector<double> before = x;
    NLSCon second(&c2, &Counted::Residuals, &Counted::Jacobian, 2, 8, 8, x.data(), p.fi.data(),
                  xscal.data(), 1e-10, 50, 3, 0, 0);
    EXPECT_EQ(second.Solve(), 0);
    EXPECT_LT(c2.residualCalls, c1.residualCalls);
    EXPECT_NEAR(x[0], before[0], 1e-9 * before[0]);
    EXPECT_NEAR(x[1], before[1], 1e-9 * before[1]);
}

// The callers' own forms: a residual function (x, f) answering 0, a literal
// null Jacobian (differences), and functions inherited from a base problem.
struct BaseFit {
    const Problem* p = nullptr;
    int calls = 0;
    int failFrom = -1;  // the call from which the residual function answers 1
    int Residual(const double* x, double* f) {
        p->model(x, f);
        return failFrom >= 0 && calls++ >= failFrom ? 1 : 0;
    }
    void Jacobian(const double* x, double* a) { p->jacobian(x, a); }
};
struct DerivedFit : BaseFit {};

TEST(NLSCon, CallerCallbackForms) {
    const Problem circle = Circle(kNearCircle);
    const std::vector<double> answer = CircleAnswer(kNearCircle);
    for (bool analytic : {false, true}) {
        SCOPED_TRACE(analytic);
        DerivedFit fit;
        fit.p = &circle;
        std::vector<double> x = {1.0, 1.0}, xscal = {1.0, 1.0};
        const int ierr =
            analytic
                ? NLSCon(&fit, &DerivedFit::Residual, &DerivedFit::Jacobian, 2, circle.m,
                         circle.mfit, x.data(), circle.fi.data(), xscal.data(), 1e-10, 50, 3, 1, 0)
                      .Solve()
                : NLSCon(&fit, &DerivedFit::Residual, nullptr, 2, circle.m, circle.mfit, x.data(),
                         circle.fi.data(), xscal.data(), 1e-10, 50, 3, 1, 0)
                      .Solve();
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(x[0], answer[0], 1e-8);
        EXPECT_NEAR(x[1], answer[1], 1e-8);
    }
    // An answer other than 0 at the start point is the residual function's failure.
    DerivedFit failing;
    failing.p = &circle;
    failing.failFrom = 0;
    std::vector<double> x = {1.0, 1.0}, xscal = {1.0, 1.0};
    NLSCon solver(&failing, &BaseFit::Residual, nullptr, 2, circle.m, circle.mfit, x.data(),
                  circle.fi.data(), xscal.data(), 1e-10, 50, 3, 1, 0);
    EXPECT_EQ(solver.GetOption(3), 0);
    EXPECT_EQ(solver.Solve(), 82);
}

// A trial point where the residuals are not numbers is refused like one the
// function could not evaluate: the step is damped, never taken.
TEST(NLSCon, NonFiniteTrialResidualsAreDamped) {
    // sqrt(x) = 0.1 from x = 4: the full Gauss-Newton step lands at x < 0.
    Problem p;
    p.n = p.m = p.mfit = 1;
    p.fi = {0.1};
    p.model = [](const double* x, double* f) { f[0] = std::sqrt(x[0]); };
    p.jacobian = [](const double* x, double* a) { a[0] = 0.5 / std::sqrt(x[0]); };
    Counted counted{&p};
    double x = 4.0, xscal = 1.0;
    NLSCon solver(&counted, &Counted::Residuals, &Counted::Jacobian, 1, 1, 1, &x, p.fi.data(),
                  &xscal, 1e-10, 50, 2, 1, 0);
    EXPECT_EQ(solver.Solve(), 0);
    EXPECT_NEAR(x, 0.01, 1e-12);
}

// The scaling the solve hands back shows how the input was completed: a
// zero scale becomes RTOL (held to [10 N eps, 0.1]) for a highly non-linear
// problem and 1 otherwise, tiny and huge scales are held to their bounds.
TEST(NLSCon, ScalingAndToleranceCompleted) {
    const Problem p = Exponential();
    const double tolmin = 10.0 * 2.0 * NLSCon::MachineConstant(3);
    const double great = std::sqrt(NLSCon::MachineConstant(2) / 10.0);
    struct Row {
        int nonlin;
        double rtol;
        double xscal1;
        double expected;
    } rows[] = {
        {3, 1e-6, 0.0, 1e-6},       {0, 1e-6, 0.0, 1e-6},    {3, 5.0, 0.0, 0.1},
        {3, 1e-30, 0.0, tolmin},    {4, 1e-6, 0.0, 1.0},     {2, 1e-6, 0.0, 1.0},
        {3, 1e-6, 1e-40, 4.94e-32}, {3, 1e-6, 1e300, great}, {3, 1e-6, 0.25, 0.25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.nonlin << " " << r.rtol << " " << r.xscal1);
        std::vector<double> x = {1.0, 0.1}, xscal = {2.0, r.xscal1};
        NLSCon solver([](const double*, double*, int* ifail) { *ifail = -1; }, nullptr, 2, 8, 8,
                      x.data(), p.fi.data(), xscal.data(), r.rtol, 50, r.nonlin, 1, 0);
        EXPECT_EQ(solver.Solve(), 82);
        EXPECT_EQ(x, (std::vector<double>{1.0, 0.1}));
        EXPECT_EQ(xscal[0], 2.0);
        EXPECT_DOUBLE_EQ(xscal[1], r.expected);
    }
}

TEST(NLSCon, MachineConstants) {
    EXPECT_EQ(NLSCon::MachineConstant(3), std::ldexp(1.0, -53));
    EXPECT_EQ(NLSCon::MachineConstant(4), std::ldexp(1.0, -52));
    EXPECT_EQ(NLSCon::MachineConstant(6), 4.94e-32);
    EXPECT_EQ(NLSCon::MachineConstant(0), 0.0);
    EXPECT_EQ(NLSCon::MachineConstant(7), 0.0);
}

}  // namespace
