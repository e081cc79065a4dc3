#include "numerics/sym_matrix_double.h"

#include "numerics/solve_progress.h"
#include "platform/views/v_archiver.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/debug_output.h"
#include "services/math_exception.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

VANTREL_DEFINE_CLASS(SymMatrixDouble, MatrixDouble)

namespace {

constexpr double kPivotThreshold = 1e-10;
constexpr double kSymmetryTolerance = 1e-5;

std::unique_ptr<double[]> workspace(int n) {
    std::unique_ptr<double[]> w(new (std::nothrow) double[static_cast<std::size_t>(n) + 1]);
    if (!w) AfxThrowMemoryException();
    return w;
}

}  // namespace

SymMatrixDouble::SymMatrixDouble() = default;

SymMatrixDouble::SymMatrixDouble(int n) {
    allocatePacked(n);
}

// The dense base is not copied: the packed triangle has storage of its own.
// NOLINTNEXTLINE(bugprone-copy-constructor-init)
SymMatrixDouble::SymMatrixDouble(const SymMatrixDouble& M) : MatrixDouble() {
    allocatePacked(M.numRows);
    assign(M);
}

SymMatrixDouble::~SymMatrixDouble() = default;

void SymMatrixDouble::allocatePacked(int n) {
    VANTREL_ASSERT(n >= 0);
    allocateShaped(n, n, [n](int r) { return n - r; });
}

// clang-format off
double& SymMatrixDouble::operator()(int rowIndex, int colIndex) {
    VANTREL_ASSERT((rowIndex >= 1 && rowIndex <= numRows && colIndex >= 1 && colIndex <= numCols ));
    return rowIndex <= colIndex ? m[rowIndex - 1][colIndex - rowIndex]
                                : m[colIndex - 1][rowIndex - colIndex];
}
// clang-format on

int SymMatrixDouble::fullAccess() const {
    return 0;
}

int SymMatrixDouble::solve(MatrixDouble&) {
    return 0;
}

MatrixDouble& SymMatrixDouble::operator=(const MatrixDouble& M) {
    VANTREL_ASSERT(rows() == M.rows() && cols() == M.cols());
    if (&M == this) return *this;
    const int n = numRows;
    for (int i = 1; i <= n; ++i) {
        double* r = packedRow(i);
        for (int j = i; j <= n; ++j) r[j - i] = M(i, j);
    }
    return *this;
}

SymMatrixDouble& SymMatrixDouble::operator=(const SymMatrixDouble& M) {
    *this = static_cast<const MatrixDouble&>(M);
    return *this;
}

void SymMatrixDouble::assign(const SymMatrixDouble& M) {
    VANTREL_ASSERT(numRows == M.numRows);
    if (&M == this) return;
    for (int i = 1; i <= numRows; ++i)
        std::memcpy(packedRow(i), M.packedRow(i),
                    sizeof(double) * static_cast<std::size_t>(numRows - i + 1));
}

void SymMatrixDouble::transpose(const SymMatrixDouble& M) {
    VANTREL_ASSERT((M.cols() == rows()) && (M.rows() == cols()));
    assign(M);
}

void SymMatrixDouble::scale(double s) {
    for (int i = 1; i <= numRows; ++i) {
        double* r = packedRow(i);
        for (int j = 0; j <= numRows - i; ++j) r[j] *= s;
    }
}

void SymMatrixDouble::add(const SymMatrixDouble& A, const SymMatrixDouble& B) {
    VANTREL_ASSERT((A.cols() == cols()) && (A.rows() == rows()));
    VANTREL_ASSERT((B.cols() == cols()) && (B.rows() == rows()));
    for (int i = 1; i <= numRows; ++i) {
        double* r = packedRow(i);
        const double* a = A.packedRow(i);
        const double* b = B.packedRow(i);
        for (int j = 0; j <= numRows - i; ++j) r[j] = a[j] + b[j];
    }
}

void SymMatrixDouble::zero() {
    for (int i = 1; i <= numRows; ++i) {
        double* r = packedRow(i);
        for (int j = 0; j <= numRows - i; ++j) r[j] = 0.0;
    }
}

