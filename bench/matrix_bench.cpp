// Dense solve and inverse (Gauss-Jordan with full pivoting) and the
// symmetric Cholesky inverse, side by side with Eigen's FullPivLU and LLT on
// the same matrices. Each timed run copies its input, as Eigen's
// decompositions do.

#include "numerics/matrix_double.h"
#include "numerics/sym_matrix_double.h"

#include <Eigen/Cholesky>
#include <Eigen/Dense>
#include <Eigen/LU>
#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

// One size's inputs: A and b feed the solve and the general inverse, spd the symmetric inverse.
struct Problem {
    Eigen::MatrixXd A, spd;
    Eigen::VectorXd b;
};

// Builds the inputs for size n once and hands the same entry to every later caller, so both sides
// of a comparison get identical numbers. The returned reference stays valid as other sizes are
// added, because std::map does not move its nodes.
const Problem& problem(int n) {
    static std::map<int, Problem> problems;
    auto it = problems.find(n);
    if (it != problems.end()) return it->second;
    // Seeding with n makes the values repeatable from run to run; the order of the draws below
    // (b(i), then row i of A) is part of that.
    std::mt19937 gen(n);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Problem p;
    p.A.resize(n, n);
    p.b.resize(n);
    for (int i = 0; i < n; ++i) {
        p.b(i) = u(gen);
        for (int j = 0; j < n; ++j) p.A(i, j) = u(gen);
    }
    p.spd = p.A.transpose() * p.A + 0.5 * Eigen::MatrixXd::Identity(n, n);
    return problems.emplace(n, std::move(p)).first->second;
}

// Shifts Eigen's indices from 0 to 1: E(0, 2) lands in M(1, 3). A vector converts to an n x 1
// matrix on the way in.
MatrixDouble toMatrix(const Eigen::MatrixXd& E) {
    MatrixDouble M(int(E.rows()), int(E.cols()));
    for (int i = 0; i < E.rows(); ++i)
        for (int j = 0; j < E.cols(); ++j) M(i + 1, j + 1) = E(i, j);
    return M;
}

// Writes only the diagonal and the upper triangle, j starting at i; E must be symmetric, since its
// lower half is ignored.
SymMatrixDouble toSym(const Eigen::MatrixXd& E) {
    SymMatrixDouble S(int(E.rows()));
    for (int i = 0; i < E.rows(); ++i)
        for (int j = i; j < E.cols(); ++j) S(i + 1, j + 1) = E(i, j);
    return S;
}

void BM_MatrixDouble_Solve(benchmark::State& state) {
    const int n = int(state.range(0));
    const MatrixDouble A = toMatrix(problem(n).A);
    const MatrixDouble b = toMatrix(problem(n).b);
    for (auto _ : state) {
        // Fresh copies keep whatever solve leaves in a and x out of the next iteration.
        MatrixDouble a(A), x(b);
        benchmark::DoNotOptimize(a.solve(x));
        benchmark::ClobberMemory();
    }
}

void BM_Eigen_FullPivLU_Solve(benchmark::State& state) {
    const int n = int(state.range(0));
    const Problem& p = problem(n);
    for (auto _ : state) {
        Eigen::FullPivLU<Eigen::MatrixXd> lu(p.A);
        Eigen::VectorXd x = lu.solve(p.b);
        // Exposing the pointer and then clobbering memory forces the result to be really written,
        // so the work cannot be optimised away.
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
}

void BM_MatrixDouble_Invert(benchmark::State& state) {
    const int n = int(state.range(0));
    const MatrixDouble A = toMatrix(problem(n).A);
    for (auto _ : state) {
        MatrixDouble a(A);
        benchmark::DoNotOptimize(a.invert());
        benchmark::ClobberMemory();
    }
}

void BM_Eigen_FullPivLU_Inverse(benchmark::State& state) {
    const int n = int(state.range(0));
    const Problem& p = problem(n);
    for (auto _ : state) {
        Eigen::FullPivLU<Eigen::MatrixXd> lu(p.A);
        // The explicit matrix type forces the evaluation here; with auto, Eigen would keep an
        // unevaluated expression.
        Eigen::MatrixXd inv = lu.inverse();
        benchmark::DoNotOptimize(inv.data());
        benchmark::ClobberMemory();
    }
}

void BM_SymMatrixDouble_CholeskyInvert(benchmark::State& state) {
    const int n = int(state.range(0));
    const SymMatrixDouble S = toSym(problem(n).spd);
    for (auto _ : state) {
        SymMatrixDouble s(S);
        benchmark::DoNotOptimize(s.invert(1));
        benchmark::ClobberMemory();
    }
}

void BM_Eigen_LLT_Inverse(benchmark::State& state) {
    const int n = int(state.range(0));
    const Problem& p = problem(n);
    for (auto _ : state) {
        Eigen::LLT<Eigen::MatrixXd> llt(p.spd);
        // LLT has no inverse() of its own, so the inverse comes from solving against the identity.
        Eigen::MatrixXd inv = llt.solve(Eigen::MatrixXd::Identity(n, n));
        benchmark::DoNotOptimize(inv.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

// Begins with -> because it continues the pointer that BENCHMARK yields; each Arg arrives as
// state.range(0), the n of the run.
#define SIZES ->Arg(100)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_MatrixDouble_Solve) SIZES;
BENCHMARK(BM_Eigen_FullPivLU_Solve) SIZES;
BENCHMARK(BM_MatrixDouble_Invert) SIZES;
BENCHMARK(BM_Eigen_FullPivLU_Inverse) SIZES;
BENCHMARK(BM_SymMatrixDouble_CholeskyInvert) SIZES;
BENCHMARK(BM_Eigen_LLT_Inverse) SIZES;

BENCHMARK_MAIN();
