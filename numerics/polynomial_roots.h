#pragma once

// All complex roots of a polynomial with complex coefficients, by Laguerre's
// method with deflation and polishing.
//
//   Complex a[5] = ...;           // a[i] is the coefficient of x^i
//   Complex roots[5];             // roots[1..4] receive the roots
//   PolynomialRoots(a, roots, 4).Solve();
//
// The roots come sorted by ascending real part; a root found real has an
// imaginary part of exactly 0.

#include "numerics/complex.h"
#include "numerics/transform.h"

class PolynomialRoots : public Transform {
    VANTREL_CLASS(PolynomialRoots)
  public:
    PolynomialRoots() = default;
    // Both arrays stay the caller's: coefficients[0..m], roots[1..m].
    PolynomialRoots(Complex* coefficients, Complex* roots, int m)
        : roots(roots), m(m), coefficients(coefficients) {}

    // Finds, polishes and sorts the roots; returns 1. Throws MathException
    // (code 0) when a root cannot be found; the roots found before stay.
    int Solve();

    // Improves the root estimate x of the polynomial a[0..m] in place. Without
    // polishing it stops once the step is below eps |x| and throws
    // MathException (code 0) after 100 iterations; a polishing run keeps its
    // last iterate instead.
    static void Laguerre(const Complex* a, int m, Complex& x, double eps, bool polish);

  private:
    Complex* roots = nullptr;
    int m = 0;
    Complex* coefficients = nullptr;
};

VANTREL_CLASS_RECORD(PolynomialRoots);
