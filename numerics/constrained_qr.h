#pragma once

// Constrained linear least squares by Householder QR with column pivoting:
// the first mcon rows are equality constraints, eliminated first, the rest
// are fitted in the least-squares sense. The pseudo-rank of each block is
// decided on its diagonal; a rank-deficient system gets the minimum-norm
// solution. Matrices are stored by columns with leading dimension m; column
// and row indexes are 0-based here.
namespace constrained_qr {

// Result codes of Decompose.
constexpr int kOk = 0;
constexpr int kFailed = -2;  // the pseudo-inverse could not be built (or non-finite input)

// The decomposition of one m x n matrix, in arrays the caller owns:
// a (m * n, overwritten), pivot (n), d (n), ah (n * n).
struct Factors {
    double* a = nullptr;
    int m = 0;
    int n = 0;
    int mcon = 0;
    int* pivot = nullptr;  // pivot[i]: original column of pivoted column i
    double* d = nullptr;   // diagonal of the triangle, then of the null-space factor
    double* ah = nullptr;  // n x n: R11^-1 R12 above row rank, then the null-space factor
    int rankc = 0;         // pseudo-rank of the constraint block
    int rank = 0;          // pseudo-rank of the whole matrix
};

// Decomposes f.a in place. rankLimit bounds the pseudo-rank; a constraint
// pivot counts while its column norm exceeds the block's first one times
// 10 x machine epsilon, a fit pivot while it exceeds the fit block's first
// one divided by cond. Returns kOk or kFailed.
int Decompose(Factors& f, int rankLimit, double cond);

// Solves with a decomposition: b (m entries) is overwritten with its
// transformed form, x (n entries) receives the solution, work has n entries.
void Solve(const Factors& f, double* b, double* x, double* work);

// The squared norm of the projection of u (n entries, original column order)
// onto the null space of the decomposed rank-deficient triangle; 0 at full
// rank. work has n entries.
double NullSpaceNorm2(const Factors& f, const double* u, double* work);

}  // namespace constrained_qr
