#pragma once

// Gauss-Jordan elimination with full pivoting on row tables, shared by the
// matrices of doubles and of random variables. A (n by n) becomes its
// inverse and B (n by p) the solution.
//
// The pivot of a pass is the last element of largest magnitude, in row-major
// order, among the rows and columns that hold no pivot yet; a pass fails when
// its pivot is below 1e-10 in magnitude (an absolute threshold). The search
// for the next pivot runs inside the elimination, on each row while it is in
// the cache; it picks the same element as a separate scan would. Rows are
// exchanged by exchanging their pointers.

#include "numerics/solve_progress.h"

#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "platform/mfc/c_memory_exception.h"

namespace numerics_detail {

constexpr double kPivotThreshold = 1e-10;

// Element rules of the elimination, by element type.
template <class T>
struct EliminationRules;

template <>
struct EliminationRules<double> {
    static double magnitude(double x) { return std::fabs(x); }
    static double value(double x) { return x; }
    static void setOne(double& x) { x = 1.0; }
    static void setZero(double& x) { x = 0.0; }
    static void scaleRow(double* r, int n, double q) {
        for (int j = 0; j < n; ++j) r[j] *= q;
    }
    // target(j) -= pivot(j) * d
    static void subtractRow(double* __restrict target, const double* __restrict pivot, int n,
                            double d) {
        for (int j = 0; j < n; ++j) target[j] -= pivot[j] * d;
    }
};

// The search for the next pivot: the last element of the largest magnitude
// among the columns that hold no pivot yet. Rows are offered in ascending
// order; combined with >=, the result is the element a row-major scan with
// >= would take.
template <class T>
class PivotSearch {
  public:
    using Rules = EliminationRules<T>;
    // freeCols has room for n columns.
    PivotSearch(int* freeCols, int n) : freeCols_(freeCols), numFree_(n) {
        for (int k = 0; k < n; ++k) freeCols_[k] = k;
    }

    void restart() {
        big_ = 0.0;
        row_ = col_ = -1;
    }
    // No candidate at all: every element offered is not a number.
    bool found() const { return row_ >= 0; }
    int row() const { return row_; }
    int col() const { return col_; }

    // The row's largest magnitude comes first, in four independent maxima
    // (a maximum does not depend on the order; not-a-number is skipped);
    // only a row that can hold the pivot is searched again, from the end,
    // for the position of that magnitude.
    void offer(const T* row, int r) {
        double m0 = -1.0, m1 = -1.0, m2 = -1.0, m3 = -1.0;
        int f = 0;
        for (; f + 3 < numFree_; f += 4) {
            const double v0 = Rules::magnitude(row[freeCols_[f]]);
            const double v1 = Rules::magnitude(row[freeCols_[f + 1]]);
            const double v2 = Rules::magnitude(row[freeCols_[f + 2]]);
            const double v3 = Rules::magnitude(row[freeCols_[f + 3]]);
            m0 = v0 > m0 ? v0 : m0;
            m1 = v1 > m1 ? v1 : m1;
            m2 = v2 > m2 ? v2 : m2;
            m3 = v3 > m3 ? v3 : m3;
        }
        for (; f < numFree_; ++f) {
            const double v = Rules::magnitude(row[freeCols_[f]]);
            m0 = v > m0 ? v : m0;
        }
        m0 = m1 > m0 ? m1 : m0;
        m2 = m3 > m2 ? m3 : m2;
        const double rowBig = m2 > m0 ? m2 : m0;
        if (!(rowBig >= 0.0) || !(rowBig >= big_)) return;
        for (f = numFree_ - 1; Rules::magnitude(row[freeCols_[f]]) != rowBig; --f) {
        }
        big_ = rowBig;
        row_ = r;
        col_ = freeCols_[f];
    }

    // Column c holds a pivot now (the free columns stay ascending).
    void take(int c) {
        int f = 0;
        while (freeCols_[f] != c) ++f;
        for (--numFree_; f < numFree_; ++f) freeCols_[f] = freeCols_[f + 1];
    }

  private:
    int* freeCols_;
    int numFree_;
    double big_ = 0.0;
    int row_ = -1, col_ = -1;
};

// Row c holds the pivot (already one): every other row loses its multiple of
// row c, in A and B. The rows that hold no pivot yet are offered to the next
// search while they are in the cache.
template <class T>
void eliminate(T** a, int n, T** b, int p, int c, const int* count, PivotSearch<T>* next) {
    using Rules = EliminationRules<T>;
    const T* pivotA = a[c];
    const T* pivotB = p > 0 ? b[c] : nullptr;
    for (int l = 0; l < n; ++l) {
        if (l == c) continue;
        T d = a[l][c];
        Rules::setZero(a[l][c]);
        Rules::subtractRow(a[l], pivotA, n, d);
        if (p > 0) Rules::subtractRow(b[l], pivotB, p, d);
        if (next && count[l] == 0) next->offer(a[l], l);
    }
}

// Undoes the column exchanges of the passes, row by row while each row is in
// the cache.
template <class T>
void undoColumnExchanges(T** a, int n, const int* pivotRow, const int* pivotCol) {
    for (int r = 0; r < n; ++r) {
        T* row = a[r];
        for (int l = n - 1; l >= 0; --l) {
            if (pivotRow[l] != pivotCol[l]) std::swap(row[pivotRow[l]], row[pivotCol[l]]);
        }
    }
}

template <class T>
int gaussJordan(T** a, int n, T** b, int p) {
    using Rules = EliminationRules<T>;
    SolveProgress progress(n);

    // Pivot row and column of each pass, pivot count of each column, and the
    // columns that hold no pivot yet.
    std::unique_ptr<int[]> work(new (std::nothrow) int[4 * static_cast<std::size_t>(n) + 1]);
    if (!work) AfxThrowMemoryException();
    int* pivotRow = work.get();
    int* pivotCol = pivotRow + n;
    int* count = pivotCol + n;
    for (int k = 0; k < n; ++k) count[k] = 0;
    PivotSearch<T> search(count + n, n);
    for (int j = 0; j < n; ++j) search.offer(a[j], j);

    for (int i = 0; i < n; ++i) {
        if (!search.found()) return 0;
        const int irow = search.row(), c = search.col();
        ++count[c];
        progress.step(2 * i + 1);
        // The pivot moves onto the diagonal by an exchange of row pointers.
        if (irow != c) {
            std::swap(a[irow], a[c]);
            if (p > 0) std::swap(b[irow], b[c]);
        }
        pivotRow[i] = irow;
        pivotCol[i] = c;
        if (Rules::magnitude(a[c][c]) < kPivotThreshold) return 0;

        const double q = 1.0 / Rules::value(a[c][c]);
        Rules::setOne(a[c][c]);
        Rules::scaleRow(a[c], n, q);
        if (p > 0) Rules::scaleRow(b[c], p, q);

        search.take(c);
        search.restart();
        eliminate(a, n, b, p, c, count, i + 1 < n ? &search : nullptr);
        progress.step(2 * i + 2);
    }
    undoColumnExchanges(a, n, pivotRow, pivotCol);
    return 1;
}

}  // namespace numerics_detail
