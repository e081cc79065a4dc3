#include "numerics/constrained_qr.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <vector>

namespace {

struct Solved {
    std::vector<double> x;
    int rankc = 0;
    int rank = 0;
};

Solved DecomposeAndSolve(const Eigen::MatrixXd& a, int mcon, const Eigen::VectorXd& b,
                         int rankLimit = 1000, double cond = 1e16) {
    const int m = static_cast<int>(a.rows()), n = static_cast<int>(a.cols());
    std::vector<double> storage(a.data(), a.data() + std::ptrdiff_t(m) * n), d(n),
        ah(std::size_t(n) * n), work(n);
    std::vector<int> pivot(n);
    constrained_qr::Factors f;
    f.a = storage.data();
    f.m = m;
    f.n = n;
    f.mcon = mcon;
    f.pivot = pivot.data();
    f.d = d.data();
    f.ah = ah.data();
    EXPECT_EQ(constrained_qr::Decompose(f, rankLimit, cond), constrained_qr::kOk);
    std::vector<double> rhs(b.data(), b.data() + m);
    Solved s;
    s.x.resize(n);
    constrained_qr::Solve(f, rhs.data(), s.x.data(), work.data());
    s.rankc = f.rankc;
    s.rank = f.rank;
    return s;
}

// The equality-constrained least-squares solution through its optimality
// system [A2^T A2 C^T; C 0].
Eigen::VectorXd Kkt(const Eigen::MatrixXd& a, int mcon, const Eigen::VectorXd& b) {
    const int m = static_cast<int>(a.rows()), n = static_cast<int>(a.cols());
    const Eigen::MatrixXd c = a.topRows(mcon), a2 = a.bottomRows(m - mcon);
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(n + mcon, n + mcon);
    k.topLeftCorner(n, n) = a2.transpose() * a2;
    k.topRightCorner(n, mcon) = c.transpose();
    k.bottomLeftCorner(mcon, n) = c;
    Eigen::VectorXd r(n + mcon);
    r.head(n) = a2.transpose() * b.tail(m - mcon);
    r.tail(mcon) = b.head(mcon);
    return k.fullPivLu().solve(r).head(n);
}

TEST(Deccon, ConstrainedLeastSquaresMatchesOptimalitySystem) {
    std::srand(7);
    for (int mcon = 0; mcon <= 3; ++mcon) {
        SCOPED_TRACE(mcon);
        const Eigen::MatrixXd a = Eigen::MatrixXd::Random(9, 4);
        const Eigen::VectorXd b = Eigen::VectorXd::Random(9);
        const Solved s = DecomposeAndSolve(a, mcon, b);
        EXPECT_EQ(s.rankc, mcon);
        EXPECT_EQ(s.rank, 4);
        const Eigen::VectorXd expected = Kkt(a, mcon, b);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.x[i], expected[i], 1e-12);
    }
}

// A repeated column leaves a null space: the minimum-norm solution splits
// the weight evenly between the two copies.
TEST(Deccon, RankDeficientGivesMinimumNorm) {
    Eigen::MatrixXd a(4, 3);
    a << 1, 2, 2, 0, 1, 1, 3, -1, -1, 1, 1, 1;
    const Eigen::VectorXd b = (Eigen::VectorXd(4) << 1, 2, 3, 4).finished();
    const Solved s = DecomposeAndSolve(a, 0, b);
    EXPECT_EQ(s.rank, 2);
    const Eigen::VectorXd expected = a.completeOrthogonalDecomposition().solve(b);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.x[i], expected[i], 1e-12);
    EXPECT_NEAR(s.x[1], s.x[2], 1e-12);

    // The rank limit cuts the decomposition short the same way.
    const Solved limited = DecomposeAndSolve(a, 0, b, 1);
    EXPECT_EQ(limited.rank, 1);
}

// Linearly dependent constraints: the dependent one joins the fitted rows.
TEST(Deccon, DependentConstraintsLowerTheConstraintRank) {
    Eigen::MatrixXd a(5, 3);
    a << 1, 1, 0, 2, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1;
    const Eigen::VectorXd b = (Eigen::VectorXd(5) << 1, 2, 5, 6, 7).finished();
    const Solved s = DecomposeAndSolve(a, 2, b);
    EXPECT_EQ(s.rankc, 1);
    EXPECT_EQ(s.rank, 3);
    // x1 + x2 = 1 exactly, x3 = 7, and x1 - x2 as close to 5 - 6 as allowed.
    EXPECT_NEAR(s.x[0] + s.x[1], 1.0, 1e-12);
    EXPECT_NEAR(s.x[0], 0.0, 1e-12);
    EXPECT_NEAR(s.x[2], 7.0, 1e-12);
}

// A pivot counts while it exceeds its block's first one over the block's
// bound: 1 / (10 eps) for the constraints, cond for the fitted rows. A
// column the constraints refuse is the fitted block's first pivot.
TEST(Deccon, RankDecisionPerBlock) {
    struct Row {
        int mcon;
        double small;
        double cond;
        int rankc, rank;
    } rows[] = {
        {0, 1e-12, 1e16, 0, 2}, {0, 1e-12, 1e10, 0, 1}, {0, 1e-9, 1e10, 0, 2},
        {2, 1e-14, 1e16, 2, 2}, {2, 1e-16, 1e16, 1, 2}, {2, 1e-14, 10.0, 2, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mcon << " " << r.small << " " << r.cond);
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(4, 2);
        a(0, 0) = 1.0;
        a(1, 1) = r.small;
        if (r.mcon == 0) {
            a(2, 0) = 0.0;
        } else {
            // Fitted rows that alone would give full rank with room to spare.
            a(2, 0) = 1.0;
            a(3, 1) = r.small;
        }
        const Solved s = DecomposeAndSolve(a, r.mcon, Eigen::VectorXd::Ones(4), 1000, r.cond);
        EXPECT_EQ(s.rankc, r.rankc);
        EXPECT_EQ(s.rank, r.rank);
    }
}

TEST(Deccon, SingleElementAndZeroMatrix) {
    const Solved one = DecomposeAndSolve(Eigen::MatrixXd::Constant(1, 1, 4.0), 0,
                                         Eigen::VectorXd::Constant(1, 2.0));
    EXPECT_EQ(one.rank, 1);
    EXPECT_DOUBLE_EQ(one.x[0], 0.5);
    const Solved zero =
        DecomposeAndSolve(Eigen::MatrixXd::Zero(3, 2), 1, Eigen::VectorXd::Constant(3, 1.0));
    EXPECT_EQ(zero.rank, 0);
    EXPECT_EQ(zero.x, (std::vector<double>{0.0, 0.0}));
}

}  // namespace
