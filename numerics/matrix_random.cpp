/*
 * Implements the matrix of random variables on the row storage of MatrixRows. Whole-matrix
 * operations check sizes and aliasing first and then hand the row tables to loop templates shared
 * with the matrix of doubles, so the treatment of variances comes from RandomVariable's own
 * operators. Elimination goes through the shared Gauss-Jordan routine, steered by a specialisation
 * of its element rules. The compound operators are built on add and scale, and invert on solve. In
 * the archive, each element is a record of its own after the common head.
 */
#include "numerics/matrix_random.h"

#include "numerics/pivot_search.h"
#include "numerics/matrix_operations.h"
#include "platform/views/v_archiver.h"
#include "services/assertion.h"

#include <cmath>
#include <optional>
#include <string>

VANTREL_DEFINE_CLASS(MatrixRandom, VObject)

namespace numerics_detail {

// Pivots are compared by value alone, so variances have no influence on the order of elimination.
// This specialisation has to be declared before solve instantiates the routine.
template <>
struct EliminationRules<RandomVariable> {
    static double magnitude(const RandomVariable& x) { return std::fabs(x.getValue()); }
    static double value(const RandomVariable& x) { return x.getValue(); }
    static void setOne(RandomVariable& x) { x = RandomVariable(1.0); }
    static void setZero(RandomVariable& x) { x = RandomVariable(0.0); }
    static void scaleRow(RandomVariable* r, int n, double q) {
        for (int j = 0; j < n; ++j) r[j] *= q;
    }
    // d is a reference and must not refer to an element of target: the loop would change the
    // factor on the way.
    static void subtractRow(RandomVariable* target, const RandomVariable* pivot, int n,
                            const RandomVariable& d) {
        for (int j = 0; j < n; ++j) target[j] -= pivot[j] * d;
    }
};

}  // namespace numerics_detail

MatrixRandom::MatrixRandom() = default;

MatrixRandom::MatrixRandom(int rows, int cols) {
    allocateRows(rows, cols);
}

// The base copy constructor takes over neither sizes nor rows, so storage is allocated here before
// the elements are copied.
MatrixRandom::MatrixRandom(const MatrixRandom& M) : MatrixRows(M) {
    allocateRows(M.numRows, M.numCols);
    numerics_detail::copyRows(m, M.m, numRows, numCols);
}

MatrixRandom::~MatrixRandom() = default;

RandomVariable& MatrixRandom::operator()(int rowIndex, int colIndex) {
    return element(rowIndex, colIndex);
}

MatrixRandom& MatrixRandom::operator=(const MatrixRandom& M) {
    // Assignment does not resize: both matrices must already have the same size.
    checkAssign(M);
    if (&M != this) numerics_detail::copyRows(m, M.m, numRows, numCols);
    return *this;
}

void MatrixRandom::transpose(const MatrixRandom& M) {
    VANTREL_ASSERT(fullAccess());
    VANTREL_ASSERT((M.cols() == rows()) && (M.rows() == cols()));
    VANTREL_ASSERT(m);
    // Transposing a matrix into itself reads from a copy.
    std::optional<MatrixRandom> copy;
    if (&M == this) copy.emplace(M);
    numerics_detail::transposeRows(m, (copy ? *copy : M).m, numRows, numCols);
}

void MatrixRandom::scale(RandomVariable s) {
    VANTREL_ASSERT(fullAccess());
    VANTREL_ASSERT(m);
    // Only the value of s is used; its variance does not enter the result.
    const double f = s.getValue();
    for (int i = 1; i <= numRows; ++i) {
        RandomVariable* r = row(i);
        for (int j = 0; j < numCols; ++j) r[j] *= f;
    }
}

void MatrixRandom::add(const MatrixRandom& A, const MatrixRandom& B) {
    VANTREL_ASSERT((A.cols() == cols()) && (A.rows() == rows()));
    VANTREL_ASSERT((B.cols() == cols()) && (B.rows() == rows()));
    VANTREL_ASSERT(m);
    numerics_detail::addRows(m, A.m, B.m, numRows, numCols);
}

