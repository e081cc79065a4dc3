#pragma once

// Loops over row tables shared by the matrices of doubles and of random
// variables. Rows are 0-based pointers to the elements of columns 1 to n.
// Each sum starts at zero and adds its terms in ascending order.

#include "services/debug_output.h"

#include <cstdio>
#include <string>

namespace numerics_detail {

template <class T>
void copyRows(T* const* dst, const T* const* src, int nr, int nc) {
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) dst[i][j] = src[i][j];
}

// dst = src transposed (dst nr by nc, src nc by nr); dst is not src.
template <class T>
void transposeRows(T* const* dst, const T* const* src, int nr, int nc) {
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) dst[i][j] = src[j][i];
}

// dst = a + b element by element; dst may be a or b.
template <class T>
void addRows(T* const* dst, const T* const* a, const T* const* b, int nr, int nc) {
    for (int i = 0; i < nr; ++i) {
        T* r = dst[i];
        const T* x = a[i];
        const T* y = b[i];
        for (int j = 0; j < nc; ++j) r[j] = x[j] + y[j];
    }
}

// dst = a b (a nr by inner, b inner by nc). Row i of dst accumulates
// a(i, k) b(k, .) for ascending k, which gives every element the same sum
// in the same order as the inner-product form, read along rows.
template <class T>
void multiplyRows(T* const* dst, const T* const* a, const T* const* b, int nr, int nc, int inner,
                  const T& zero) {
    for (int i = 0; i < nr; ++i) {
        T* __restrict c = dst[i];
        for (int j = 0; j < nc; ++j) c[j] = zero;
        const T* ai = a[i];
        for (int k = 0; k < inner; ++k) {
            const T aik = ai[k];
            const T* __restrict bk = b[k];
            for (int j = 0; j < nc; ++j) c[j] += aik * bk[j];
        }
    }
}

// The diagnostic listing: a header of column numbers, then one line per
// row of "%9.4g " values; each line to the file, or to the debugger output
// when there is none.
template <class ValueAt>
void printListing(int nr, int nc, ValueAt valueAt, FILE* file) {
    auto emit = [file](const std::string& line) {
        if (file)
            std::fprintf(file, "%s\n", line.c_str());
        else
            DebugPrint("%s", line.c_str());
    };
    char cell[64];
    std::string line = "    ";
    for (int j = 1; j <= nc; ++j) {
        std::snprintf(cell, sizeof cell, "[%7d] ", j);
        line += cell;
    }
    emit(line);
    for (int i = 1; i <= nr; ++i) {
        std::snprintf(cell, sizeof cell, "[%2d]", i);
        line = cell;
        for (int j = 1; j <= nc; ++j) {
            std::snprintf(cell, sizeof cell, "%9.4g ", valueAt(i, j));
            line += cell;
        }
        emit(line);
    }
}

}  // namespace numerics_detail
