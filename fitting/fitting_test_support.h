#pragma once

// Record bytes written out by hand for the fitting tests.

#include "numerics/numerics_test_support.h"

#include <cstdint>
#include <cstring>

namespace fittest {

using numtest::Bytes;
using numtest::le;

// A double as the archive stores it: IEEE, little-endian.
inline Bytes dbl(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Bytes out;
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

// The body of a Point3DDouble record: the point's, vector's and matrix's
// versions, the size 1 x 3 and the coordinates.
inline Bytes PointBody(double x, double y, double z) {
    return dbl(1.0) + dbl(1.0) + dbl(1.0) + le(1) + le(3) + dbl(x) + dbl(y) + dbl(z);
}

}  // namespace fittest
