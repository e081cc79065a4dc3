/*
 * Keeps the n diagonal elements as a single row of n doubles in diagonalStore, with diagonal
 * pointing at that row's first element. Construction goes through allocateDiagonal, and the block
 * and assign methods copy straight between such arrays. Dense code from MatrixDouble sees
 * fullAccess() answer 0 and works through operator() instead.
 */
#include "numerics/dia_matrix_double.h"

#include "services/assertion.h"

#include <cstring>

VANTREL_DEFINE_CLASS(DiaMatrixDouble, MatrixDouble)

namespace {
// An absolute bound, not scaled by the other elements; an element equal to it still passes.
constexpr double kPivotThreshold = 1e-10;
}

DiaMatrixDouble::DiaMatrixDouble() = default;

DiaMatrixDouble::DiaMatrixDouble(int n) {
    allocateDiagonal(n);
}

// The dense base is not copied: the diagonal has storage of its own.
// NOLINTNEXTLINE(bugprone-copy-constructor-init)
DiaMatrixDouble::DiaMatrixDouble(const DiaMatrixDouble& M) : MatrixDouble() {
    // Storage comes first, because assign() requires equal sizes and copies into an existing
    // array.
    allocateDiagonal(M.numRows);
    assign(M);
}

DiaMatrixDouble::~DiaMatrixDouble() {
    diagonalStore.release();
    diagonal = nullptr;
}

void DiaMatrixDouble::allocateDiagonal(int n) {
    VANTREL_ASSERT(n >= 0);
    // With n = 0 the store gets no row at all, so diagonal must be null rather than rows()[0].
    diagonalStore.allocate(n > 0 ? 1 : 0, [n](int) { return n; });
    diagonal = n > 0 ? diagonalStore.rows()[0] : nullptr;
    numRows = numCols = n;
}

// clang-format off
double& DiaMatrixDouble::operator()(int rowIndex, int colIndex) {
    VANTREL_ASSERT((rowIndex >= 1 && rowIndex <= numRows && colIndex >= 1 && colIndex <= numCols ));
    if (rowIndex == colIndex) return diagonal[rowIndex - 1];
    // One slot serves the whole off-diagonal part, so two references to different off-diagonal
    // elements alias each other.
    offDiagonal = 0.0;
    return offDiagonal;
}
// clang-format on

DiaMatrixDouble& DiaMatrixDouble::operator=(const DiaMatrixDouble& M) {
    if (&M != this) MatrixDouble::operator=(M);
    return *this;
}

int DiaMatrixDouble::fullAccess() const {
    return 0;
}

int DiaMatrixDouble::solve(MatrixDouble&) {
    return 0;
}

void DiaMatrixDouble::assign(const DiaMatrixDouble& M) {
    VANTREL_ASSERT(numRows == M.numRows);
    if (&M != this && numRows > 0)
        std::memcpy(diagonal, M.diagonal, sizeof(double) * static_cast<std::size_t>(numRows));
}

void DiaMatrixDouble::scale(double s) {
    for (int i = 0; i < numRows; ++i) diagonal[i] *= s;
}

int DiaMatrixDouble::invert() {
    for (int i = 0; i < numRows; ++i) {
        // Written as a negated >= so that not-a-number fails too, as does a negative element: (2,
        // -4) returns 0 and leaves (0.5, -4).
        if (!(diagonal[i] >= kPivotThreshold)) return 0;
        diagonal[i] = 1.0 / diagonal[i];
    }
    return 1;
}

void DiaMatrixDouble::getDiagonalBlock(DiaMatrixDouble& M, int firstRow, int firstCol) const {
    checkBlock(M, firstRow, firstCol);
    VANTREL_ASSERT(firstRow == firstCol);
    // With firstRow = 3 and a 2 by 2 M, this reads diagonal[2] and diagonal[3], the elements (3,
    // 3) and (4, 4).
    for (int i = 0; i < M.numRows; ++i) M.diagonal[i] = diagonal[firstRow - 1 + i];
}

void DiaMatrixDouble::putDiagonalBlock(const DiaMatrixDouble& M, int firstRow, int firstCol) {
    checkBlock(M, firstRow, firstCol);
    VANTREL_ASSERT(firstRow == firstCol);
    if (&M == this) return;
    for (int i = 0; i < M.numRows; ++i) diagonal[firstRow - 1 + i] = M.diagonal[i];
}

void DiaMatrixDouble::zero() {
    for (int i = 0; i < numRows; ++i) diagonal[i] = 0.0;
}