// clang-format off
void SymMatrixDouble::multiplyAtBA(const MatrixDouble& A, const MatrixDouble& B) {
    VANTREL_ASSERT(( rows() == A.cols()) && ( cols() == A.cols()));
    VANTREL_ASSERT((B.rows() == A.rows()) && (B.cols() == A.rows()));
    // clang-format on
    const int r = A.rows(), n = A.cols();
    if (n == 0) return;
    if (r == 0) return zero();  // empty sums
    std::optional<MatrixDouble> dense;
    if (!A.fullAccess()) dense.emplace(A);
    const MatrixDouble& DA = dense ? *dense : A;
    // T = B A, then the upper triangle of A^T T, each element summed over
    // ascending k; row i of the result accumulates A(k, i) T(k, .).
    MatrixDouble T(r, n);
    T.multiply(B, DA);
    for (int i = 1; i <= n; ++i) {
        double* __restrict out = packedRow(i);
        for (int j = 0; j <= n - i; ++j) out[j] = 0.0;
        for (int k = 1; k <= r; ++k) {
            const double aki = DA(k, i);
            const double* __restrict t = &T(k, i);
            for (int j = 0; j <= n - i; ++j) out[j] += aki * t[j];
        }
    }
}

// clang-format off
void SymMatrixDouble::multiplyABAt(const MatrixDouble& A, const MatrixDouble& B) {
    VANTREL_ASSERT(( rows() == A.rows()) && ( cols() == A.rows()));
    VANTREL_ASSERT((B.rows() == A.cols()) && (B.cols() == A.cols()));
    // clang-format on
    const int n = A.rows(), c = A.cols();
    if (n == 0) return;
    if (c == 0) return zero();  // empty sums
    std::optional<MatrixDouble> dense;
    if (!A.fullAccess()) dense.emplace(A);
    const MatrixDouble& DA = dense ? *dense : A;
    // T = B A^T, then the upper triangle of A T.
    MatrixDouble T(c, n);
    T.multiplyByTranspose(B, DA);
    for (int i = 1; i <= n; ++i) {
        double* __restrict out = packedRow(i);
        for (int j = 0; j <= n - i; ++j) out[j] = 0.0;
        for (int k = 1; k <= c; ++k) {
            const double aik = DA(i, k);
            const double* __restrict t = &T(k, i);
            for (int j = 0; j <= n - i; ++j) out[j] += aik * t[j];
        }
    }
}

// The column-by-column factorisation: U(j, i) = (A(j, i) - t_j) / U(j, j)
// with t_j the sum over ascending k < j of U(k, j) U(k, i). The sums are
// accumulated row by row of U (t_j += U(k, j) U(k, i) for all j at once), so
// that U is read along its packed rows; every sum keeps its order.
int SymMatrixDouble::choleskyDecompose() {
    const int n = numRows;
    if (n == 0) return 0;
    std::unique_ptr<double[]> work = workspace(n);
    double* t = work.get();  // t[j] for j = 1 .. i - 1
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j < i; ++j) t[j] = 0.0;
        double s = 0.0;
        for (int j = 1; j < i; ++j) {
            double* rj = packedRow(j);  // rj[x] = U(j, j + x)
            const double uji = (rj[i - j] - t[j]) / rj[0];
            rj[i - j] = uji;
            s = s + uji * uji;
            const double* __restrict u = rj + 1;  // u[x] = U(j, j + 1 + x)
            double* __restrict tt = t + j + 1;
            for (int x = 0; x < i - j - 1; ++x) tt[x] += u[x] * uji;
        }
        double* ri = packedRow(i);
        const double d = ri[0] - s;
        if (!(d > 0.0)) return i;
        ri[0] = std::sqrt(d);
    }
    return 0;
}

