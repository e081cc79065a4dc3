/*
 * Exercises MatrixDouble: elimination, arithmetic, equality, fatal assertions, archive records and
 * the printed listing. Two helpers carry much of the work: one builds a matrix from literal values
 * row by row, the other returns a fresh product, so residuals can be written as plain expressions.
 * The solver is judged in three ways: by residuals on random systems, by bitwise agreement with a
 * slow reference elimination, and by hand-worked small cases whose final matrices are compared
 * exactly. Since solving overwrites both operands, tests that need the original system afterwards
 * solve copies. Random input comes from generators with fixed seeds, which keeps runs repeatable.
 */
#include "numerics/matrix_double.h"

#include "numerics/dia_matrix_double.h"
#include "numerics/numerics_test_support.h"
#include "numerics/sym_matrix_double.h"
#include "platform/win32/message_box.h"
#include "services/progress_monitor.h"
#include "services/user_terminated_exception.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace numtest;

namespace {

// Gauss-Jordan elimination with full pivoting exactly as the algorithm is
// stated, element by element through the accessor: the reference that the
// optimised elimination must match bit for bit.
int referenceSolve(MatrixDouble& a, MatrixDouble& b) {
    const int n = a.rows(), p = b.cols();
    // Sized n + 1 so that they can be indexed from 1 like the matrices. indxr and indxc remember
    // the row and column of each pass's pivot for the final unscrambling; ipiv marks the columns
    // that have already supplied a pivot.
    std::vector<int> indxr(n + 1), indxc(n + 1), ipiv(n + 1, 0);
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        int irow = 0, icol = 0;
        for (int j = 1; j <= n; ++j) {
            if (ipiv[j] == 1) continue;
            for (int k = 1; k <= n; ++k) {
                if (ipiv[k] == 0) {
                    // With >= the last of several equal candidates wins, and because big starts at
                    // 0 even an all-zero remainder yields a position. With > the indexes would
                    // stay 0 there, and the bit-for-bit comparison would differ on ties.
                    if (std::fabs(a(j, k)) >= big) {
                        big = std::fabs(a(j, k));
                        irow = j;
                        icol = k;
                    }
                } else if (ipiv[k] > 1) {
                    return 0;
                }
            }
        }
        ++ipiv[icol];
        // The exchange puts the pivot on the diagonal at (icol, icol). Only rows move, in both
        // matrices, so the solution stays in order while the inverse being built ends up with its
        // columns permuted.
        if (irow != icol) {
            for (int l = 1; l <= n; ++l) std::swap(a(irow, l), a(icol, l));
            for (int l = 1; l <= p; ++l) std::swap(b(irow, l), b(icol, l));
        }
        indxr[i] = irow;
        indxc[i] = icol;
        // The test comes after the exchange and before any scaling, so a singular system leaves
        // both matrices as the earlier passes and this exchange made them. The callers compare
        // that state too.
        if (std::fabs(a(icol, icol)) < 1e-10) return 0;
        double q = 1.0 / a(icol, icol);
        // Writing 1 before scaling stores the inverse in the space of the eliminated column: a
        // pivot of 2 becomes 1 * 0.5 = 0.5, its reciprocal. q must therefore be computed first.
        a(icol, icol) = 1.0;
        for (int l = 1; l <= n; ++l) a(icol, l) *= q;
        for (int l = 1; l <= p; ++l) b(icol, l) *= q;
        for (int ll = 1; ll <= n; ++ll) {
            if (ll == icol) continue;
            // The factor is saved and its place cleared before the row is reduced, so that the
            // subtraction leaves the inverse's element there instead of a zero.
            double d = a(ll, icol);
            a(ll, icol) = 0.0;
            for (int l = 1; l <= n; ++l) a(ll, l) -= a(icol, l) * d;
            for (int l = 1; l <= p; ++l) b(ll, l) -= b(icol, l) * d;
        }
    }
    // Column exchanges undo the row exchanges, last one first; another order would give a wrong
    // permutation when exchanges share an index. For [0 1; 2 0] the pivot 2 at (2, 1) swaps the
    // rows, elimination leaves [0.5 0; 0 1], and swapping columns 2 and 1 gives the inverse [0
    // 0.5; 1 0].
    for (int l = n; l >= 1; --l)
        if (indxr[l] != indxc[l])
            for (int k = 1; k <= n; ++k) std::swap(a(k, indxr[l]), a(k, indxc[l]));
    return 1;
}

