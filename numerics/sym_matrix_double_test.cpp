#include "numerics/sym_matrix_double.h"

#include "numerics/dia_matrix_double.h"
#include "numerics/numerics_test_support.h"
#include "services/math_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace numtest;

namespace {

SymMatrixDouble randomSpd(int n, std::mt19937& gen) {
    MatrixDouble M = randomMatrix(n, n, gen);
    SymMatrixDouble S(n);
    MatrixDouble I(n, n);
    I.zero();
    for (int i = 1; i <= n; ++i) I(i, i) = 1.0;
    S.multiplyAtBA(M, I);  // M^T M
    for (int i = 1; i <= n; ++i) S(i, i) += 0.5;
    return S;
}

SymMatrixDouble symFromUpper(int n, std::initializer_list<double> upper) {
    SymMatrixDouble S(n);
    auto it = upper.begin();
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j) S(i, j) = *it++;
    return S;
}

// The factorisation and the DPODI inverse stages exactly as stated, column
// by column through the accessor: the reference that the row-ordered
// implementation must match bit for bit.
int referenceCholesky(SymMatrixDouble& U) {
    const int n = U.rows();
    for (int i = 1; i <= n; ++i) {
        double s = 0.0;
        for (int j = 1; j <= i - 1; ++j) {
            double t = 0.0;
            for (int k = 1; k <= j - 1; ++k) t += U(k, j) * U(k, i);
            U(j, i) = (U(j, i) - t) / U(j, j);
            s = s + U(j, i) * U(j, i);
        }
        double d = U(i, i) - s;
        if (!(d > 0)) return i;
        U(i, i) = std::sqrt(d);
    }
    return 0;
}

int referenceInvert(SymMatrixDouble& U) {
    const int n = U.rows();
    if (referenceCholesky(U) != 0) return 0;
    for (int k = 1; k <= n; ++k) {
        if (!(U(k, k) >= 1e-10)) return 0;
        U(k, k) = 1.0 / U(k, k);
        double t = -U(k, k);
        for (int i = 1; i <= k - 1; ++i) U(i, k) *= t;
        for (int j = k + 1; j <= n; ++j) {
            t = U(k, j);
            U(k, j) = 0.0;
            for (int i = 1; i <= k; ++i) U(i, j) += t * U(i, k);
        }
    }
    for (int j = 1; j <= n; ++j) {
        for (int k = 1; k <= j - 1; ++k) {
            double t = U(k, j);
            for (int i = 1; i <= k; ++i) U(i, k) += t * U(i, j);
        }
        double t = U(j, j);
        for (int i = 1; i <= j; ++i) U(i, j) *= t;
    }
    return 1;
}

double maxDifference(const MatrixDouble& A, const MatrixDouble& B) {
    double worst = 0.0;
    for (int i = 1; i <= A.rows(); ++i)
        for (int j = 1; j <= A.cols(); ++j) worst = std::max(worst, std::fabs(A(i, j) - B(i, j)));
    return worst;
}

double maxAbs(const MatrixDouble& A) {
    double worst = 0.0;
    for (int i = 1; i <= A.rows(); ++i)
        for (int j = 1; j <= A.cols(); ++j) worst = std::max(worst, std::fabs(A(i, j)));
    return worst;
}

}  // namespace

TEST(SymMatrixDoubleInverse, CholeskyAndGaussJordanAgreeOnPositiveDefiniteMatrices) {
    std::mt19937 gen(21);
    for (int n = 1; n <= 60; ++n) {
        SymMatrixDouble A = randomSpd(n, gen);
        SymMatrixDouble C(A), G(A);
        ASSERT_EQ(C.invert(1), 1) << "n = " << n;
        ASSERT_EQ(G.invert(0), 1) << "n = " << n;
        EXPECT_LE(maxDifference(C, G), 1e-9 * maxAbs(G)) << "n = " << n;
        // And it is the inverse.
        MatrixDouble P(n, n);
        P.multiply(A, C);
        for (int i = 1; i <= n; ++i) P(i, i) -= 1.0;
        EXPECT_LE(maxAbs(P), 1e-9 * maxAbs(A) * maxAbs(C) * n) << "n = " << n;
    }
}

