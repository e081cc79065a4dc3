/*
 * Implements matrix arithmetic, solving, comparison and archiving for matrices held as a table of
 * row pointers, m, and for storage forms that keep fewer elements and answer 0 from fullAccess().
 * Operations on full rows work on the row pointers directly. Where a storage form takes part, its
 * elements are read through operator(), often into a dense copy, and results go back through the
 * same accessor. Indexes are 1-based in the accessor and row(), while the pointer row() returns is
 * indexed from 0.
 */
#include "numerics/matrix_double.h"

#include "numerics/pivot_search.h"
#include "numerics/matrix_operations.h"
#include "platform/views/v_archiver.h"
#include "services/assertion.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

VANTREL_DEFINE_CLASS(MatrixDouble, VObject)

namespace {

// The dense form of X: X itself when it has full rows, else a copy made
// through its accessor (reading only, so the values are the same).
const MatrixDouble& denseOf(const MatrixDouble& X, std::optional<MatrixDouble>& holder) {
    // holder stays empty in this case. In the other one the returned reference points into holder,
    // so the caller must keep holder alive as long as it uses the result.
    if (X.fullAccess()) return X;
    holder.emplace(X);
    return *holder;
}

}  // namespace

MatrixDouble::MatrixDouble() = default;

MatrixDouble::MatrixDouble(int rows, int cols) {
    allocateDense(rows, cols);
}

// The copy has full rows whatever the form of M; denseOf, solve and operator-= rely on this to get
// a dense working copy.
MatrixDouble::MatrixDouble(const MatrixDouble& M) : MatrixRows(M) {
    allocateDense(M.rows(), M.cols());
    copyElements(M);
}

// Loops over this matrix's own size, so M must already match it: the copy constructor allocates
// from M's size first, and operator= runs checkAssign first.
void MatrixDouble::copyElements(const MatrixDouble& M) {
    if (M.fullAccess()) {
        numerics_detail::copyRows(m, M.m, numRows, numCols);
    } else {
        for (int i = 1; i <= numRows; ++i)
            for (int j = 1; j <= numCols; ++j) row(i)[j - 1] = M(i, j);
    }
}

MatrixDouble::~MatrixDouble() = default;

double& MatrixDouble::operator()(int rowIndex, int colIndex) {
    return element(rowIndex, colIndex);
}

MatrixDouble& MatrixDouble::operator=(const MatrixDouble& M) {
    checkAssign(M);
    if (&M != this) copyElements(M);
    return *this;
}

void MatrixDouble::transpose(const MatrixDouble& M) {
    VANTREL_ASSERT(fullAccess());
    // For a matrix transposed into itself this condition means that it must be square.
    VANTREL_ASSERT((M.cols() == rows()) && (M.rows() == cols()));
    VANTREL_ASSERT(m);
    // Transposing a matrix into itself reads from a copy.
    std::optional<MatrixDouble> copy;
    if (&M == this) copy.emplace(M);
    const MatrixDouble& S = copy ? *copy : M;
    if (S.fullAccess()) {
        numerics_detail::transposeRows(m, S.m, numRows, numCols);
    } else {
        for (int i = 1; i <= numRows; ++i)
            for (int j = 1; j <= numCols; ++j) row(i)[j - 1] = S(j, i);
    }
}

// Works on row pointers only, so a storage form has to override it, as DiaMatrixDouble does.
void MatrixDouble::scale(double s) {
    VANTREL_ASSERT(fullAccess());
    VANTREL_ASSERT(m);
    for (int i = 1; i <= numRows; ++i) {
        double* r = row(i);
        for (int j = 0; j < numCols; ++j) r[j] *= s;
    }
}

// The result may also be an operand, as operator+= makes it. In the mixed case below that works
// because element (i, j) depends only on the operands' elements (i, j), which are read before the
// write.
void MatrixDouble::add(const MatrixDouble& A, const MatrixDouble& B) {
    VANTREL_ASSERT((A.cols() == cols()) && (A.rows() == rows()));
    VANTREL_ASSERT((B.cols() == cols()) && (B.rows() == rows()));
    VANTREL_ASSERT(m);
    const int nr = rows(), nc = cols();
    if (fullAccess() && A.fullAccess() && B.fullAccess()) {
        numerics_detail::addRows(m, A.m, B.m, nr, nc);
    } else if (fullAccess()) {
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) row(i)[j - 1] = A(i, j) + B(i, j);
    } else {
        // A storage form receives the sum element by element, row by row, so
        // that (as for every write) the value at (i, j) with i > j is the one
        // kept. The sum is formed first: when A or B is this matrix, a write
        // must not feed a later read of the same stored element.
        MatrixDouble sum(nr, nc);
        // Take a form where (1, 2) and (2, 1) share one element holding 3, and add B with B(1, 2)
        // = 1 and B(2, 1) = 5 to it. Writing at once would store 4 and then 4 + 5 = 9; with the
        // sum formed first, the last write stores 3 + 5 = 8.
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) sum.row(i)[j - 1] = A(i, j) + B(i, j);
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) (*this)(i, j) = sum.row(i)[j - 1];
    }
}

