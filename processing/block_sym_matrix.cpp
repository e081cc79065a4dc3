/*
 * Keeps a symmetric block matrix in one flat array, factors it in place, solves with it and
 * inverts it. Reset and Couple build the coupling graph, Finish turns it into an elimination order
 * and storage offsets, Add fills the values, Factor overwrites them, and Solve and SelectedInverse
 * read the factor. Callers speak in block numbers; storage goes by elimination position through
 * pos_ and order_, with the row position at or after the column position. values_, kept_ and
 * inverse_ share one layout, so index_ serves the three.
 */
#include "processing/block_sym_matrix.h"

#include "processing/dense_block.h"
#include "processing/work_pool.h"
#include "services/math_exception.h"

#include <algorithm>

// starts_ is the running sum of the sizes with the total at its end: sizes 6, 6 and 7 give 0, 6,
// 12 and 19. The storage is dropped here and comes back in Finish, so values cannot be added in
// between.
void BlockSymMatrix::Reset(const std::vector<int>& blockSizes, int trailing) {
    sizes_ = blockSizes;
    nb_ = sizes_.size();
    trailing_ = std::min<int>(trailing, int(nb_));
    starts_.assign(nb_ + 1, 0);
    for (std::size_t a = 0; a < nb_; ++a) starts_[a + 1] = starts_[a] + sizes_[a];
    total_ = starts_[nb_];
    graph_.assign(nb_ * nb_, 0);
    for (std::size_t a = 0; a < nb_; ++a) graph_[a * nb_ + a] = 1;
    values_.clear();
    inverse_.clear();
    stored_ = 0;
}

void BlockSymMatrix::Couple(int a, int b) {
    graph_[std::size_t(a) * nb_ + b] = 1;
    graph_[std::size_t(b) * nb_ + a] = 1;
}

// Minimum degree on the graph of the blocks: each step eliminates the block
// with the fewest remaining neighbours and joins those neighbours. The
// trailing blocks stay last.
void BlockSymMatrix::ChooseOrder() {
    // Take block 0 coupled with 1, 2 and 3 and no trailing block: the degrees are 3, 1, 1, 1.
    // Block 1 goes first, the lowest number among equals, then 2, 0 and 3, and no new pair arises.
    // Taking block 0 first would have coupled the other three with each other.
    const int nb = int(nb_);
    const int free = nb - trailing_;
    std::vector<char> g(graph_);
    std::vector<char> done(nb_, 0);
    std::vector<int> degree(nb_, 0);
    for (int a = 0; a < nb; ++a)
        for (int b = 0; b < nb; ++b)
            if (a != b && g[std::size_t(a) * nb_ + b]) ++degree[a];
    order_.clear();
    std::vector<int> nbrs;
    for (int step = 0; step < free; ++step) {
        int best = -1;
        for (int a = 0; a < free; ++a)
            if (!done[a] && (best < 0 || degree[a] < degree[best])) best = a;
        done[best] = 1;
        order_.push_back(best);
        nbrs.clear();
        for (int b = 0; b < nb; ++b)
            if (!done[b] && g[std::size_t(best) * nb_ + b]) nbrs.push_back(b);
        for (int b : nbrs) --degree[b];
        for (std::size_t i = 0; i < nbrs.size(); ++i)
            for (std::size_t j = i + 1; j < nbrs.size(); ++j) {
                std::size_t ab = std::size_t(nbrs[i]) * nb_ + nbrs[j];
                // Only a pair that was not yet coupled raises the degrees; counting an existing
                // one again would skew the next choice.
                if (!g[ab]) {
                    g[ab] = 1;
                    g[std::size_t(nbrs[j]) * nb_ + nbrs[i]] = 1;
                    ++degree[nbrs[i]];
                    ++degree[nbrs[j]];
                }
            }
    }
    for (int a = free; a < nb; ++a) order_.push_back(a);
}

