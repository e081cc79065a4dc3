/*
 * Checks the complex type against std::complex for arithmetic and against tabled values for
 * modulus and root. Tolerances scale with the size of the expected result, so that tiny values are
 * tested as strictly as large ones.
 */
#include "numerics/complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

TEST(Complex, Arithmetic) {
    const Complex a(1.5, -2.0), b(-0.5, 3.0);
    const std::complex<double> sa(1.5, -2.0), sb(-0.5, 3.0);
    // Dividing by 4 and by -2i reaches the two branches of the division, each with a ratio of
    // zero.
    struct Row {
        const char* op;
        Complex got;
        std::complex<double> want;
    } rows[] = {
        {"+", a + b, sa + sb},
        {"-", a - b, sa - sb},
        {"*", a * b, sa * sb},
        {"* s", a * 2.5, sa * 2.5},
        {"/ (|im| > |re|)", a / b, sa / sb},
        {"/ (|re| >= |im|)", b / a, sb / sa},
        {"/ real", a / Complex(4.0, 0.0), sa / 4.0},
        {"/ imaginary", a / Complex(0.0, -2.0), sa / std::complex<double>(0.0, -2.0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.op);
        // Both parts are judged against the modulus, since rounding in the larger part can show up
        // in the smaller.
        EXPECT_NEAR(r.got.re(), r.want.real(), 1e-15 * std::abs(r.want));
        EXPECT_NEAR(r.got.im(), r.want.imag(), 1e-15 * std::abs(r.want));
    }
    // Large divisors do not overflow through |c|^2.
    const Complex big = Complex(1e300, 1e300) / Complex(1e300, -1e300);
    // (1+i)/(1-i) is i. With the ratio -1 the denominator is 2e300, which a double holds, whereas
    // the squared modulus would overflow.
    EXPECT_NEAR(big.re(), 0.0, 1e-15);
    EXPECT_NEAR(big.im(), 1.0, 1e-15);
}

TEST(Complex, ValueSemantics) {
    Complex c;
    EXPECT_EQ(c.re(), 0.0);
    EXPECT_EQ(c.im(), 0.0);
    c.set(2.0, -3.0);
    // The non-const re() returns a reference, so this changes c itself from 2 to 3.
    c.re() += 1.0;
    Complex d(c);
    Complex e;
    e = d;
    EXPECT_EQ(e.re(), 3.0);
    EXPECT_EQ(e.im(), -3.0);
    EXPECT_STREQ(e.className(), "Complex");
}

TEST(Complex, AbsAndSqrt) {
    struct Row {
        double re, im;
        double abs;
        double sqrtRe, sqrtIm;
    } rows[] = {
        {3.0, 4.0, 5.0, 2.0, 1.0},
        {-3.0, 4.0, 5.0, 1.0, 2.0},
        {-3.0, -4.0, 5.0, 1.0, -2.0},
        {-4.0, 0.0, 4.0, 0.0, 2.0},
        {4.0, 0.0, 4.0, 2.0, 0.0},
        {0.0, 2.0, 2.0, 1.0, 1.0},
        {0.0, 0.0, 0.0, 0.0, 0.0},
        // Small magnitudes keep their value.
        {1e-12, 0.0, 1e-12, 1e-6, 0.0},
        {-1e-12, 0.0, 1e-12, 0.0, 1e-6},
        {0.0, 2e-12, 2e-12, 1e-6, 1e-6},
        {1e-11, 1e-11, std::sqrt(2.0) * 1e-11, 3.4743442276011566e-06, 1.4391204994250741e-06},
        {1e-200, -1e-200, std::sqrt(2.0) * 1e-200, 1.0986841134678100e-100,
         -4.5508986056222734e-101},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.re << " + " << r.im << "i");
        const Complex c(r.re, r.im);
        // In the zero row the tolerance is zero as well, so the result must be exact.
        EXPECT_NEAR(c.abs(), r.abs, 1e-15 * r.abs);
        const Complex s = c.sqrt();
        // The root's modulus is the square root of the number's modulus, so its tolerance scales
        // with that.
        const double scale = std::sqrt(r.abs);
        EXPECT_NEAR(s.re(), r.sqrtRe, 1e-15 * scale);
        EXPECT_NEAR(s.im(), r.sqrtIm, 1e-15 * scale);
        // Squaring the root checks it independently of the tabled values, signs included.
        const Complex back = s * s;
        EXPECT_NEAR(back.re(), r.re, 1e-15 * r.abs);
        EXPECT_NEAR(back.im(), r.im, 1e-15 * r.abs);
    }
}

}  // namespace
