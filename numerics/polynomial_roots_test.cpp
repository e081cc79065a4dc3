#include "numerics/polynomial_roots.h"

#include <gtest/gtest.h>

#include "services/math_exception.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace {

using C = std::complex<double>;

// The coefficients (lowest power first) of lead * prod (x - r).
std::vector<C> FromRoots(const std::vector<C>& roots, C lead = 1.0) {
    std::vector<C> a = {lead};
    for (const C& r : roots) {
        std::vector<C> next(a.size() + 1, 0.0);
        for (size_t i = 0; i < a.size(); ++i) {
            next[i + 1] += a[i];
            next[i] -= r * a[i];
        }
        a = next;
    }
    return a;
}

struct Case {
    std::string name;
    std::vector<C> roots;  // the known roots
    double tol;            // how close each must be found (repeated roots are found less closely)
    C lead = 1.0;
    // A triple root is found as a cluster of rounding size, genuinely complex
    // in part: only simple and double real roots come out exactly real.
    bool exactlyReal = true;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class PolynomialRootsTable : public testing::TestWithParam<Case> {};

TEST_P(PolynomialRootsTable, FindsEveryRoot) {
    const Case& c = GetParam();
    const int m = static_cast<int>(c.roots.size());
    const std::vector<C> a = FromRoots(c.roots, c.lead);
    std::vector<Complex> coefficients, roots(m + 1, Complex(-99.0, -99.0));
    for (const C& ai : a) coefficients.emplace_back(ai.real(), ai.imag());
    PolynomialRoots solver(coefficients.data(), roots.data(), m);
    EXPECT_EQ(solver.Solve(), 1);
    EXPECT_EQ(roots[0].re(), -99.0);  // element 0 is not written
    // The caller's coefficients are left alone.
    for (int i = 0; i <= m; ++i) EXPECT_EQ(coefficients[i].re(), a[i].real());

    for (int j = 1; j <= m; ++j) {
        const C z(roots[j].re(), roots[j].im());
        // |p(z)| against the rounding bound of its evaluation.
        C p = 0.0;
        double bound = 0.0;
        for (int i = m; i >= 0; --i) {
            p = p * z + a[i];
            bound = bound * std::abs(z) + std::abs(a[i]);
        }
        EXPECT_LE(std::abs(p), 1e-9 * bound) << "root " << j;
        if (j > 1) {
            EXPECT_LE(roots[j - 1].re(), roots[j].re()) << "sorted";
        }
    }
    // Each known root is found, a real one with an imaginary part of exactly 0.
    std::vector<bool> used(m + 1, false);
    for (const C& r : c.roots) {
        int best = 0;
        for (int j = 1; j <= m; ++j) {
            if (used[j]) continue;
            const double dist = std::abs(C(roots[j].re(), roots[j].im()) - r);
            if (best == 0 || dist < std::abs(C(roots[best].re(), roots[best].im()) - r)) best = j;
        }
        ASSERT_NE(best, 0);
        used[best] = true;
        EXPECT_NEAR(roots[best].re(), r.real(), c.tol * std::max(1.0, std::abs(r))) << r;
        EXPECT_NEAR(roots[best].im(), r.imag(), c.tol * std::max(1.0, std::abs(r))) << r;
        if (r.imag() == 0.0 && c.exactlyReal) {
            EXPECT_EQ(roots[best].im(), 0.0) << r;
        }
    }
}

const C i1(0.0, 1.0);

INSTANTIATE_TEST_SUITE_P(
    Polynomials, PolynomialRootsTable,
    testing::Values(
        Case{"Linear", {2.5}, 1e-15, 4.0}, Case{"QuadraticReal", {1.0, 2.0}, 1e-14},
        Case{"QuadraticComplex", {-1.0 + 2.0 * i1, -1.0 - 2.0 * i1}, 1e-14},
        Case{"QuadraticDouble", {3.0, 3.0}, 1e-7},
        // p'(0) = p''(0) = 0: the first step has no direction of its own.
        Case{"CubeRoots", {2.0, -1.0 + std::sqrt(3.0) * i1, -1.0 - std::sqrt(3.0) * i1}, 1e-14},
        Case{"QuarticReal", {0.5, 1.5, -2.0, 3.0}, 1e-13, -0.7},
        Case{"QuarticDoublePairs", {1.0, 1.0, -2.0, -2.0}, 1e-7},
        Case{"QuinticMixed", {1.0, -1.0, 2.0, 1.0 + i1, 1.0 - i1}, 1e-12},
        Case{"SexticTriple", {1.0, 1.0, 1.0, -0.5, 4.0, 2.0}, 1e-4, 1.0, false},
        Case{"ComplexCoefficients", {i1, 2.0 - i1, -1.5}, 1e-13},
        Case{"DegreeEightIntegers", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}, 1e-9},
        Case{"DegreeTenUnity",
             {1.0, -1.0, std::polar(1.0, 0.2 * M_PI), std::polar(1.0, -0.2 * M_PI),
              std::polar(1.0, 0.4 * M_PI), std::polar(1.0, -0.4 * M_PI),
              std::polar(1.0, 0.6 * M_PI), std::polar(1.0, -0.6 * M_PI),
              std::polar(1.0, 0.8 * M_PI), std::polar(1.0, -0.8 * M_PI)},
             1e-13},
        Case{"DegreeTenMixed",
             {0.1, -0.3, 2.0, 2.0, -4.0, 0.5 + 3.0 * i1, 0.5 - 3.0 * i1, -1.0 + 0.1 * i1,
              -1.0 - 0.1 * i1, 6.0},
             1e-7}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Equal real parts keep the order in which they were found (a stable sort).
TEST(PolynomialRoots, ConjugatePairsShareTheirRealPart) {
    const std::vector<C> a = FromRoots({2.0 + i1, 2.0 - i1, -1.0});
    std::vector<Complex> coefficients, roots(4);
    for (const C& ai : a) coefficients.emplace_back(ai.real(), ai.imag());
    PolynomialRoots(coefficients.data(), roots.data(), 3).Solve();
    EXPECT_NEAR(roots[1].re(), -1.0, 1e-14);
    EXPECT_EQ(roots[1].im(), 0.0);
    EXPECT_NEAR(roots[2].re(), 2.0, 1e-14);
    EXPECT_NEAR(roots[3].re(), 2.0, 1e-14);
    EXPECT_NEAR(std::fabs(roots[2].im()), 1.0, 1e-14);
    EXPECT_NEAR(roots[2].im(), -roots[3].im(), 1e-14);
}

// An iteration that cannot converge (here on a coefficient that is not a
// number): the search for a root gives up with MathException 0, while
// polishing keeps its last iterate so that the roots found stay.
TEST(PolynomialRoots, IterationLimit) {
    std::vector<Complex> a = {Complex(std::nan(""), 0.0), Complex(1.0, 0.0), Complex(1.0, 0.0)};
    Complex x(0.5, 0.0);
    EXPECT_NO_THROW(PolynomialRoots::Laguerre(a.data(), 2, x, 2e-8, true));
    try {
        PolynomialRoots::Laguerre(a.data(), 2, x, 2e-8, false);
        ADD_FAILURE() << "no exception";
    } catch (const MathException& e) {
        EXPECT_EQ(e.code, 0);
    }
    std::vector<Complex> roots(3);
    EXPECT_THROW(PolynomialRoots(a.data(), roots.data(), 2).Solve(), MathException);
}

}  // namespace