void MatrixDouble::multiply(const MatrixDouble& A, const MatrixDouble& B) {
    // The result cannot be an operand, since elements already written would be read again as input
    // for later ones.
    VANTREL_ASSERT(((const MatrixDouble*)this != &A) && ((const MatrixDouble*)this != &B));
    VANTREL_ASSERT(m);
    VANTREL_ASSERT((rows() == A.rows()) && (cols() == B.cols()));
    VANTREL_ASSERT(A.cols() == B.rows());
    std::optional<MatrixDouble> heldA, heldB, heldC;
    const MatrixDouble& DA = denseOf(A, heldA);
    const MatrixDouble& DB = denseOf(B, heldB);
    // A storage form has no full rows to receive the product, so it is formed in heldC and copied
    // over at the end.
    if (!fullAccess()) heldC.emplace(rows(), cols());
    MatrixDouble& C = heldC ? *heldC : *this;
    const int nr = rows(), nc = cols(), inner = A.cols();
    numerics_detail::multiplyRows(C.m, DA.m, DB.m, nr, nc, inner, 0.0);
    if (heldC) {
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) (*this)(i, j) = C.row(i)[j - 1];
    }
}

// Computes A times the transpose of B without building the transpose: element (i, j) is the dot
// product of row i of A and row j of B, so both are read along their rows. Rows (1, 2) and (3, 4)
// give 3 + 8 = 11. A and B may be the same matrix, but neither may be the result.
void MatrixDouble::multiplyByTranspose(const MatrixDouble& A, const MatrixDouble& B) {
    VANTREL_ASSERT(((const MatrixDouble*)this != &A) && ((const MatrixDouble*)this != &B));
    VANTREL_ASSERT(m);
    VANTREL_ASSERT((rows() == A.rows()) && (cols() == B.rows()));
    VANTREL_ASSERT(A.cols() == B.cols());
    std::optional<MatrixDouble> heldA, heldB;
    const MatrixDouble& DA = denseOf(A, heldA);
    const MatrixDouble& DB = denseOf(B, heldB);
    const int nr = rows(), nc = cols(), inner = A.cols();
    const bool direct = fullAccess();
    for (int i = 1; i <= nr; ++i) {
        const double* a = DA.row(i);
        for (int j = 1; j <= nc; ++j) {
            const double* b = DB.row(j);
            double sum = 0.0;
            for (int k = 0; k < inner; ++k) sum += a[k] * b[k];
            if (direct)
                row(i)[j - 1] = sum;
            else
                (*this)(i, j) = sum;
        }
    }
}

void MatrixDouble::transposeMultiply(const MatrixDouble& A, const MatrixDouble& B) {
    VANTREL_ASSERT(((const MatrixDouble*)this != &A) && ((const MatrixDouble*)this != &B));
    VANTREL_ASSERT((rows() == A.cols()) && (cols() == B.cols()));
    VANTREL_ASSERT(A.rows() == B.rows());
    std::optional<MatrixDouble> heldA, heldB, heldC;
    const MatrixDouble& DA = denseOf(A, heldA);
    const MatrixDouble& DB = denseOf(B, heldB);
    // A result without a row table is also formed in a workspace, because the loops below write
    // through row pointers.
    if (!fullAccess() || !m) heldC.emplace(rows(), cols());
    MatrixDouble& C = heldC ? *heldC : *this;
    const int nr = rows(), nc = cols(), inner = A.rows();
    // C(i, .) accumulates A(k, i) B(k, .) for ascending k.
    for (int i = 1; i <= nr; ++i) {
        // The rows are cleared first because the loop below only adds to them.
        double* c = C.row(i);
        for (int j = 0; j < nc; ++j) c[j] = 0.0;
    }
    // With A = (1, 2; 3, 4) and B = (5; 6), k = 1 leaves C = (5; 10) and k = 2 adds (18; 24),
    // giving (23; 34). This order reads A and B row by row although the formula runs down the
    // columns of A.
    for (int k = 1; k <= inner; ++k) {
        const double* a = DA.row(k);
        const double* __restrict b = DB.row(k);
        for (int i = 1; i <= nr; ++i) {
            const double aki = a[i - 1];
            // __restrict promises that this row does not overlap B's row, which holds because the
            // result is neither operand.
            double* __restrict c = C.row(i);
            for (int j = 0; j < nc; ++j) c[j] += aki * b[j];
        }
    }
    if (heldC) {
        for (int i = 1; i <= nr; ++i)
            for (int j = 1; j <= nc; ++j) (*this)(i, j) = C.row(i)[j - 1];
    }
}