// The values are listed row by row. The list must hold at least rows * cols of them, because the
// iterator is advanced without a check.
MatrixDouble fromRows(int rows, int cols, std::initializer_list<double> values) {
    MatrixDouble M(rows, cols);
    auto it = values.begin();
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= cols; ++j) M(i, j) = *it++;
    return M;
}

// The result is always a new matrix, which meets the rule that multiply's target is neither
// factor; A and B may be the same matrix.
MatrixDouble product(const MatrixDouble& A, const MatrixDouble& B) {
    MatrixDouble C(A.rows(), B.cols());
    C.multiply(A, B);
    return C;
}

}  // namespace

// Three right-hand sides are solved at once for each size from 1 to 60. The bounds grow with the
// norms of the factors, so they do not depend on the scale of the random elements.
TEST(MatrixDoubleSolve, RandomSystemsSatisfyTheResidualBound) {
    std::mt19937 gen(4);
    for (int n = 1; n <= 60; ++n) {
        MatrixDouble A = randomMatrix(n, n, gen);
        MatrixDouble B = randomMatrix(n, 3, gen);
        // Copies go into the solver; A and B must survive for the residuals A X - B and A Ainv -
        // I.
        MatrixDouble Ainv(A), X(B);
        ASSERT_EQ(Ainv.solve(X), 1) << "n = " << n;
        MatrixDouble R = product(A, X);
        R -= B;
        EXPECT_LE(frobenius(R), 1e-9 * frobenius(A) * frobenius(X)) << "n = " << n;
        // The matrix now holds the inverse.
        MatrixDouble I = product(A, Ainv);
        // Taking 1 from the diagonal turns the product into its deviation from the identity
        // matrix.
        for (int i = 1; i <= n; ++i) I(i, i) -= 1.0;
        EXPECT_LE(frobenius(I), 1e-9 * frobenius(A) * frobenius(Ainv)) << "n = " << n;
    }
}

// The optimised elimination (row exchanges by pointer, the next pivot found
// during the elimination) gives exactly the results of the algorithm run
// element by element, also on matrices full of ties and on singular ones.
TEST(MatrixDoubleSolve, MatchesTheElementByElementAlgorithmBitForBit) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> small(-2, 2);
    // Runs the sizes 1 to 8, then 15, 22, 29 and 36.
    for (int n = 1; n <= 40; n += (n < 8 ? 1 : 7)) {
        for (int kind = 0; kind < 3; ++kind) {
            MatrixDouble A = randomMatrix(n, n, gen);
            if (kind == 1)  // ties everywhere
                for (int i = 1; i <= n; ++i)
                    for (int j = 1; j <= n; ++j) A(i, j) = small(gen);
            // For n = 2 the second row is itself the last one, so the index expression picks row 1
            // twice and the last row becomes double the first. From n = 3 on it picks rows 1 and
            // 2. A 1 by 1 matrix has no other row and stays random.
            if (kind == 2 && n > 1)  // singular: last row the sum of the first two
                for (int j = 1; j <= n; ++j) A(n, j) = A(1, j) + A(2 % n == 0 ? 1 : 2, j);
            MatrixDouble B = randomMatrix(n, 2, gen);
            MatrixDouble A1(A), B1(B), A2(A), B2(B);
            int fast = A1.solve(B1);
            int reference = referenceSolve(A2, B2);
            // Whether rounding leaves the last pivot of a dependent matrix above or below the
            // threshold does not matter here: both eliminations must reach the same answer and the
            // same final bits.
            EXPECT_EQ(fast, reference) << "n = " << n << " kind " << kind;
            EXPECT_TRUE(sameBits(A1, A2)) << "n = " << n << " kind " << kind;
            EXPECT_TRUE(sameBits(B1, B2)) << "n = " << n << " kind " << kind;
        }
    }
}

