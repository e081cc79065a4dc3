#pragma once

// Matchers of points and matrices within a tolerance, element by element,
// naming the first element that is out:
//
//   EXPECT_THAT(fitted, PointNear(truth, 1e-9));
//   EXPECT_THAT(inverse, MatrixNear(expected, 1e-12));
//
// A point is anything with x() and y() (and z()) answering numbers; a matrix
// anything with rows(), cols() and (row, column) from 1.

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

namespace testsupport {

template <class Point>
std::vector<double> coordinatesOf(const Point& point) {
    if constexpr (requires { point.z(); })
        return {double(point.x()), double(point.y()), double(point.z())};
    else
        return {double(point.x()), double(point.y())};
}

MATCHER_P2(PointNear, expected, tolerance,
           std::string(negation ? "isn't" : "is") + " within " +
               ::testing::PrintToString(tolerance) + " of (" +
               ::testing::PrintToString(coordinatesOf(expected)) + ")") {
    const std::vector<double> got = coordinatesOf(arg);
    const std::vector<double> want = coordinatesOf(expected);
    *result_listener << "which is " << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Written so that a NaN is never near.
        if (!(std::fabs(got[i] - want[i]) <= tolerance)) {
            *result_listener << ", off by " << got[i] - want[i] << " in coordinate " << i + 1;
            return false;
        }
    }
    return true;
}

MATCHER_P2(MatrixNear, expected, tolerance,
           std::string(negation ? "isn't" : "is") + " within " +
               ::testing::PrintToString(tolerance) + " of the expected matrix") {
    if (arg.rows() != expected.rows() || arg.cols() != expected.cols()) {
        *result_listener << "which is " << arg.rows() << " x " << arg.cols() << ", not "
                         << expected.rows() << " x " << expected.cols();
        return false;
    }
    for (int i = 1; i <= arg.rows(); ++i)
        for (int j = 1; j <= arg.cols(); ++j)
            if (!(std::fabs(arg(i, j) - expected(i, j)) <= tolerance)) {
                *result_listener << "whose element (" << i << ", " << j << ") is " << arg(i, j)
                                 << ", not " << expected(i, j);
                return false;
            }
    return true;
}

}  // namespace testsupport
