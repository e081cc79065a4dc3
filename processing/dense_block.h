#pragma once

// Small dense kernels on row-major blocks, for the blocks of the bundle
// adjustment (3 to 15 rows). Plain loops: the compiler vectorises them.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace dense_block {

// C (m x n) += s A (m x k) B^T (B is n x k).
inline void AddABt(double* c, const double* a, const double* b, int m, int n, int k, double s) {
    for (std::ptrdiff_t i = 0; i < m; ++i) {
        const double* ai = a + i * k;
        double* ci = c + i * n;
        for (std::ptrdiff_t j = 0; j < n; ++j) {
            const double* bj = b + j * k;
            double sum = 0.0;
            for (std::ptrdiff_t l = 0; l < k; ++l) sum += ai[l] * bj[l];
            ci[j] += s * sum;
        }
    }
}

// C (m x n) += s A (m x k) B (k x n).
inline void AddAB(double* c, const double* a, const double* b, int m, int n, int k, double s) {
    for (std::ptrdiff_t i = 0; i < m; ++i) {
        double* ci = c + i * n;
        for (std::ptrdiff_t l = 0; l < k; ++l) {
            double f = s * a[i * k + l];
            const double* bl = b + l * n;
            for (std::ptrdiff_t j = 0; j < n; ++j) ci[j] += f * bl[j];
        }
    }
}

// C (m x n) += s A^T B with A k x m and B k x n.
inline void AddAtB(double* c, const double* a, const double* b, int m, int n, int k, double s) {
    for (std::ptrdiff_t l = 0; l < k; ++l) {
        const double* al = a + l * m;
        const double* bl = b + l * n;
        for (std::ptrdiff_t i = 0; i < m; ++i) {
            double f = s * al[i];
            double* ci = c + i * n;
            for (std::ptrdiff_t j = 0; j < n; ++j) ci[j] += f * bl[j];
        }
    }
}