TEST(MatrixDoubleSolve, SingularAndNearlySingularSystemsAnswerZero) {
    std::mt19937 gen(7);
    for (int n : {3, 4, 10, 25, 60}) {
        MatrixDouble A = randomMatrix(n, n, gen);
        // The last row is a combination of rows 1 and 2, so n must be at least 3 for the three
        // rows to be distinct; the sizes start there.
        for (int j = 1; j <= n; ++j) A(n, j) = 0.5 * A(1, j) - 2.0 * A(2, j);
        MatrixDouble B = randomMatrix(n, 1, gen);
        MatrixDouble S(A), SB(B);
        EXPECT_EQ(S.solve(SB), 0) << "singular n = " << n;
        // A dependence disturbed far below the threshold is still singular.
        MatrixDouble N(A), NB(B);
        N(n, n) += 1e-13;
        EXPECT_EQ(N.solve(NB), 0) << "nearly singular n = " << n;
        // Starts again from A, since S and N were changed by their failed solves.
        MatrixDouble I(A);
        EXPECT_EQ(I.invert(), 0) << "invert n = " << n;
    }
}

TEST(MatrixDoubleSolve, EdgeCases) {
    // One system with the expected answer and the expected contents of both matrices afterwards,
    // including the state that a failed solve leaves behind.
    struct Case {
        const char* name;
        MatrixDouble A, B;
        int result;
        MatrixDouble aAfter, bAfter;
    };
    // In the tie case the pivot (2, 2) reduces row 1 to [0 -1] and its right-hand side to 1 - 2 =
    // -1. The second pass then finds only the 0 at (1, 1) and answers 0.
    const Case cases[] = {
        {"[0] is singular", fromRows(1, 1, {0}), fromRows(1, 1, {1}), 0, fromRows(1, 1, {0}),
         fromRows(1, 1, {1})},
        {"[2] x = [4]", fromRows(1, 1, {2}), fromRows(1, 1, {4}), 1, fromRows(1, 1, {0.5}),
         fromRows(1, 1, {2})},
        // The threshold is absolute: 5e-11 I is singular however well scaled.
        {"5e-11 I", fromRows(3, 3, {5e-11, 0, 0, 0, 5e-11, 0, 0, 0, 5e-11}),
         fromRows(3, 1, {1, 1, 1}), 0, fromRows(3, 3, {5e-11, 0, 0, 0, 5e-11, 0, 0, 0, 5e-11}),
         fromRows(3, 1, {1, 1, 1})},
        // Four pivots of equal magnitude: the last in row-major order, (2, 2),
        // is taken; the state left by the failing second pass shows it.
        {"tie goes to the later element", fromRows(2, 2, {1, 1, 1, 1}), fromRows(2, 1, {1, 2}), 0,
         fromRows(2, 2, {0, -1, 1, 1}), fromRows(2, 1, {-1, 2})},
        {"row exchange", fromRows(2, 2, {0, 1, 2, 0}), fromRows(2, 1, {3, 4}), 1,
         fromRows(2, 2, {0, 0.5, 1, 0}), fromRows(2, 1, {2, 3})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and solve overwrites its operands, so each case works on copies.
        MatrixDouble A(c.A), B(c.B);
        EXPECT_EQ(A.solve(B), c.result) << c.name;
        EXPECT_TRUE(A == c.aAfter) << c.name;
        EXPECT_TRUE(B == c.bAfter) << c.name;
    }
}

// A right-hand side in a storage form is solved as its dense form and
// written back through its accessor.
TEST(MatrixDoubleSolve, RightHandSideOfAnotherStorageForm) {
    MatrixDouble A = fromRows(2, 2, {2, 0, 0, 4});
    // A is diagonal too, so the solution has no elements off the diagonal and fits this form: 4 /
    // 2 = 2 and 6 / 4 = 1.5.
    DiaMatrixDouble B(2);
    B(1, 1) = 4.0;
    B(2, 2) = 6.0;
    ASSERT_EQ(A.solve(B), 1);
    EXPECT_EQ(B(1, 1), 2.0);
    EXPECT_EQ(B(2, 2), 1.5);
    EXPECT_TRUE(A == fromRows(2, 2, {0.5, 0, 0, 0.25}));
}

// Twenty is the largest size that reports no progress; the next test takes one more equation to
// pin the limit from the other side.
TEST_F(SolveProgressTest, TwentyEquationsRunWithoutATask) {
    std::mt19937 gen(1);
    MatrixDouble A = randomMatrix(20, 20, gen), B = randomMatrix(20, 1, gen);
    ASSERT_EQ(A.solve(B), 1);
    EXPECT_TRUE(host.steps.empty());
}

// The task counts two steps per equation, 2 * 21 = 42, and each step must be reported once and in
// order. The task count of 0 at the end shows that a finished solve closes its task.
TEST_F(SolveProgressTest, TwentyOneEquationsStepOneToFortyTwo) {
    std::mt19937 gen(2);
    MatrixDouble A = randomMatrix(21, 21, gen), B = randomMatrix(21, 1, gen);
    ASSERT_EQ(A.solve(B), 1);
    EXPECT_EQ(host.steps, oneTo(42));
    EXPECT_EQ(host.numSteps, 42);
    ASSERT_FALSE(host.names.empty());
    EXPECT_EQ(host.names.front(), "Solve Eqns");
    EXPECT_EQ(monitor.TaskCount(), 0);
}

// Twenty-five equations are enough to start a progress task. The message box is scripted to answer
// yes, so the run needs no user; the exception must leave invert, and the task must be gone once
// it has.
TEST_F(SolveProgressTest, QuitStopsTheEliminationAndEndsItsTask) {
    win32::ScopedMessageBoxBackend boxes(std::make_unique<win32::ScriptedMessageBox>());
    static_cast<win32::ScriptedMessageBox&>(boxes.backend()).answerString(457, win32::IDYES);
    host.quitAt = 10;
    std::mt19937 gen(3);
    MatrixDouble A = randomMatrix(25, 25, gen);
    EXPECT_THROW(A.invert(), UserTerminatedException);
    EXPECT_EQ(monitor.TaskCount(), 0);
}

// The first element is 1*7 + 2*9 + 3*11 = 58. Passing B transposed to multiplyByTranspose must
// give the same product again.
TEST(MatrixDouble, ProductsSumInAscendingOrder) {
    MatrixDouble A = fromRows(2, 3, {1, 2, 3, 4, 5, 6});
    MatrixDouble B = fromRows(3, 2, {7, 8, 9, 10, 11, 12});
    MatrixDouble C(2, 2), D(2, 2), E(3, 3);
    C.multiply(A, B);
    EXPECT_TRUE(C == fromRows(2, 2, {58, 64, 139, 154}));
    MatrixDouble Bt(2, 3);
    Bt.transpose(B);
    D.multiplyByTranspose(A, Bt);
    EXPECT_TRUE(D == C);
    E.transposeMultiply(A, A);
    EXPECT_TRUE(E == fromRows(3, 3, {17, 22, 27, 22, 29, 36, 27, 36, 45}));
    // A symmetric factor is read through its accessor.
    SymMatrixDouble S(3);
    // Only the upper triangle is set. F(2, 1) = 4*1 + 5*2 + 6*3 = 32 needs S(2, 1) and S(3, 1),
    // which come from their mirrored elements.
    S(1, 1) = 1, S(1, 2) = 2, S(1, 3) = 3, S(2, 2) = 4, S(2, 3) = 5, S(3, 3) = 6;
    MatrixDouble F(2, 3);
    F.multiply(A, S);
    EXPECT_TRUE(F == fromRows(2, 3, {14, 25, 31, 32, 58, 73}));
}

TEST(MatrixDouble, ArithmeticOperatorsAndAsymmetry) {
    MatrixDouble A = fromRows(2, 2, {1, 2, 3, 4});
    MatrixDouble B = fromRows(2, 2, {0.5, 0.5, 1, 1});
    MatrixDouble C(A);
    C += B;
    EXPECT_TRUE(C == fromRows(2, 2, {1.5, 2.5, 4, 5}));
    C -= B;
    EXPECT_TRUE(C == A);
    C *= 2.0;
    EXPECT_TRUE(C == fromRows(2, 2, {2, 4, 6, 8}));
    // The off-diagonal pair is 2 and 3, so the largest difference is 1; a matrix that is not
    // square answers -1, which no real difference can be.
    EXPECT_EQ(A.asymmetry(), 1.0);
    EXPECT_EQ(MatrixDouble(2, 3).asymmetry(), -1.0);
    MatrixDouble T(2, 2);
    T.transpose(A);
    EXPECT_TRUE(T == fromRows(2, 2, {1, 3, 2, 4}));
    // Transposing a matrix into itself.
    T.transpose(T);
    EXPECT_TRUE(T == A);
    MatrixDouble sub(1, 2);
    // The size of sub sets the size of the block: 1 by 2 from (2, 1) is the second row of A.
    // Written at (1, 1) of C it replaces 2 and 4 by 3 and 4 and leaves row 2 alone.
    A.getSubMatrix(sub, 2, 1);
    EXPECT_TRUE(sub == fromRows(1, 2, {3, 4}));
    C.putSubMatrix(sub, 1, 1);
    EXPECT_TRUE(C == fromRows(2, 2, {3, 4, 6, 8}));
    double row[2] = {9, 10};
    C.putRow(row, 2, 1, 2);
    double back[2] = {0, 0};
    C.getRow(back, 2, 1, 2);
    EXPECT_EQ(back[0], 9);
    EXPECT_EQ(back[1], 10);
}

TEST(MatrixDouble, EqualityComparesSizeThenElements) {
    MatrixDouble A = fromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Differs from A in the very last element, so a comparison that stops early would call them
    // equal.
    MatrixDouble B = fromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 0});
    EXPECT_FALSE(A == B);
    EXPECT_TRUE(A != B);
    // Matrices of different sizes are not equal (and nothing is read past
    // the smaller one).
    MatrixDouble smaller = fromRows(2, 2, {1, 2, 4, 5});
    EXPECT_FALSE(A == smaller);
    EXPECT_FALSE(smaller == A);
    EXPECT_TRUE(A != smaller);
}