// Evaluated along the packed rows, the factorisation and the inverse give
// exactly the results of the column-by-column algorithm.
TEST(SymMatrixDoubleInverse, MatchesTheColumnAlgorithmBitForBit) {
    std::mt19937 gen(5);
    for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 16, 21, 33, 50}) {
        SymMatrixDouble A = randomSpd(n, gen);
        SymMatrixDouble F(A), RF(A);
        EXPECT_EQ(F.choleskyDecompose(), referenceCholesky(RF));
        EXPECT_TRUE(sameBits(F, RF)) << "factor n = " << n;
        SymMatrixDouble I(A), RI(A);
        EXPECT_EQ(I.invert(1), referenceInvert(RI));
        EXPECT_TRUE(sameBits(I, RI)) << "inverse n = " << n;
    }
}

using CholeskyProgressTest = SolveProgressTest;

// Above 20 equations the Cholesky inverse steps once per column in each of
// its two stages; the Gauss-Jordan path runs the dense elimination's task.
TEST_F(CholeskyProgressTest, TwentyOneEquationsStepOneToFortyTwo) {
    std::mt19937 gen(17);
    SymMatrixDouble A = randomSpd(21, gen);
    SymMatrixDouble C(A);
    ASSERT_EQ(C.invert(1), 1);
    EXPECT_EQ(host.steps, oneTo(42));
    EXPECT_EQ(host.numSteps, 42);
    host.steps.clear();
    SymMatrixDouble small = randomSpd(20, gen);
    ASSERT_EQ(small.invert(1), 1);
    ASSERT_EQ(small.invert(0), 1);
    EXPECT_TRUE(host.steps.empty());
    SymMatrixDouble G(A);
    ASSERT_EQ(G.invert(0), 1);
    EXPECT_EQ(host.steps, oneTo(42));
    EXPECT_EQ(monitor.TaskCount(), 0);
}

TEST(SymMatrixDoubleInverse, NotPositiveDefiniteAnswersZero) {
    // [[1, 2], [2, 1]] fails in row 2.
    SymMatrixDouble A = symFromUpper(2, {1, 2, 1});
    SymMatrixDouble F(A);
    EXPECT_EQ(F.choleskyDecompose(), 2);
    SymMatrixDouble I(A);
    EXPECT_EQ(I.invert(1), 0);
    // Negative definite, singular and indefinite random matrices.
    std::mt19937 gen(9);
    for (int n : {3, 10, 30}) {
        SymMatrixDouble S = randomSpd(n, gen);
        SymMatrixDouble neg(S);
        neg.scale(-1.0);
        EXPECT_EQ(SymMatrixDouble(neg).invert(1), 0) << n;
        SymMatrixDouble indefinite(S);
        indefinite(n, n) = -1.0;
        EXPECT_EQ(SymMatrixDouble(indefinite).invert(1), 0) << n;
        SymMatrixDouble singular(n);
        singular.zero();
        EXPECT_EQ(SymMatrixDouble(singular).invert(1), 0) << n;
        EXPECT_EQ(SymMatrixDouble(singular).invert(0), 0) << n;
    }
}

TEST(SymMatrixDoubleInverse, EdgeCases) {
    SymMatrixDouble A = symFromUpper(2, {4, 2, 3});
    ASSERT_EQ(A.invert(1), 1);
    EXPECT_DOUBLE_EQ(A(1, 1), 0.375);
    EXPECT_DOUBLE_EQ(A(1, 2), -0.25);
    EXPECT_DOUBLE_EQ(A(2, 2), 0.5);
    SymMatrixDouble B = symFromUpper(2, {4, 2, 3});
    ASSERT_EQ(B.invert(0), 1);
    EXPECT_DOUBLE_EQ(B(1, 1), 0.375);
    EXPECT_DOUBLE_EQ(B(2, 1), -0.25);
    EXPECT_DOUBLE_EQ(B(2, 2), 0.5);
    // Without an argument the dense inverse runs the symmetric solve, which
    // always answers 0.
    SymMatrixDouble C = symFromUpper(2, {4, 2, 3});
    EXPECT_EQ(C.invert(), 0);
    MatrixDouble rhs(2, 1);
    EXPECT_EQ(C.solve(rhs), 0);
    EXPECT_TRUE(C == symFromUpper(2, {4, 2, 3}));
}

