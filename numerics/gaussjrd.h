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

#include "numerics/slvprog.h"

#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "platform/mfc/cmemoryexception.h"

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

template <class T>
int gaussJordan(T** a, int n, T** b, int p) {
    using Rules = EliminationRules<T>;
    SolveProgress progress(n);

    // Pivot row and column of each pass, pivot count of each column, and the
    // columns that hold no pivot yet (ascending).
    std::unique_ptr<int[]> work(new (std::nothrow) int[4 * static_cast<std::size_t>(n) + 1]);
    if (!work) AfxThrowMemoryException();
    int* pivotRow = work.get();
    int* pivotCol = pivotRow + n;
    int* count = pivotCol + n;
    int* freeCols = count + n;
    int numFree = n;
    for (int k = 0; k < n; ++k) {
        count[k] = 0;
        freeCols[k] = k;
    }

    // The last element of the largest magnitude of row r among free columns;
    // combined over the rows in ascending order with >=, it is the element a
    // row-major scan with >= would take.
    double big = 0.0;
    int candRow = -1, candCol = -1;
    // The row's largest magnitude comes first, in four independent maxima
    // (a maximum does not depend on the order; not-a-number is skipped);
    // only a row that can hold the pivot is searched again, from the end,
    // for the position of that magnitude.
    auto searchRow = [&](int r) {
        const T* row = a[r];
        double m0 = -1.0, m1 = -1.0, m2 = -1.0, m3 = -1.0;
        int f = 0;
        for (; f + 3 < numFree; f += 4) {
            const double v0 = Rules::magnitude(row[freeCols[f]]);
            const double v1 = Rules::magnitude(row[freeCols[f + 1]]);
            const double v2 = Rules::magnitude(row[freeCols[f + 2]]);
            const double v3 = Rules::magnitude(row[freeCols[f + 3]]);
            m0 = v0 > m0 ? v0 : m0;
            m1 = v1 > m1 ? v1 : m1;
            m2 = v2 > m2 ? v2 : m2;
            m3 = v3 > m3 ? v3 : m3;
        }
        for (; f < numFree; ++f) {
            const double v = Rules::magnitude(row[freeCols[f]]);
            m0 = v > m0 ? v : m0;
        }
        m0 = m1 > m0 ? m1 : m0;
        m2 = m3 > m2 ? m3 : m2;
        const double rowBig = m2 > m0 ? m2 : m0;
        if (!(rowBig >= 0.0) || !(rowBig >= big)) return;
        for (f = numFree - 1; Rules::magnitude(row[freeCols[f]]) != rowBig; --f) {
        }
        big = rowBig;
        candRow = r;
        candCol = freeCols[f];
    };
    for (int j = 0; j < n; ++j) searchRow(j);

    for (int i = 0; i < n; ++i) {
        // No candidate at all: every remaining element is not a number.
        if (candRow < 0) return 0;
        const int irow = candRow, icol = candCol;
        ++count[icol];
        progress.step(2 * i + 1);
        if (irow != icol) {
            std::swap(a[irow], a[icol]);
            if (p > 0) std::swap(b[irow], b[icol]);
        }
        pivotRow[i] = irow;
        pivotCol[i] = icol;
        const int c = icol;
        if (Rules::magnitude(a[c][c]) < kPivotThreshold) return 0;

        const double q = 1.0 / Rules::value(a[c][c]);
        Rules::setOne(a[c][c]);
        Rules::scaleRow(a[c], n, q);
        if (p > 0) Rules::scaleRow(b[c], p, q);

        int f = 0;
        while (freeCols[f] != c) ++f;
        for (--numFree; f < numFree; ++f) freeCols[f] = freeCols[f + 1];

        const bool searchNext = i + 1 < n;
        big = 0.0;
        candRow = candCol = -1;
        const T* pivotA = a[c];
        const T* pivotB = p > 0 ? b[c] : nullptr;
        for (int l = 0; l < n; ++l) {
            if (l == c) continue;
            T d = a[l][c];
            Rules::setZero(a[l][c]);
            Rules::subtractRow(a[l], pivotA, n, d);
            if (p > 0) Rules::subtractRow(b[l], pivotB, p, d);
            if (searchNext && count[l] == 0) searchRow(l);
        }
        progress.step(2 * i + 2);
    }

    // Undo the column exchanges, row by row while each row is in the cache.
    for (int r = 0; r < n; ++r) {
        T* row = a[r];
        for (int l = n - 1; l >= 0; --l) {
            if (pivotRow[l] != pivotCol[l]) std::swap(row[pivotRow[l]], row[pivotCol[l]]);
        }
    }
    return 1;
}

}  // namespace numerics_detail