// The inverse of a symmetric positive definite matrix by Cholesky; false
// when it is not positive definite (or not finite).
inline bool InvertPositive(const double* a, int n, double* out) {
    if (n > 15) return false;
    double lp[15 * 15];
    std::memset(lp, 0, sizeof(double) * n * n);
    for (int j = 0; j < n; ++j) {
        double d = a[j * n + j];
        for (int k = 0; k < j; ++k) d -= lp[j * n + k] * lp[j * n + k];
        if (!(d > 0.0) || !std::isfinite(d)) return false;
        d = std::sqrt(d);
        lp[j * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[i * n + j];
            for (int k = 0; k < j; ++k) s -= lp[i * n + k] * lp[j * n + k];
            lp[i * n + j] = s / d;
        }
    }
    // inv(L) in place of a lower triangle, then inv(A) = inv(L)^T inv(L).
    double li[15 * 15];
    std::memset(li, 0, sizeof(double) * n * n);
    for (int i = 0; i < n; ++i) {
        li[i * n + i] = 1.0 / lp[i * n + i];
        for (int j = 0; j < i; ++j) {
            double s = 0.0;
            for (int k = j; k < i; ++k) s += lp[i * n + k] * li[k * n + j];
            li[i * n + j] = -s / lp[i * n + i];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double s = 0.0;
            for (int k = i; k < n; ++k) s += li[k * n + i] * li[k * n + j];
            out[i * n + j] = s;
            out[j * n + i] = s;
        }
    return true;
}

// The inverse of a square matrix by Gauss-Jordan elimination with partial
// pivoting; false when a pivot vanishes against the matrix's size. Rows and
// columns are first scaled by their diagonals, so that a block whose unknowns
// differ in scale by far more than the precision (a free network's datum
// block spans twenty decades) is not taken for singular.
inline bool InvertGeneral(const double* a, int n, double* out) {
    if (n > 15) return false;
    double w[15 * 15], scale[15];
    for (int i = 0; i < n; ++i) {
        const double d = std::fabs(a[i * n + i]);
        scale[i] = d > 0.0 && std::isfinite(d) ? 1.0 / std::sqrt(d) : 1.0;
    }
    double norm = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            w[i * n + j] = scale[i] * a[i * n + j] * scale[j];
            if (!std::isfinite(w[i * n + j])) return false;
            norm = std::fmax(norm, std::fabs(w[i * n + j]));
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out[i * n + j] = i == j ? 1.0 : 0.0;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(w[r * n + c]) > std::fabs(w[p * n + c])) p = r;
        double piv = w[p * n + c];
        if (!(std::fabs(piv) > 1e-14 * norm)) return false;
        if (p != c)
            for (int j = 0; j < n; ++j) {
                std::swap(w[p * n + j], w[c * n + j]);
                std::swap(out[p * n + j], out[c * n + j]);
            }
        for (int j = 0; j < n; ++j) {
            w[c * n + j] /= piv;
            out[c * n + j] /= piv;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            double f = w[r * n + c];
            if (f == 0.0) continue;
            for (int j = 0; j < n; ++j) {
                w[r * n + j] -= f * w[c * n + j];
                out[r * n + j] -= f * out[c * n + j];
            }
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out[i * n + j] *= scale[i] * scale[j];
    return true;
}

// The pseudo-inverse of a symmetric matrix, by Jacobi rotations on it scaled
// by its diagonal: the eigenvalues below 1e-12 of the largest count as zero.
// For a last block of conditions some of which repeat others (a datum block
// whose conditions the weights already hold): the solution then meets the
// conditions that are independent. False when it is not finite or is zero.
inline bool PseudoInvertSymmetric(const double* a, int n, double* out) {
    if (n > 15) return false;
    double w[15 * 15], v[15 * 15], scale[15];
    for (int i = 0; i < n; ++i) {
        const double d = std::fabs(a[i * n + i]);
        scale[i] = d > 0.0 && std::isfinite(d) ? 1.0 / std::sqrt(d) : 1.0;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // the mean of both halves: rounding leaves them a little apart
            w[i * n + j] = scale[i] * 0.5 * (a[i * n + j] + a[j * n + i]) * scale[j];
            if (!std::isfinite(w[i * n + j])) return false;
            v[i * n + j] = i == j ? 1.0 : 0.0;
        }
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0.0, diag = 0.0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) (i == j ? diag : off) += w[i * n + j] * w[i * n + j];
        if (off <= 1e-30 * diag) break;
        for (int p = 0; p < n; ++p)
            for (int q = p + 1; q < n; ++q) {
                const double apq = w[p * n + q];
                if (apq == 0.0) continue;
                const double theta = (w[q * n + q] - w[p * n + p]) / (2.0 * apq);
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
                for (int k = 0; k < n; ++k) {
                    const double wkp = w[k * n + p], wkq = w[k * n + q];
                    w[k * n + p] = c * wkp - sn * wkq;
                    w[k * n + q] = sn * wkp + c * wkq;
                }
                for (int k = 0; k < n; ++k) {
                    const double wpk = w[p * n + k], wqk = w[q * n + k];
                    w[p * n + k] = c * wpk - sn * wqk;
                    w[q * n + k] = sn * wpk + c * wqk;
                }
                for (int k = 0; k < n; ++k) {
                    const double vkp = v[k * n + p], vkq = v[k * n + q];
                    v[k * n + p] = c * vkp - sn * vkq;
                    v[k * n + q] = sn * vkp + c * vkq;
                }
            }
    }
    double largest = 0.0;
    for (int i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(w[i * n + i]));
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                const double e = w[k * n + k];
                if (std::fabs(e) > 1e-12 * largest) sum += v[i * n + k] * v[j * n + k] / e;
            }
            out[i * n + j] = scale[i] * sum * scale[j];
        }
    return true;
}

}  // namespace dense_block
