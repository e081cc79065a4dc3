#include "processing/dense_block.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A symmetric indefinite block whose unknowns differ in scale by twenty
// decades, as a damped free network's datum block does: the general inverse
// finds it, where a pivot test against the largest entry took it for
// singular; a block that is singular stays refused.
TEST(DenseBlock, GeneralInverseOfABadlyScaledBlock) {
    const double s[3] = {1e-8, 1.0, 1e12};
    const double base[3][3] = {{-2.0, 0.5, 0.3}, {0.5, -1.0, 0.2}, {0.3, 0.2, -3.0}};
    double a[9], inv[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i * 3 + j] = s[i] * base[i][j] * s[j];
    ASSERT_TRUE(dense_block::InvertGeneral(a, 3, inv));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double p = 0.0;
            for (int k = 0; k < 3; ++k) p += a[i * 3 + k] * inv[k * 3 + j];
            // (A A^-1)(i, j) carries the scales s_i / s_j, and so does its rounding
            EXPECT_NEAR(p * s[j] / s[i], i == j ? 1.0 : 0.0, 1e-12) << i << " " << j;
        }
    const double singular[9] = {1e12, 2e12, 0.0, 2e12, 4e12, 0.0, 0.0, 0.0, 1e-8};
    EXPECT_FALSE(dense_block::InvertGeneral(singular, 3, inv));
}

// A block of conditions one of which repeats another (the third row is the
// sum of the first two) has no inverse; its pseudo-inverse P still gives
// A P A = A, and a block with an inverse gets that inverse.
TEST(DenseBlock, PseudoInverseOfASingularSymmetricBlock) {
    const double s[3] = {1e-6, 1.0, 1e6};
    const double base[3][3] = {{-2.0, 0.5, -1.5}, {0.5, -1.0, -0.5}, {-1.5, -0.5, -2.0}};
    double a[9], p[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i * 3 + j] = s[i] * base[i][j] * s[j];
    double inv[9];
    EXPECT_FALSE(dense_block::InvertGeneral(a, 3, inv));
    ASSERT_TRUE(dense_block::PseudoInvertSymmetric(a, 3, p));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double apa = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) apa += a[i * 3 + k] * p[k * 3 + l] * a[l * 3 + j];
            EXPECT_NEAR(apa / (s[i] * s[j]), base[i][j], 1e-9) << i << " " << j;
        }
    const double regular[9] = {-2.0, 0.5, 0.3, 0.5, -1.0, 0.2, 0.3, 0.2, -3.0};
    ASSERT_TRUE(dense_block::InvertGeneral(regular, 3, inv));
    ASSERT_TRUE(dense_block::PseudoInvertSymmetric(regular, 3, p));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], inv[i], 1e-12) << i;
    const double zero[9] = {};
    EXPECT_FALSE(dense_block::PseudoInvertSymmetric(zero, 3, p));
}

}  // namespace
