/*
 * Finds all complex roots of a polynomial of degree m whose coefficients are stored by ascending
 * power, from 0 to m. Each root is searched from zero on a working copy, which is then divided by
 * it; afterwards every root is polished on the full coefficients and the roots are sorted by real
 * part into entries 1 to m.
 */
#include "numerics/polynomial_roots.h"

#include <cmath>
#include <new>
#include <vector>

#include "platform/mfc/c_memory_exception.h"
#include "services/math_exception.h"

VANTREL_DEFINE_CLASS(PolynomialRoots, Transform)

namespace {

constexpr int kMaxIterations = 100;
constexpr double kRoundoff = 4.440892098500626e-16;  // 2^-51
constexpr double kEps = 2.0e-8;

}  // namespace

void PolynomialRoots::Laguerre(const Complex* a, int m, Complex& x, double eps, bool polish) {
    for (int iter = 1; iter <= kMaxIterations; ++iter) {
        Complex b = a[m];
        double err = b.abs();
        Complex d, f;
        const double abx = x.abs();
        for (int j = m - 1; j >= 0; --j) {
            // Horner's scheme for f = p''/2, d = p' and b = p; this order matters, as each line
            // needs the previous value of the next.
            f = x * f + d;
            d = x * d + b;
            b = x * b + a[j];
            err = b.abs() + abx * err;
        }
        err *= kRoundoff;
        // Also catches b = 0, before the divisions by b below.
        if (b.abs() <= err) return;  // x is a root within rounding

        const Complex g = d / b;
        const Complex g2 = g * g;
        const Complex h = g2 - (f / b) * 2.0;
        const Complex sq = ((h * static_cast<double>(m) - g2) * static_cast<double>(m - 1)).sqrt();
        Complex gp = g + sq;
        const Complex gm = g - sq;
        // The larger denominator gives the smaller step, towards the nearer root.
        if (gp.abs() < gm.abs()) gp = gm;
        Complex dx;
        // x^3 + 1 at x = 0 comes here. The angle changes with iter, so repeated moves take
        // different directions.
        if (gp.re() == 0.0 && gp.im() == 0.0) {
            // No Laguerre step is defined here (p' = p'' = 0): move off the point.
            dx = Complex(std::cos(static_cast<double>(iter)), std::sin(static_cast<double>(iter))) *
                 (1.0 + abx);
        } else {
            dx = Complex(static_cast<double>(m), 0.0) / gp;
        }
        const Complex x1 = x - dx;
        if (x1.re() == x.re() && x1.im() == x.im()) return;
        x = x1;
        if (!polish && dx.abs() <= eps * x.abs()) return;
    }
    // Polishing that cycles in the last bits has done its work: keep x.
    if (polish) return;
    throw MathException(MathException::kNumeric);
}

int PolynomialRoots::Solve() {
    std::vector<Complex> ad;
    try {
        ad.assign(coefficients, coefficients + m + 1);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    for (int j = m; j >= 1; --j) {
        Complex x(0.0, 0.0);
        Laguerre(ad.data(), j, x, kEps, false);
        // Drops an imaginary part of at most 4e-8 times the real part, for example up to 1.2e-7
        // beside 3.
        if (std::fabs(x.im()) <= 2.0 * kEps * std::fabs(x.re())) x.im() = 0.0;
        roots[j] = x;
        // Synthetic division by the root: 1, -3, 2 with x = 1 leaves 1, -2 for the next, lower
        // degree; the remainder in b is dropped.
        Complex b = ad[j];
        for (int k = j - 1; k >= 0; --k) {
            const Complex c = ad[k];
            ad[k] = b;
            b = x * b + c;
        }
    }
    // Uses the undivided coefficients, so that rounding errors gathered by the divisions do not
    // stay in the roots.
    for (int j = 1; j <= m; ++j) Laguerre(coefficients, m, roots[j], kEps, true);
    // Insertion sort: equal real parts keep their order.
    for (int j = 2; j <= m; ++j) {
        const Complex x = roots[j];
        int i = j - 1;
        while (i >= 1 && roots[i].re() > x.re()) {
            roots[i + 1] = roots[i];
            --i;
        }
        roots[i + 1] = x;
    }
    return 1;
}
