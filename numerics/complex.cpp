/*
 * Divides complex numbers and takes their modulus and square root. Each method works with the
 * ratio of the smaller part to the larger, at most 1 in size, so that large or tiny parts are not
 * squared directly.
 */
#include "numerics/complex.h"

#include <cmath>

VANTREL_DEFINE_CLASS(Complex, VObject)

Complex Complex::operator/(const Complex& c) const {
    // For (1+2i)/(3+4i), r is 0.75 and den 6.25, which gives 0.44+0.08i.
    if (std::fabs(c.imaginary) > std::fabs(c.real)) {
        const double r = c.real / c.imaginary;
        const double den = r * c.real + c.imaginary;
        return Complex((r * real + imaginary) / den, (r * imaginary - real) / den);
    }
    const double r = c.imaginary / c.real;
    const double den = r * c.imaginary + c.real;
    return Complex((real + r * imaginary) / den, (imaginary - r * real) / den);
}

// Only an exact zero part is skipped: tiny but non-zero parts keep their
// magnitude (the scaled form equals the larger part whenever the smaller one
// cannot change it).
double Complex::abs() const {
    const double x = std::fabs(real);
    const double y = std::fabs(imaginary);
    if (x == 0.0) return y;
    if (y == 0.0) return x;
    if (x > y) {
        const double t = y / x;
        return x * std::sqrt(1.0 + t * t);
    }
    const double t = x / y;
    return y * std::sqrt(1.0 + t * t);
}

Complex Complex::sqrt() const {
    // Zero is handled apart because the steps below divide by the larger part and by w.
    if (real == 0.0 && imaginary == 0.0) return Complex(0.0, 0.0);
    const double x = std::fabs(real);
    const double y = std::fabs(imaginary);
    double w;
    if (x >= y) {
        const double r = y / x;
        w = std::sqrt(x) * std::sqrt((1.0 + std::sqrt(1.0 + r * r)) / 2.0);
    } else {
        const double r = x / y;
        w = std::sqrt(y) * std::sqrt((r + std::sqrt(1.0 + r * r)) / 2.0);
    }
    // w is the larger part of the root; the other follows by division, which avoids a cancelling
    // subtraction. For -3+4i, w is 2, so the root is 1+2i.
    if (real >= 0.0) return Complex(w, imaginary / (2.0 * w));
    const double im = imaginary >= 0.0 ? w : -w;
    return Complex(imaginary / (2.0 * im), im);
}