void BlockSymMatrix::Finish() {
    ChooseOrder();
    pos_.assign(nb_, 0);
    for (std::size_t p = 0; p < nb_; ++p) pos_[order_[p]] = int(p);
    // The factor's structure: the coupling in positions, closed under
    // elimination (the blocks below a pivot become coupled with each other).
    std::vector<char> s(nb_ * nb_, 0);
    for (std::size_t a = 0; a < nb_; ++a)
        for (std::size_t b = 0; b < nb_; ++b)
            if (graph_[a * nb_ + b]) {
                std::size_t p = pos_[a], q = pos_[b];
                if (p >= q) s[p * nb_ + q] = 1;
            }
    below_.assign(nb_, {});
    // The columns go from left to right, so that column q already holds the fill of the pivots
    // before it when its rows are read. The rows are collected in ascending order, which keeps
    // rows[i] at or after rows[j] and the fill in the lower part.
    for (std::size_t q = 0; q < nb_; ++q) {
        std::vector<int>& rows = below_[q];
        for (std::size_t p = q + 1; p < nb_; ++p)
            if (s[p * nb_ + q]) rows.push_back(int(p));
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j <= i; ++j) s[std::size_t(rows[i]) * nb_ + rows[j]] = 1;
    }
    index_.assign(nb_ * nb_, -1);
    std::size_t offset = 0;
    stored_ = 0;
    // Column by column: the diagonal block as a full square, then the blocks below it. Two coupled
    // blocks of 6 unknowns get the offsets 0, 36 and 72, together 108 values; a pair without a
    // block keeps -1.
    for (std::size_t q = 0; q < nb_; ++q) {
        int nq = sizes_[order_[q]];
        index_[q * nb_ + q] = std::ptrdiff_t(offset);
        offset += std::size_t(nq) * nq;
        for (int p : below_[q]) {
            index_[std::size_t(p) * nb_ + q] = std::ptrdiff_t(offset);
            offset += std::size_t(sizes_[order_[p]]) * nq;
            ++stored_;
        }
    }
    values_.assign(offset, 0.0);
    dinvOffset_.assign(nb_ + 1, 0);
    for (std::size_t q = 0; q < nb_; ++q) {
        std::size_t nq = sizes_[order_[q]];
        dinvOffset_[q + 1] = dinvOffset_[q] + nq * nq;
    }
    dinv_.assign(dinvOffset_[nb_], 0.0);
    inverse_.clear();
}

void BlockSymMatrix::Zero() {
    std::fill(values_.begin(), values_.end(), 0.0);
}

double* BlockSymMatrix::Stored(int a, int b, bool* transposed) {
    int p = pos_[a], q = pos_[b];
    *transposed = p < q;
    return p >= q ? LowerAt(values_, p, q) : LowerAt(values_, q, p);
}

// For a diagonal block s must hold both triangles, since MultiplyKept later reads the full square.
void BlockSymMatrix::Add(int a, int b, const double* s) {
    bool t = false;
    double* d = Stored(a, b, &t);
    int na = sizes_[a], nb = sizes_[b];
    if (!t) {
        for (int i = 0; i < na * nb; ++i) d[i] += s[i];
    } else {
        // storage holds (b, a): nb rows by na columns
        for (int i = 0; i < na; ++i)
            for (int j = 0; j < nb; ++j) d[j * na + i] += s[i * nb + j];
    }
}

// The last start not above i gives the block: with starts 0, 6 and 12, index 6 belongs to block 1.
// i must lie between 0 and Size() - 1.
static int BlockOf(const std::vector<int>& starts, int i) {
    return int(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin()) - 1;
}