TEST(MatrixDouble, CopyOfASymmetricMatrixHasBothTriangles) {
    SymMatrixDouble S(3);
    // Sets the upper triangle alone; the lower one in the expected dense matrix has to come from
    // the symmetric accessor during the copy.
    S(1, 1) = 1, S(1, 2) = 2, S(1, 3) = 3, S(2, 2) = 4, S(2, 3) = 5, S(3, 3) = 6;
    MatrixDouble F(S);
    EXPECT_EQ(F.fullAccess(), 1);
    EXPECT_TRUE(F == fromRows(3, 3, {1, 2, 3, 2, 4, 5, 3, 5, 6}));
}

using MatrixDoubleDeathTest = ::testing::Test;

TEST_F(MatrixDoubleDeathTest, PreconditionsAreFatal) {
    // In this style each death test runs in a newly started process that repeats the test up to
    // the statement, which keeps it usable when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MatrixDouble wide(2, 3), square(2, 2), other(2, 2);
    EXPECT_DEATH(wide.invert(), assertionPattern("rows() == cols()"));
    EXPECT_DEATH(square.multiply(square, other),
                 assertionPattern("((const MatrixDouble*)this != &A) && "
                                  "((const MatrixDouble*)this != &B)"));
    // The patterns repeat the text of the asserted expressions, spacing included, so rewording an
    // assertion in numerics/matrix_rows.h means changing it here as well.
    EXPECT_DEATH(square(3, 1), assertionPattern("rowIndex >= 1 && rowIndex <= numRows && "
                                                "colIndex >= 1 && colIndex <= numCols"));
    EXPECT_DEATH(square = wide, assertionPattern("numRows == M.numRows && numCols == M.numCols"));
    // A default-constructed matrix has no row table, and that is checked before the indexes.
    EXPECT_DEATH(MatrixDouble()(1, 1), assertionPattern("m"));
    MatrixDouble sub(2, 2);
    // The rows fit, 1 + 2 - 1 = 2, but the columns would end at 3 + 2 - 1 = 4 in a matrix of 3.
    EXPECT_DEATH(wide.getSubMatrix(sub, 1, 3),
                 assertionPattern("(firstCol+M.cols()-1) <= numCols"));
}