// After choleskyDecompose: the inverse of A = U^T U as U^-1 U^-T, in place,
// as LINPACK's DPODI forms it. The column-oriented stages are evaluated row
// by row of the packed triangle; each element receives the same operations
// in the same order, so the results are those of the column form.
int SymMatrixDouble::invertFactor() {
    const int n = numRows;
    SolveProgress progress(n);
    std::unique_ptr<double[]> work = workspace(n);
    double* dinv = work.get();
    for (int k = 1; k <= n; ++k) {
        const double ukk = packedRow(k)[0];
        if (!(ukk >= kPivotThreshold)) return 0;
    }
    for (int k = 1; k <= n; ++k) dinv[k] = 1.0 / packedRow(k)[0];

    // U^-1: row i is final once the rows below it (still U) have been
    // applied: X(i, j) = (0 + U(i, j) / U(i, i) + sum over i < k < j of
    // U(k, j) X(i, k)) times -1 / U(j, j), in ascending k.
    for (int i = 1; i <= n; ++i) {
        double* __restrict ri = packedRow(i);  // ri[x] = (i, i + x)
        const double di = dinv[i];
        ri[0] = di;
        for (int x = 1; x <= n - i; ++x) ri[x] = 0.0 + ri[x] * di;
        for (int k = i + 1; k <= n; ++k) {
            const double xik = ri[k - i] * -dinv[k];
            ri[k - i] = xik;
            const double* __restrict rk = packedRow(k);  // rk[x] = U(k, k + x)
            double* __restrict target = ri + (k - i);
            for (int x = 1; x <= n - k; ++x) target[x] += rk[x] * xik;
        }
        progress.step(i);
    }

    // U^-1 U^-T: R(i, k) = X(i, k) X(k, k) + sum over j > k of X(k, j) X(i, j)
    // in ascending j, for k >= i; row i only needs rows i .. n of X, so the
    // rows are done from the top. Four k at a time keep four sums in flight.
    for (int i = 1; i <= n; ++i) {
        double* ri = packedRow(i);  // ri[j - i] = X(i, j)
        int k = i;
        for (; k + 3 <= n; k += 4) {
            const double* r0 = packedRow(k);  // r0[j - k] = X(k, j)
            const double* r1 = packedRow(k + 1);
            const double* r2 = packedRow(k + 2);
            const double* r3 = packedRow(k + 3);
            const double* xi = ri + (k - i);  // xi[x] = X(i, k + x)
            double s0 = xi[0] * r0[0];
            s0 += r0[1] * xi[1];
            s0 += r0[2] * xi[2];
            s0 += r0[3] * xi[3];
            double s1 = xi[1] * r1[0];
            s1 += r1[1] * xi[2];
            s1 += r1[2] * xi[3];
            double s2 = xi[2] * r2[0];
            s2 += r2[1] * xi[3];
            double s3 = xi[3] * r3[0];
            for (int x = 4; x <= n - k; ++x) {
                const double xij = xi[x];
                s0 += r0[x] * xij;
                s1 += r1[x - 1] * xij;
                s2 += r2[x - 2] * xij;
                s3 += r3[x - 3] * xij;
            }
            ri[k - i] = s0;
            ri[k + 1 - i] = s1;
            ri[k + 2 - i] = s2;
            ri[k + 3 - i] = s3;
        }
        for (; k <= n; ++k) {
            const double* rk = packedRow(k);
            const double* xi = ri + (k - i);
            double s = xi[0] * rk[0];
            for (int x = 1; x <= n - k; ++x) s += rk[x] * xi[x];
            ri[k - i] = s;
        }
        progress.step(n + i);
    }
    return 1;
}

int SymMatrixDouble::invert(int byCholesky) {
    if (byCholesky) {
        if (choleskyDecompose() != 0) return 0;
        return invertFactor();
    }
    MatrixDouble full(*this);
    if (!full.invert()) return 0;
    const double d = full.asymmetry();
    if (d > kSymmetryTolerance) {
        DebugPrint("Failure due to inverse not remaining symmetric, diff=%lf", d);
        throw MathException(0);
    }
    *this = static_cast<const MatrixDouble&>(full);
    return 1;
}

void SymMatrixDouble::getSymmetricBlock(SymMatrixDouble& M, int firstRow, int firstCol) const {
    checkBlock(M, firstRow, firstCol);
    VANTREL_ASSERT(firstRow == firstCol);
    const int b = M.numRows;
    for (int i = 1; i <= b; ++i)
        std::memcpy(M.packedRow(i), packedRow(firstRow + i - 1),
                    sizeof(double) * static_cast<std::size_t>(b - i + 1));
}

void SymMatrixDouble::putSymmetricBlock(const SymMatrixDouble& M, int firstRow, int firstCol) {
    const int lastRow = firstRow + M.rows() - 1;
    const int lastCol = firstCol + M.cols() - 1;
    VANTREL_ASSERT((firstRow >= 1) && (firstCol >= 1));
    VANTREL_ASSERT((lastRow <= numRows) && (lastCol <= numCols));
    VANTREL_ASSERT(firstRow == firstCol);
    if (&M == this) return;
    const int b = M.numRows;
    for (int i = 1; i <= b; ++i)
        std::memcpy(packedRow(firstRow + i - 1), M.packedRow(i),
                    sizeof(double) * static_cast<std::size_t>(b - i + 1));
}