double BlockSymMatrix::ElementOf(const std::vector<double>& v, int i, int j) const {
    int a = BlockOf(starts_, i), b = BlockOf(starts_, j);
    int p = pos_[a], q = pos_[b];
    // An upper element is read as its mirror. Blocks, positions and indexes are swapped together,
    // as the stride below is the width of the column block.
    if (p < q) {
        std::swap(p, q);
        std::swap(a, b);
        std::swap(i, j);
    }
    std::ptrdiff_t off = Offset(p, q);
    if (off < 0 || v.empty()) return 0.0;
    return v[off + std::ptrdiff_t(i - starts_[a]) * sizes_[b] + (j - starts_[b])];
}

double BlockSymMatrix::At(int i, int j) const {
    return ElementOf(values_, i, j);
}

void BlockSymMatrix::AddDiagonal(int i, double v) {
    int a = BlockOf(starts_, i);
    int p = pos_[a];
    int k = i - starts_[a];
    values_[Offset(p, p) + std::ptrdiff_t(k) * sizes_[a] + k] += v;
}

namespace {

// Runs row(r) for the rows below a pivot of size nj. The work (rows squared
// times the pivot's size cubed) is shared among the pool's threads from
// kSharedWork on, where it outweighs waking them: the rows dealt out in turn
// (the later rows carry more updates), in more pieces than threads, taken as
// threads come free. Each row writes only its own blocks.
constexpr std::size_t kSharedWork = 1 << 18;

template <typename Row>
void ForRows(WorkPool* pool, std::size_t rows, int nj, const Row& row) {
    // Ten rows below a pivot of size 6 make 100 * 216 = 21600, under the limit of 262144, and run
    // here; 40 rows make 345600 and go to the pool.
    const std::size_t work = rows * rows * std::size_t(nj) * nj * nj;
    if (!pool || pool->Threads() < 2 || work < kSharedWork) {
        for (std::size_t r = 0; r < rows; ++r) row(r);
        return;
    }
    // With 4 threads there are 8 parts, and part 0 takes rows 0, 8, 16 and so on. The callers rely
    // on Run returning after the last part, because they read the finished blocks next.
    const int parts = 2 * pool->Threads();
    pool->Run(parts, [&](int part) {
        for (std::size_t r = std::size_t(part); r < rows; r += std::size_t(parts)) row(r);
    });
}

}  // namespace

// For each pivot j in elimination order D^-1 is formed, the blocks below become L_kj = A_kj D^-1,
// and the blocks (k, l) lose L_kj A_lj^T. For the scalar matrix with rows (4, 2) and (2, 3), L is
// 0.5 and the second pivot becomes 3 - 0.5 * 2 = 2.
void BlockSymMatrix::Factor(bool indefinite, bool keep, WorkPool* pool) {
    if (keep)
        kept_ = values_;
    else
        kept_.clear();
    std::vector<double>& work = work_;
    std::vector<std::size_t>& woff = workOffset_;
    for (std::size_t j = 0; j < nb_; ++j) {
        const int nj = sizes_[order_[j]];
        double* djj = LowerAt(values_, int(j), int(j));
        double* dinv = dinv_.data() + dinvOffset_[j];
        bool ok = dense_block::InvertPositive(djj, nj, dinv);
        if (!ok && indefinite) ok = dense_block::InvertGeneral(djj, nj, dinv);
        // The last block of an indefinite system holds the conditions: one
        // that the rest already hold leaves it singular, and is dropped.
        if (!ok && indefinite && j + 1 == nb_)
            ok = dense_block::PseudoInvertSymmetric(djj, nj, dinv);
        // The columns already done are overwritten at this point, so after a throw the values have
        // to be assembled again before another Factor.
        if (!ok) throw MathException(MathException::kNumeric);
        const std::vector<int>& rows = below_[j];
        // Keep A_kj (needed for the update) and turn the blocks into L_kj.
        woff.assign(rows.size() + 1, 0);
        for (std::size_t r = 0; r < rows.size(); ++r)
            woff[r + 1] = woff[r] + std::size_t(sizes_[order_[rows[r]]]) * nj;
        work.resize(woff.back());
        // The copies are complete before a row runs: row r reads the A_lj of earlier rows, whose
        // storage may by then hold L_lj, written by this thread or another.
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const double* akj = LowerAt(values_, rows[r], int(j));
            std::copy(akj, akj + (woff[r + 1] - woff[r]), work.begin() + std::ptrdiff_t(woff[r]));
        }
        // Row r of the blocks below the pivot: its L_kj, then the update of
        // the blocks (k, l) for the rows l up to it. No two rows write the
        // same block, and every block gets one update per pivot.
        auto row = [&](std::size_t r) {
            const int k = rows[r];
            const int nk = sizes_[order_[k]];
            double* lkj = LowerAt(values_, k, int(j));
            // AddAB adds to its target, which still holds A_kj.
            std::fill(lkj, lkj + std::size_t(nk) * nj, 0.0);
            dense_block::AddAB(lkj, work.data() + woff[r], dinv, nk, nj, nj, 1.0);
            for (std::size_t c = 0; c <= r; ++c) {
                const int l = rows[c];
                const int nl = sizes_[order_[l]];
                dense_block::AddABt(LowerAt(values_, k, l), lkj, work.data() + woff[c], nk, nl, nj,
                                    -1.0);
            }
        };
        ForRows(pool, rows.size(), nj, row);
    }
}