// Replaces this matrix with its inverse and B with the solution: A = (4) and B = (2) become (0.25)
// and (0.5). Returns 0 when a pass finds no pivot of at least 1e-10 in magnitude; both matrices
// then hold a partly eliminated state, so a caller that still needs the input must keep a copy.
// With full rows the elimination exchanges the pointers in m itself, so a row pointer taken before
// the call may belong to another row afterwards.
int MatrixDouble::solve(MatrixDouble& B) {
    VANTREL_ASSERT((rows() == cols()) && (B.rows() == rows()));
    const int n = rows(), p = B.cols();
    // A storage form taking part is eliminated as a dense copy, and the
    // results are written back through its accessor.
    std::optional<MatrixDouble> heldA, heldB;
    if (!fullAccess()) heldA.emplace(*this);
    if (!B.fullAccess()) heldB.emplace(B);
    double** a = heldA ? heldA->m : m;
    double** b = heldB ? heldB->m : B.m;
    int ok = numerics_detail::gaussJordan<double>(a, n, b, p);
    // The write-back does not depend on ok, so a storage form is overwritten after a failure just
    // as a dense matrix is.
    if (heldA) {
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) (*this)(i, j) = heldA->row(i)[j - 1];
    }
    if (heldB) {
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= p; ++j) B(i, j) = heldB->row(i)[j - 1];
    }
    return ok;
}

// The inverse is a by-product of solve(), so a single zero column serves as the right-hand side
// and is dropped. As solve() is virtual, a class that overrides it changes this method too. After
// a 0 result the matrix no longer holds its original elements.
int MatrixDouble::invert() {
    VANTREL_ASSERT(rows() == cols());
    MatrixDouble B(rows(), 1);
    B.zero();
    return solve(B);
}

void MatrixDouble::getSubMatrix(MatrixDouble& M, int firstRow, int firstCol) const {
    checkBlock(M, firstRow, firstCol);
    const int nr = M.rows(), nc = M.cols();
    // Whole row pieces can be copied only if both sides have row tables. For firstRow = 2 and
    // firstCol = 3, the first piece starts at row(2) + 2, which is element (2, 3).
    if (fullAccess() && M.fullAccess() && m && M.m) {
        for (int i = 1; i <= nr; ++i)
            std::memcpy(M.row(i), row(firstRow + i - 1) + (firstCol - 1),
                        sizeof(double) * static_cast<std::size_t>(nc));
        return;
    }
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) M(i, j) = (*this)(firstRow + i - 1, firstCol + j - 1);
}

void MatrixDouble::putSubMatrix(const MatrixDouble& M, int firstRow, int firstCol) {
    checkBlock(M, firstRow, firstCol);
    const int nr = M.rows(), nc = M.cols();
    // memcpy must not be given overlapping ranges, so a matrix put into itself takes the element
    // loop instead.
    if (fullAccess() && M.fullAccess() && m && M.m && &M != this) {
        for (int i = 1; i <= nr; ++i)
            std::memcpy(row(firstRow + i - 1) + (firstCol - 1), M.row(i),
                        sizeof(double) * static_cast<std::size_t>(nc));
        return;
    }
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) (*this)(firstRow + i - 1, firstCol + j - 1) = M(i, j);
}