// An inverse that does not stay symmetric within 1e-5 is a math failure
// and leaves the matrix as it was. Hilbert matrices are positive definite
// but so badly conditioned that rounding alone breaks the symmetry of the
// inverse: by 3.6e-6 at size 6 (accepted) and by 1.9e-3 at size 7.
TEST(SymMatrixDoubleInverse, AsymmetricGaussJordanInverseThrows) {
    for (int n : {6, 7}) {
        SymMatrixDouble S(n);
        for (int i = 1; i <= n; ++i)
            for (int j = i; j <= n; ++j) S(i, j) = 1.0 / (i + j - 1);
        MatrixDouble full(S);
        ASSERT_EQ(full.invert(), 1);
        const double asymmetry = full.asymmetry();
        SymMatrixDouble T(S);
        if (asymmetry > 1e-5) {
            EXPECT_EQ(n, 7);
            EXPECT_THROW(T.invert(0), MathException);
            EXPECT_TRUE(sameBits(T, S));
        } else {
            EXPECT_EQ(n, 6);
            EXPECT_GT(asymmetry, 1e-7);
            EXPECT_EQ(T.invert(0), 1);
        }
    }
}

TEST(SymMatrixDouble, PackedStorageAndDenseOperations) {
    SymMatrixDouble S(3);
    S.zero();
    S(3, 1) = 7.0;
    EXPECT_EQ(S(1, 3), 7.0);
    EXPECT_EQ(S.fullAccess(), 0);
    // The dense sum writes every (i, j); the value computed at i > j stays.
    MatrixDouble A(3, 3), B(3, 3);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) A(i, j) = 10 * i + j, B(i, j) = 0.0;
    S.add(A, B);
    EXPECT_EQ(S(1, 2), 21.0);
    EXPECT_EQ(S(2, 1), 21.0);
    // Adding a symmetric matrix to itself through the dense operator gives
    // the sum, whatever the storage shares.
    SymMatrixDouble T = symFromUpper(2, {1, 2, 3});
    SymMatrixDouble U = symFromUpper(2, {10, 20, 30});
    T += U;
    EXPECT_TRUE(T == symFromUpper(2, {11, 22, 33}));
    T -= U;
    EXPECT_TRUE(T == symFromUpper(2, {1, 2, 3}));
    SymMatrixDouble V(2);
    V.add(T, U);
    EXPECT_TRUE(V == symFromUpper(2, {11, 22, 33}));
    V.assign(U);
    EXPECT_TRUE(V == U);
    V.scale(0.5);
    EXPECT_TRUE(V == symFromUpper(2, {5, 10, 15}));
    SymMatrixDouble W(2);
    W = static_cast<const MatrixDouble&>(U);
    EXPECT_TRUE(W == U);
}

TEST(SymMatrixDouble, CongruenceProductsAndBlocks) {
    std::mt19937 gen(8);
    MatrixDouble A = randomMatrix(3, 2, gen);
    MatrixDouble B = randomMatrix(3, 3, gen);
    SymMatrixDouble R(2);
    R.multiplyAtBA(A, B);
    MatrixDouble BA(3, 2), At(2, 3), full(2, 2);
    BA.multiply(B, A);
    At.transpose(A);
    full.multiply(At, BA);
    for (int i = 1; i <= 2; ++i)
        for (int j = i; j <= 2; ++j) EXPECT_EQ(R(i, j), full(i, j));

    MatrixDouble C = randomMatrix(2, 3, gen);
    SymMatrixDouble Q(2);
    Q.multiplyABAt(C, B);
    MatrixDouble BCt(3, 2), CBCt(2, 2);
    BCt.multiplyByTranspose(B, C);
    CBCt.multiply(C, BCt);
    for (int i = 1; i <= 2; ++i)
        for (int j = i; j <= 2; ++j) EXPECT_EQ(Q(i, j), CBCt(i, j));

    SymMatrixDouble big = symFromUpper(3, {1, 2, 3, 4, 5, 6});
    SymMatrixDouble block(2);
    big.getSymmetricBlock(block, 2, 2);
    EXPECT_TRUE(block == symFromUpper(2, {4, 5, 6}));
    big.putSymmetricBlock(symFromUpper(2, {7, 8, 9}), 1, 1);
    EXPECT_TRUE(big == symFromUpper(3, {7, 8, 3, 9, 5, 6}));
}