// With refine the residual b - A x is solved for a correction, so b is read again after x is
// written and the two must be separate arrays. Without a kept matrix the request is ignored and x
// is the plain solution.
void BlockSymMatrix::Solve(const double* b, double* x, bool refine) const {
    SolveFactored(b, x);
    if (!refine || kept_.empty()) return;
    std::vector<double> r(total_), c(total_);
    MultiplyKept(x, r.data());
    for (int i = 0; i < total_; ++i) r[i] = b[i] - r[i];
    SolveFactored(r.data(), c.data());
    for (int i = 0; i < total_; ++i) x[i] += c[i];
}

void BlockSymMatrix::MultiplyKept(const double* x, double* y) const {
    std::fill(y, y + total_, 0.0);
    for (std::size_t q = 0; q < nb_; ++q) {
        const int bq = order_[q], nq = sizes_[bq];
        const double* xq = x + starts_[bq];
        double* yq = y + starts_[bq];
        const double* d = kept_.data() + Offset(int(q), int(q));
        for (int i = 0; i < nq; ++i)
            for (int j = 0; j < nq; ++j) yq[i] += d[i * nq + j] * xq[j];
        for (int p : below_[q]) {
            const int bp = order_[p], np = sizes_[bp];
            const double* a = kept_.data() + Offset(p, int(q));
            const double* xp = x + starts_[bp];
            double* yp = y + starts_[bp];
            for (int i = 0; i < np; ++i)
                for (int j = 0; j < nq; ++j) {
                    yp[i] += a[i * nq + j] * xq[j];
                    yq[j] += a[i * nq + j] * xp[i];
                }
        }
    }
}

