#pragma once

// Helpers shared by the numerics tests: fatal-assertion expectations,
// archive files as bytes, seeded random matrices and the progress fixture.

#include "numerics/matrix_double.h"
#include "platform/testsupport/archive_bytes.h"
#include "platform/views/v_archiver.h"
#include "services/progress_test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <memory>
#include <string>
#include <vector>

namespace numtest {

using Bytes = testsupport::Bytes;

using testsupport::le;

// IEEE doubles, little-endian, written out by hand.
const Bytes kD0_25("\x00\x00\x00\x00\x00\x00\xD0\x3F", 8);
const Bytes kD0_5("\x00\x00\x00\x00\x00\x00\xE0\x3F", 8);
const Bytes kD1("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
const Bytes kD1_5("\x00\x00\x00\x00\x00\x00\xF8\x3F", 8);
const Bytes kD2("\x00\x00\x00\x00\x00\x00\x00\x40", 8);
const Bytes kD3("\x00\x00\x00\x00\x00\x00\x08\x40", 8);
const Bytes kD4("\x00\x00\x00\x00\x00\x00\x10\x40", 8);
const Bytes kD0(8, '\0');
const Bytes kCRLF("\r\n", 2);

// The text of a fatal assertion as a death-test pattern (regex-escaped).
inline std::string assertionPattern(const std::string& expression) {
    std::string out = "\\( ";
    for (char c : expression) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out + " \\)";
}

// An archive file in a private folder: objects written to it are read back
// as bytes, and bytes are put in it to be read as objects.
using ArchiveFile = testsupport::ArchiveBytes;

// A matrix of uniform values in [-1, 1).
inline MatrixDouble randomMatrix(int rows, int cols, std::mt19937& gen) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    MatrixDouble M(rows, cols);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) M(i, j) = u(gen);
    return M;
}

// Frobenius norm through the accessor.
inline double frobenius(const MatrixDouble& M) {
    double s = 0.0;
    for (int i = 1; i <= M.rows(); ++i)
        for (int j = 1; j <= M.cols(); ++j) s += M(i, j) * M(i, j);
    return std::sqrt(s);
}

// True when both have the same size and bit-identical elements.
inline bool sameBits(const MatrixDouble& A, const MatrixDouble& B) {
    if (A.rows() != B.rows() || A.cols() != B.cols()) return false;
    for (int i = 1; i <= A.rows(); ++i)
        for (int j = 1; j <= A.cols(); ++j) {
            if (std::bit_cast<std::uint64_t>(A(i, j)) != std::bit_cast<std::uint64_t>(B(i, j)))
                return false;
        }
    return true;
}

// 1, 2, ..., n.
inline std::vector<int> oneTo(int n) {
    std::vector<int> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

// The progress fixture of the solves: its host records the step of the
// running task at every pump.
using SolveProgressTest = progtest::MonitorTest;

}  // namespace numtest
