/*
 * Solves linear least-squares problems whose first mcon rows are equality constraints, with column
 * pivoting and a rank decision. Decompose triangularises the constraint rows, eliminates their
 * pivots from the rows below, triangularises the rest and, for a rank below n, prepares the
 * minimum-norm correction in ah. Solve replays the row operations on a right-hand side, and
 * NullSpaceNorm2 measures a vector along the undetermined directions; both need the Factors that a
 * successful Decompose left behind.
 */
#include "numerics/constrained_qr.h"

#include <cmath>
#include <utility>

namespace constrained_qr {

namespace {

constexpr double kEpmach = 1.1102230246251565e-16;

// A column-major view of storage it does not own, with m rows to a column: for m = 3, element (1,
// 2) is a[7].
struct View {
    double* a;
    int m;
    double& operator()(int i, int j) const { return a[static_cast<long>(j) * m + i]; }
};

void SwapColumns(Factors& f, const View& a, int j1, int j2) {
    if (j1 == j2) return;
    for (int i = 0; i < f.m; ++i) std::swap(a(i, j1), a(i, j2));
    std::swap(f.pivot[j1], f.pivot[j2]);
    // For columns not yet pivoted d still holds the norms, so these must move along.
    std::swap(f.d[j1], f.d[j2]);
}

double ColumnNorm2(const View& a, int j, int rowBegin, int rowEnd) {
    double s = 0.0;
    for (int i = rowBegin; i < rowEnd; ++i) s += a(i, j) * a(i, j);
    return s;
}

// Householder triangularisation of rows k0..rowEnd-1 from column k0 on, at
// most up to column kEnd. With eliminate set (the constraint block), the
// rows from rowEnd on are reduced by each new triangle row so that they no
// longer depend on its pivot variable. Returns the number of the first
// column that failed the rank test (or kEnd), -1 on non-finite data.
int TriangulateBlock(Factors& f, const View& a, int k0, int rowEnd, int kEnd, double relBound,
                     bool eliminate) {
    const int n = f.n;
    double* norms = f.d;  // downdated column norms until a column becomes pivot
    double normAtRecompute = 0.0;
    auto recompute = [&](int k) {
        normAtRecompute = 0.0;
        for (int j = k; j < n; ++j) {
            norms[j] = ColumnNorm2(a, j, k, rowEnd);
            if (norms[j] > normAtRecompute) normAtRecompute = norms[j];
        }
    };
    recompute(k0);
    double dd = 0.0;
    int k = k0;
    for (; k < kEnd; ++k) {
        int jj = k;
        for (int j = k + 1; j < n; ++j)
            if (norms[j] > norms[jj]) jj = j;
        // Downdating loses the small norms to cancellation: start afresh.
        if (norms[jj] < 100.0 * kEpmach * normAtRecompute) {
            recompute(k);
            jj = k;
            for (int j = k + 1; j < n; ++j)
                if (norms[j] > norms[jj]) jj = j;
        }
        SwapColumns(f, a, k, jj);
        const double h = ColumnNorm2(a, k, k, rowEnd);
        const double t = std::sqrt(h);
        if (!std::isfinite(t)) return -1;
        // The block's first pivot sets the threshold for the later ones: with a relBound of 1e-6
        // and a first length of 5, a column of length 5e-6 or less ends the loop.
        if (k == k0) dd = t * relBound;
        if (t <= dd || t == 0.0) break;

        const double s = a(k, k);
        // Taking the sign opposite to s makes s - alpha add magnitudes instead of cancelling. For
        // a column (3, 4), t is 5, alpha -5, the reflector's head 8 and beta 25 + 15 = 40.
        const double alpha = s >= 0.0 ? -t : t;
        a(k, k) = s - alpha;
        const double beta = h - s * alpha;
        for (int j = k + 1; j < n; ++j) {
            double dot = 0.0;
            for (int i = k; i < rowEnd; ++i) dot += a(i, k) * a(i, j);
            if (dot != 0.0) {
                const double g = dot / beta;
                for (int i = k; i < rowEnd; ++i) a(i, j) -= g * a(i, k);
            }
            // The reflection keeps the column's length, so removing the square of its new entry in
            // row k leaves the norm of the rows below.
            norms[j] -= a(k, j) * a(k, j);
        }
        // The triangle's diagonal lives in d, because a(k, k) now holds the reflector's head.
        f.d[k] = alpha;
        if (eliminate) {
            for (int i = rowEnd; i < f.m; ++i) {
                const double l = a(i, k) / alpha;
                // The multiplier takes the place of the eliminated entry; Solve needs it to reduce
                // b in the same way.
                a(i, k) = l;
                if (l != 0.0)
                    for (int j = k + 1; j < n; ++j) a(i, j) -= l * a(k, j);
            }
        }
    }
    return k;
}

}  // namespace

int Decompose(Factors& f, int rankLimit, double cond) {
    const View a{f.a, f.m};
    const int n = f.n;
    for (int j = 0; j < n; ++j) {
        f.pivot[j] = j;
        f.d[j] = 0.0;
    }
    int limit = rankLimit;
    if (limit > n) limit = n;
    if (limit > f.m) limit = f.m;
    if (limit < 0) limit = 0;

    int k = 0;
    if (f.mcon > 0) {
        const int constraintLimit = f.mcon < limit ? f.mcon : limit;
        k = TriangulateBlock(f, a, 0, f.mcon, constraintLimit, 10.0 * kEpmach, true);
        if (k < 0) return kFailed;
    }
    f.rankc = k;
    if (k < limit) {
        // Constraint rows left over by a rank-deficient constraint block join
        // the least-squares rows.
        k = TriangulateBlock(f, a, k, f.m, limit, 1.0 / cond, false);
        if (k < 0) return kFailed;
    }
    f.rank = k;

    const int r = f.rank;
    if (r < n) {
        const View ah{f.ah, n};
        for (int j = r; j < n; ++j) {
            // Column j of W = R11^-1 R12.
            for (int i = r - 1; i >= 0; --i) {
                double s = a(i, j);
                for (int l = i + 1; l < r; ++l) s -= a(i, l) * ah(l, j);
                ah(i, j) = s / f.d[i];
            }
            // Cholesky factor of I + W^T W, stored transposed.
            for (int i = r; i <= j; ++i) {
                double s = 0.0;
                for (int l = 0; l < r; ++l) s += ah(l, i) * ah(l, j);
                for (int l = r; l < i; ++l) s -= ah(l, i) * ah(l, j);
                if (i < j) {
                    ah(i, j) = s / f.d[i];
                } else {
                    const double diag = 1.0 + s;
                    // Written as a negation so that NaN fails too.
                    if (!(diag > 0.0) || !std::isfinite(diag)) return kFailed;
                    f.d[j] = std::sqrt(diag);
                }
            }
        }
    }
    return kOk;
}

// Overwrites b. The work array needs n entries apart from x, because the last loop scatters from
// one into the other.
void Solve(const Factors& f, double* b, double* x, double* work) {
    const View a{f.a, f.m};
    const int n = f.n;
    const int r = f.rank;
    for (int k = 0; k < f.rankc; ++k) {
        // Recovers the beta of TriangulateBlock from the stored head and diagonal, such as 8 * 5 =
        // 40.
        const double beta = -a(k, k) * f.d[k];
        double dot = 0.0;
        for (int i = k; i < f.mcon; ++i) dot += a(i, k) * b[i];
        const double g = dot / beta;
        for (int i = k; i < f.mcon; ++i) b[i] -= g * a(i, k);
        for (int i = f.mcon; i < f.m; ++i) b[i] -= a(i, k) * b[k];
    }
    for (int k = f.rankc; k < r; ++k) {
        const double beta = -a(k, k) * f.d[k];
        double dot = 0.0;
        for (int i = k; i < f.m; ++i) dot += a(i, k) * b[i];
        const double g = dot / beta;
        for (int i = k; i < f.m; ++i) b[i] -= g * a(i, k);
    }
    double* z = work;
    for (int i = r - 1; i >= 0; --i) {
        double s = b[i];
        for (int l = i + 1; l < r; ++l) s -= a(i, l) * z[l];
        z[i] = s / f.d[i];
    }
    // For the single equation 2*x1 + x2 = 5, W is 0.5 and z is 2.5. The two triangular solves give
    // x2 = 1.25 / 1.25 = 1, and x1 = 2.5 - 0.5 = 2, the shortest solution.
    if (r < n) {
        const View ah{f.ah, n};
        // Minimum norm: x2 = (I + W^T W)^-1 W^T z, x1 = z - W x2.
        for (int j = r; j < n; ++j) {
            double s = 0.0;
            for (int l = 0; l < r; ++l) s += ah(l, j) * z[l];
            for (int l = r; l < j; ++l) s -= ah(l, j) * z[l];
            z[j] = s / f.d[j];
        }
        for (int j = n - 1; j >= r; --j) {
            double s = z[j];
            for (int i = j + 1; i < n; ++i) s -= ah(j, i) * z[i];
            z[j] = s / f.d[j];
        }
        for (int l = 0; l < r; ++l) {
            double s = 0.0;
            for (int j = r; j < n; ++j) s += ah(l, j) * z[j];
            z[l] -= s;
        }
    }
    // Entry i belongs to the original column pivot[i], so this undoes the column swaps.
    for (int i = 0; i < n; ++i) x[f.pivot[i]] = z[i];
}

// Returns the squared length of u's projection onto the null space of the factored matrix, zero at
// full rank. It forms v2 - W^T v1 and solves with the Cholesky factor: for W = 0.5 and u = (1, 0),
// that is 0.25 / 1.25 = 0.2. The work array needs n entries.
double NullSpaceNorm2(const Factors& f, const double* u, double* work) {
    const int n = f.n;
    const int r = f.rank;
    if (r >= n) return 0.0;
    const View ah{f.ah, n};
    double* v = work;
    for (int i = 0; i < n; ++i) v[i] = u[f.pivot[i]];
    double sum = 0.0;
    for (int j = r; j < n; ++j) {
        double s = v[j];
        for (int l = 0; l < r; ++l) s -= ah(l, j) * v[l];
        for (int l = r; l < j; ++l) s -= ah(l, j) * v[l];
        v[j] = s / f.d[j];
        sum += v[j] * v[j];
    }
    return sum;
}

}  // namespace constrained_qr