TEST(DiaMatrixDouble, DiagonalStorageAndInverse) {
    DiaMatrixDouble D(2);
    D(1, 1) = 2.0;
    D(2, 2) = -1.0;
    EXPECT_EQ(D(1, 2), 0.0);
    D(1, 2) = 5.0;
    EXPECT_EQ(D(1, 2), 0.0);
    // Element 2 fails; element 1 is already inverted.
    EXPECT_EQ(D.invert(), 0);
    EXPECT_EQ(D(1, 1), 0.5);
    EXPECT_EQ(D(2, 2), -1.0);
    MatrixDouble rhs(2, 1);
    EXPECT_EQ(D.solve(rhs), 0);

    DiaMatrixDouble E(4);
    E.zero();
    DiaMatrixDouble part(2);
    part(1, 1) = 3.0;
    part(2, 2) = 4.0;
    E.putDiagonalBlock(part, 2, 2);
    EXPECT_EQ(E(2, 2), 3.0);
    EXPECT_EQ(E(3, 3), 4.0);
    DiaMatrixDouble back(2);
    E.getDiagonalBlock(back, 3, 3);
    EXPECT_EQ(back(1, 1), 4.0);
    EXPECT_EQ(back(2, 2), 0.0);
    E.scale(2.0);
    EXPECT_EQ(E(3, 3), 8.0);
    ASSERT_EQ(E.invert(), 0);  // element 1 is 0
    DiaMatrixDouble G(part);
    ASSERT_EQ(G.invert(), 1);
    EXPECT_DOUBLE_EQ(G(2, 2), 0.25);
    // Through the dense copy a diagonal matrix is full.
    MatrixDouble F(part);
    EXPECT_EQ(F(1, 2), 0.0);
    EXPECT_EQ(F(2, 2), 4.0);
}

using SymMatrixDoubleDeathTest = ::testing::Test;

TEST_F(SymMatrixDoubleDeathTest, PreconditionsAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SymMatrixDouble R(2), S(3), block(2);
    MatrixDouble A(3, 2), B(2, 2);
    EXPECT_DEATH(R.multiplyAtBA(A, B),
                 assertionPattern("(B.rows() == A.rows()) && (B.cols() == A.rows())"));
    SymMatrixDouble S4(4);
    EXPECT_DEATH(S4.putSymmetricBlock(block, 2, 3), assertionPattern("firstRow == firstCol"));
    EXPECT_DEATH(S(4, 1), assertionPattern("(rowIndex >= 1 && rowIndex <= numRows && colIndex >= 1 "
                                           "&& colIndex <= numCols )"));
    // The dense operations that need full rows stop at their check.
    MatrixDouble M3(3, 3);
    EXPECT_DEATH(S.transpose(M3), assertionPattern("fullAccess()"));
    DiaMatrixDouble d1(2), d2(2);
    EXPECT_DEATH(d1 = d2, assertionPattern("fullAccess()"));
    // A diagonal matrix has no record: writing one stops at the dense check.
    ArchiveFile file;
    EXPECT_DEATH(file.write(d1), assertionPattern("fullAccess()"));
}

// Neither the symmetric nor the diagonal form has a record: writing one stops
// at the dense record's check, and a stored one is a format error.
TEST(SymMatrixDoubleRecord, NoRecordOfItsOwn) {
    ArchiveFile file;
    SymMatrixDouble S = symFromUpper(2, {1, 2, 3});
    EXPECT_DEATH(file.write(S), assertionPattern("fullAccess()"));

    const Bytes dense = le(2) + le(2) + kD1 + kD2 + kD2 + kD3;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"symmetric", Bytes("Bc") + "SymMatrixDouble" + kCRLF + "o" + kD1 + dense},
        {"symmetric with its own version",
         Bytes("Bc") + "SymMatrixDouble" + kCRLF + "o" + kD1 + kD1 + dense},
        {"diagonal", Bytes("Bc") + "DiaMatrixDouble" + kCRLF + "o" + kD1 + le(1) + le(1) + kD1},
    };
    SymMatrixDouble into(2);
    into.zero();
    DiaMatrixDouble D(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MatrixDouble* target = c.bytes[2] == 'S' ? static_cast<MatrixDouble*>(&into) : &D;
        int error = 0;
        EXPECT_EQ(file.read(c.bytes, target, &error), nullptr);
        EXPECT_EQ(error, VArchiver::kDamaged);
    }
    EXPECT_EQ(into(1, 2), 0.0);
}