// The record of a 1 by 3 matrix: class line, marker, version 1.0, the
// sizes, the elements row by row.
TEST(MatrixDoubleRecord, GoldenBytesAndReadBack) {
    const Bytes golden =
        Bytes("Bc") + "MatrixDouble" + kCRLF + "o" + kD1 + le(1) + le(3) + kD1 + kD2 + kD3;
    ArchiveFile file;
    MatrixDouble M = fromRows(1, 3, {1, 2, 3});
    EXPECT_EQ(file.write(M), golden);

    MatrixDouble back(1, 3);
    // New storage holds indeterminate values; clearing it makes sure that the comparison below can
    // succeed only through what was read.
    back.zero();
    EXPECT_EQ(file.read(golden, &back), &back);
    EXPECT_TRUE(back == M);
}

// A record whose sizes do not fit the matrix read into is a format error
// of the archive; nothing is written past the storage.
TEST(MatrixDoubleRecord, StoredSizeThatDoesNotFitIsAFormatError) {
    const Bytes big =
        Bytes("Bc") + "MatrixDouble" + kCRLF + "o" + kD1 + le(1) + le(3) + kD1 + kD2 + kD3;
    // The element count of this record, 10^10, does not fit in 32 bits. Each stored size is
    // compared on its own, so no product is formed before the record is refused.
    const Bytes huge =
        Bytes("Bc") + "MatrixDouble" + kCRLF + "o" + kD1 + le(100000) + le(100000) + kD1;
    struct Case {
        const char* name;
        const Bytes& bytes;
        int rows, cols;
    };
    // The record of a 1 by 3 matrix is read into 1 by 2 and 2 by 3 storage, so one case fails on
    // the columns and the other on the rows alone.
    for (const Case& c : {Case{"fewer columns", big, 1, 2}, Case{"more rows", big, 2, 3},
                          Case{"huge", huge, 1, 3}}) {
        ArchiveFile file;
        MatrixDouble into(c.rows, c.cols);
        into.zero();
        int error = 0;
        EXPECT_EQ(file.read(c.bytes, &into, &error), nullptr) << c.name;
        EXPECT_NE(error, 0) << c.name;
        EXPECT_EQ(into.rows(), c.rows) << c.name;
        EXPECT_EQ(into.cols(), c.cols) << c.name;
        // Still the cleared value, although the record's first element is 1: the sizes are refused
        // before the elements are read.
        EXPECT_EQ(into(1, 1), 0.0) << c.name;
    }
    // A matrix created by the archive from its class name has no storage.
    ArchiveFile file;
    int error = 0;
    EXPECT_EQ(file.read(big, nullptr, &error), nullptr);
    EXPECT_NE(error, 0);
}