void BlockSymMatrix::SolveFactored(const double* b, double* x) const {
    // x stays in the caller's order: blocks are visited by position but addressed through starts_,
    // so no permuted vector is needed. With the scalar matrix of Factor, b = (8, 7) gives y = (8,
    // 3), z = (2, 1.5) and x = (1.25, 1.5).
    std::copy(b, b + total_, x);
    // forward: L y = b
    for (std::size_t j = 0; j < nb_; ++j) {
        const int bj = order_[j], nj = sizes_[bj];
        const double* yj = x + starts_[bj];
        for (int k : below_[j]) {
            const int bk = order_[k], nk = sizes_[bk];
            const double* lkj = LowerAt(values_, k, int(j));
            double* yk = x + starts_[bk];
            for (int r = 0; r < nk; ++r) {
                double s = 0.0;
                for (int c = 0; c < nj; ++c) s += lkj[r * nj + c] * yj[c];
                yk[r] -= s;
            }
        }
    }
    // z = D^-1 y
    double tmp[15];
    for (std::size_t j = 0; j < nb_; ++j) {
        const int bj = order_[j], nj = sizes_[bj];
        double* yj = x + starts_[bj];
        const double* dinv = dinv_.data() + dinvOffset_[j];
        for (int r = 0; r < nj; ++r) {
            double s = 0.0;
            for (int c = 0; c < nj; ++c) s += dinv[r * nj + c] * yj[c];
            tmp[r] = s;
        }
        std::copy(tmp, tmp + nj, yj);
    }
    // backward: L^T x = z
    for (std::size_t jj = nb_; jj-- > 0;) {
        const int bj = order_[jj], nj = sizes_[bj];
        double* xj = x + starts_[bj];
        for (int k : below_[jj]) {
            const int bk = order_[k], nk = sizes_[bk];
            const double* lkj = LowerAt(values_, k, int(jj));
            const double* xk = x + starts_[bk];
            for (int r = 0; r < nk; ++r)
                for (int c = 0; c < nj; ++c) xj[c] -= lkj[r * nj + c] * xk[r];
        }
    }
}

// Works from the last pivot back. The blocks Z_kl it needs have storage because Finish closed the
// structure under elimination. With the scalar matrix of Factor, the last element is 1/2 = 0.5,
// the one beside it -0.5 * 0.5 = -0.25, and the first 1/4 + 0.5 * 0.25 = 0.375.
void BlockSymMatrix::SelectedInverse(WorkPool* pool) {
    inverse_.assign(values_.size(), 0.0);
    for (std::size_t jj = nb_; jj-- > 0;) {
        const int j = int(jj);
        const int nj = sizes_[order_[j]];
        const std::vector<int>& rows = below_[jj];
        // Z_kj = - sum over l of Z_kl L_lj: each row k by itself, from the
        // blocks of the later columns only.
        auto row = [&](std::size_t r) {
            const int k = rows[r];
            const int nk = sizes_[order_[k]];
            double* zkj = LowerAt(inverse_, k, j);
            for (int l : rows) {
                const int nl = sizes_[order_[l]];
                const double* llj = LowerAt(values_, l, j);
                if (k >= l) {
                    dense_block::AddAB(zkj, LowerAt(inverse_, k, l), llj, nk, nj, nl, -1.0);
                } else {
                    // Z_kl = Z_lk^T
                    dense_block::AddAtB(zkj, LowerAt(inverse_, l, k), llj, nk, nj, nl, -1.0);
                }
            }
        };
        ForRows(pool, rows.size(), nj, row);
        double* zjj = LowerAt(inverse_, j, j);
        const double* dinv = dinv_.data() + dinvOffset_[jj];
        std::copy(dinv, dinv + std::size_t(nj) * nj, zjj);
        // Z_jj is D^-1 minus the sum of L_kj^T Z_kj, so it has to wait until ForRows has finished
        // the column.
        for (int k : rows) {
            const int nk = sizes_[order_[k]];
            dense_block::AddAtB(zjj, LowerAt(values_, k, j), LowerAt(inverse_, k, j), nj, nj, nk,
                                -1.0);
        }
    }
}

void BlockSymMatrix::InverseBlock(int a, int b, double* out) const {
    int p = pos_[a], q = pos_[b];
    int na = sizes_[a], nb = sizes_[b];
    if (p >= q) {
        const double* z = LowerAt(inverse_, p, q);
        std::copy(z, z + std::size_t(na) * nb, out);
    } else {
        const double* z = LowerAt(inverse_, q, p);
        for (int i = 0; i < na; ++i)
            for (int j = 0; j < nb; ++j) out[i * nb + j] = z[j * na + i];
    }
}

double BlockSymMatrix::InverseAt(int i, int j) const {
    // A pair of blocks outside the structure yields 0, which means not formed and not that the
    // inverse is zero there.
    return ElementOf(inverse_, i, j);
}
