#include "platform/testsupport/near_matchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

struct Point2 {
    double px, py;
    double x() const { return px; }
    double y() const { return py; }
};

struct Point3 : Point2 {
    double pz;
    double z() const { return pz; }
};

// Two by two, indexed from 1 as the project's matrices are.
struct Matrix {
    int r = 2, c = 2;
    double e[2][2] = {{1, 2}, {3, 4}};
    int rows() const { return r; }
    int cols() const { return c; }
    double operator()(int i, int j) const { return e[i - 1][j - 1]; }
};

using ::testing::Not;
using testsupport::MatrixNear;
using testsupport::PointNear;

// A matcher that accepts what it should refuse makes every test that uses it
// unable to fail.
TEST(NearMatchers, AcceptWithinTheToleranceAndRefuseEverythingElse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THAT((Point2{1, 2}), PointNear(Point2{1, 2.05}, 0.1));
    EXPECT_THAT((Point2{1, 2}), Not(PointNear(Point2{1, 2.2}, 0.1)));
    EXPECT_THAT((Point3{{1, 2}, 3}), Not(PointNear(Point3{{1, 2}, 3.2}, 0.1)));  // z is compared
    EXPECT_THAT((Point3{{1, 2}, nan}), Not(PointNear(Point3{{1, 2}, nan}, 1.0)));

    Matrix a, b;
    b.e[1][1] = 4.05;
    EXPECT_THAT(a, MatrixNear(b, 0.1));
    EXPECT_THAT(a, Not(MatrixNear(b, 0.01)));
    Matrix wide;
    wide.c = 1;
    EXPECT_THAT(a, Not(MatrixNear(wide, 1e9)));
    b.e[0][0] = nan;
    EXPECT_THAT(a, Not(MatrixNear(b, 1e9)));
}

}  // namespace