void MatrixRandom::multiply(const MatrixRandom& A, const MatrixRandom& B) {
    // Each target row is cleared and accumulated while the factors are still being read, so
    // sharing storage would destroy input.
    VANTREL_ASSERT(((const MatrixRandom*)this != &A) && ((const MatrixRandom*)this != &B));
    VANTREL_ASSERT(m);
    VANTREL_ASSERT((rows() == A.rows()) && (cols() == B.cols()));
    VANTREL_ASSERT(A.cols() == B.rows());
    numerics_detail::multiplyRows(m, A.m, B.m, numRows, numCols, A.numCols, RandomVariable(0.0));
}

int MatrixRandom::solve(MatrixRandom& B) {
    VANTREL_ASSERT((rows() == cols()) && (B.rows() == rows()));
    return numerics_detail::gaussJordan<RandomVariable>(m, numRows, B.m, B.numCols);
}

int MatrixRandom::invert() {
    VANTREL_ASSERT(rows() == cols());
    // The elimination needs some right-hand side with as many rows as this matrix. One column of
    // zeros is the smallest, and its result is dropped.
    MatrixRandom B(rows(), 1);
    B.zero();
    return solve(B);
}

void MatrixRandom::getSubMatrix(MatrixRandom& M, int firstRow, int firstCol) const {
    checkBlock(M, firstRow, firstCol);
    for (int i = 1; i <= M.rows(); ++i)
        for (int j = 1; j <= M.cols(); ++j) M(i, j) = (*this)(firstRow + i - 1, firstCol + j - 1);
}

void MatrixRandom::putSubMatrix(const MatrixRandom& M, int firstRow, int firstCol) {
    checkBlock(M, firstRow, firstCol);
    std::optional<MatrixRandom> copy;
    // When M is this matrix the block check admits only position (1, 1), since any other would run
    // past the last row or column.
    if (&M == this) copy.emplace(M);
    const MatrixRandom& S = copy ? *copy : M;
    for (int i = 1; i <= S.rows(); ++i)
        for (int j = 1; j <= S.cols(); ++j) (*this)(firstRow + i - 1, firstCol + j - 1) = S(i, j);
}

void MatrixRandom::zero() {
    fill(RandomVariable(0.0));
}

void MatrixRandom::print(FILE* file) const {
    numerics_detail::printListing(
        rows(), cols(), [this](int i, int j) { return (*this)(i, j).getValue(); }, file);
}

MatrixRandom& MatrixRandom::operator+=(const MatrixRandom& B) {
    add(*this, B);
    return *this;
}

MatrixRandom& MatrixRandom::operator-=(const MatrixRandom& B) {
    // The negated copy is taken before this matrix changes, so B may be this matrix. Going through
    // add makes the variances combine as in a sum.
    MatrixRandom negated(B);
    negated.scale(RandomVariable(-1.0));
    add(negated, *this);
    return *this;
}

MatrixRandom& MatrixRandom::operator*=(RandomVariable s) {
    scale(s);
    return *this;
}

void MatrixRandom::putTo(VArchiver& archive) {
    putHead(archive);
    // Row by row, column by column: getFrom relies on this order, as the records carry no indexes.
    for (int i = 1; i <= numRows; ++i) {
        RandomVariable* r = row(i);
        for (int j = 0; j < numCols; ++j) archive.putPart(&r[j]);
    }
}

void MatrixRandom::getFrom(VArchiver& archive) {
    // On a size mismatch the archive is already marked damaged and no element has been touched.
    if (!getHead(archive, &MatrixRandomCls)) return;
    for (int i = 1; i <= numRows; ++i) {
        RandomVariable* r = row(i);
        for (int j = 0; j < numCols; ++j) {
            // Each element was written as a record of its own: anything else
            // (a reference to another object, a null) cannot be this file.
            // No owner can take an element from us: owning readers accept
            // only objects the read created.
            VObject* read = archive.getObject(&r[j]);
            // Elements read before a failure keep their new values; nothing is rolled back, so the
            // caller has to look at the archive's state.
            if (archive.isDamaged()) return;
            if (read != &r[j]) {
                archive.markDamaged();
                return;
            }
        }
    }
}