TEST(MatrixDoubleRecord, OtherVersionThrows) {
    // The double after the marker is the version; 2.0 lies above the highest version accepted,
    // 1.0.
    const Bytes v2 = Bytes("Bc") + "MatrixDouble" + kCRLF + "o" + kD2 + le(1) + le(1) + kD1;
    ArchiveFile file;
    MatrixDouble into(1, 1);
    // Caught by hand because the fields of the exception are checked, not just its type.
    try {
        file.read(v2, &into);
        FAIL() << "no VersionException";
    } catch (VersionException& e) {
        EXPECT_EQ(e.found, 2.0f);
        EXPECT_EQ(e.highest, 1.0f);
        EXPECT_EQ(e.className, "MatrixDouble");
    }
}

TEST(MatrixDouble, PrintListing) {
    // The values cover the forms of a four-digit %g: a plain integer, a short fraction, a negative
    // exponent, and 123456 rounded to 1.235e+05.
    MatrixDouble M = fromRows(2, 2, {1, 2.5, -3e-7, 123456});
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    M.print(f);
    // A stream open for update must be repositioned between writing and reading.
    std::rewind(f);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, f)) text += buf;
    std::fclose(f);
    EXPECT_EQ(text,
              "    [      1] [      2] \n"
              "[ 1]        1       2.5 \n"
              "[ 2]   -3e-07 1.235e+05 \n");
}