// Overwrites putCols elements of one row from column col on. In a row of 4, col = 3 with putCols =
// 2 reaches column 3 + 2 - 1 = 4 and just fits. A count of 0 copies nothing, yet row and col must
// still be in range.
void MatrixDouble::putRow(const double* data, int row, int col, int putCols) {
    VANTREL_ASSERT(m);
    VANTREL_ASSERT(row >= 1 && row <= numRows && col >= 1 && col <= numCols);
    // clang-format off
    VANTREL_ASSERT((col+putCols-1) <= numCols);
    // clang-format on
    VANTREL_ASSERT(fullAccess());
    // memmove lets data point into the same row, for example to shift elements sideways.
    if (putCols > 0)
        std::memmove(m[row - 1] + (col - 1), data,
                     sizeof(double) * static_cast<std::size_t>(putCols));
}

// The counterpart of putRow, with the same range rules; data must have room for getCols doubles.
void MatrixDouble::getRow(double* data, int row, int col, int getCols) const {
    VANTREL_ASSERT(m);
    VANTREL_ASSERT(row >= 1 && row <= numRows && col >= 1 && col <= numCols);
    // clang-format off
    VANTREL_ASSERT((col+getCols-1) <= numCols);
    // clang-format on
    VANTREL_ASSERT(fullAccess());
    if (getCols > 0)
        std::memmove(data, m[row - 1] + (col - 1),
                     sizeof(double) * static_cast<std::size_t>(getCols));
}

void MatrixDouble::zero() {
    fill(0.0);
}

// Returns the largest absolute difference between mirrored elements: 2 at (1, 2) against 2.5 at
// (2, 1) gives 0.5. Since such a difference cannot be negative, -1.0 is free to mark a matrix that
// is not square. A not-a-number difference fails the comparison and is passed over.
double MatrixDouble::asymmetry() const {
    if (rows() != cols()) return -1.0;
    const int n = rows();
    double worst = 0.0;
    for (int i = 1; i <= n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            double d = std::fabs((*this)(i, j) - (*this)(j, i));
            if (d > worst) worst = d;
        }
    }
    return worst;
}

// Elements are handed over through the accessor, so storage forms can be listed as well.
void MatrixDouble::print(FILE* file) const {
    numerics_detail::printListing(
        rows(), cols(), [this](int i, int j) { return (*this)(i, j); }, file);
}

MatrixDouble& MatrixDouble::operator+=(const MatrixDouble& B) {
    add(*this, B);
    return *this;
}

// Adds a negated copy, which leaves B unchanged and gives zeros for finite elements when B is this
// matrix. The copy is dense, so scale() works on it even if B is a storage form.
MatrixDouble& MatrixDouble::operator-=(const MatrixDouble& B) {
    MatrixDouble negated(B);
    negated.scale(-1.0);
    add(negated, *this);
    return *this;
}

MatrixDouble& MatrixDouble::operator*=(const double& s) {
    scale(s);
    return *this;
}

// Compares exactly, with no tolerance. A matrix holding not-a-number is therefore unequal even to
// itself, while 0.0 and -0.0 count as equal.
int MatrixDouble::operator==(const MatrixDouble& M) const {
    // Matrices of different sizes are simply not equal.
    if (rows() != M.rows() || cols() != M.cols()) return 0;
    const int nr = rows(), nc = cols();
    if (fullAccess() && M.fullAccess() && m && M.m) {
        for (int i = 1; i <= nr; ++i) {
            const double* a = row(i);
            const double* b = M.row(i);
            for (int j = 0; j < nc; ++j)
                if (a[j] != b[j]) return 0;
        }
        return 1;
    }
    // Comparing through the accessor lets matrices of different forms be equal if their elements
    // are.
    for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j)
            if ((*this)(i, j) != M(i, j)) return 0;
    return 1;
}

int MatrixDouble::operator!=(const MatrixDouble& M) const {
    return !(*this == M);
}

// Writes the head and then the elements row by row; getFrom reads in the same order, so the two
// must change together. Both use row pointers and so need full rows.
void MatrixDouble::putTo(VArchiver& archive) {
    putHead(archive);
    for (int i = 1; i <= numRows; ++i) {
        const double* r = row(i);
        for (int j = 0; j < numCols; ++j) archive.putDouble(r[j]);
    }
}

// Stops at the first element that cannot be read, keeping those already loaded. Nothing is
// returned, so the caller does not learn from this method that the read ended early.
void MatrixDouble::getFrom(VArchiver& archive) {
    // The head has to come first: the loops use numRows and numCols as they stand after it.
    if (!getHead(archive, &MatrixDoubleCls)) return;
    for (int i = 1; i <= numRows; ++i) {
        double* r = row(i);
        for (int j = 0; j < numCols; ++j)
            if (!archive.getDouble(r[j])) return;
    }
}
