#pragma once

// A symmetric matrix made of dense blocks, of which only the blocks that a
// structure names exist: the reduced normal matrix of the bundle adjustment,
// whose station blocks meet only where photographs share points. It factors
// itself as L D L^T over blocks (in a fill-reducing order of the blocks, with
// a trailing group kept last), solves with the factor, and forms the blocks
// of its inverse on the factor's structure only.

#include <cstddef>
#include <vector>

class WorkPool;

class BlockSymMatrix {
  public:
    BlockSymMatrix() = default;

    // Starts a structure of blocks of these sizes with only the diagonal
    // blocks. The last `trailing` blocks are eliminated last, in their order
    // (the datum block must come after every block it couples with).
    void Reset(const std::vector<int>& blockSizes, int trailing);
    // Declares that blocks a and b may be non-zero (either order).
    void Couple(int a, int b);
    // Chooses the elimination order, the factor's structure and the storage;
    // every value is zero afterwards.
    void Finish();

    int Blocks() const { return int(sizes_.size()); }
    int Size() const { return total_; }
    int BlockSize(int a) const { return sizes_[a]; }
    int BlockStart(int a) const { return starts_[a]; }
    // The elimination position of block a.
    int Position(int a) const { return pos_[a]; }
    // Number of blocks stored below the diagonal (fill included).
    std::size_t StoredBlocks() const { return stored_; }

    void Zero();
    // Adds s (rows of a by columns of b, row-major) to block (a, b) and so to
    // (b, a). Blocks a and b must have been coupled.
    void Add(int a, int b, const double* s);
    // For assembly loops: the stored block of (a, b), row-major in the
    // orientation given by `transposed` (set when the storage holds (b, a)).
    double* Stored(int a, int b, bool* transposed);
    // Element (i, j) in the original unknown order (0-based); 0 outside the
    // structure. Valid before Factor.
    double At(int i, int j) const;
    void AddDiagonal(int i, double v);

    // Factors in place; with `indefinite` a pivot block that is not positive
    // definite is inverted by elimination with pivoting. Throws
    // MathException (numeric) when a pivot block is singular.
    // With `keep` a copy of the matrix stays for the refinement of Solve.
    // With a pool the updates below each pivot are shared among its threads
    // (each block of the factor is formed by one thread, in the same order
    // of sums as by one).
    void Factor(bool indefinite, bool keep = false, WorkPool* pool = nullptr);
    // x = A^-1 b (original order, after Factor). With `refine` (only after a
    // Factor that kept the matrix) one step of iterative refinement follows:
    // the bordered systems of a free network lose digits in elimination.
    void Solve(const double* b, double* x, bool refine = false) const;
    // Forms the blocks of A^-1 on the factor's structure (after Factor);
    // with a pool the blocks of each column are shared among its threads,
    // each formed by one in the order of sums of a single loop.
    void SelectedInverse(WorkPool* pool = nullptr);
    // Element (i, j) of the inverse, for (i, j) in a pair of blocks that the
    // structure couples or on the diagonal (after SelectedInverse).
    double InverseAt(int i, int j) const;
    // The block (a, b) of the inverse into out (rows of a by columns of b).
    void InverseBlock(int a, int b, double* out) const;

  private:
    // Storage offset of the block at positions (p, q), p >= q; -1 if none.
    std::ptrdiff_t Offset(int p, int q) const { return index_[std::size_t(p) * nb_ + q]; }
    double* LowerAt(std::vector<double>& v, int p, int q) { return v.data() + Offset(p, q); }
    const double* LowerAt(const std::vector<double>& v, int p, int q) const {
        return v.data() + Offset(p, q);
    }
    void ChooseOrder();
    double ElementOf(const std::vector<double>& v, int i, int j) const;

    std::vector<int> sizes_, starts_;
    int total_ = 0;
    int trailing_ = 0;
    std::size_t nb_ = 0;
    std::vector<char> graph_;              // nb x nb coupling of blocks (original order)
    std::vector<int> order_, pos_;         // position -> block, block -> position
    std::vector<std::ptrdiff_t> index_;    // nb x nb, by positions (lower part)
    std::vector<std::vector<int>> below_;  // positions below each position
    void SolveFactored(const double* b, double* x) const;
    // y = A x with the kept matrix.
    void MultiplyKept(const double* x, double* y) const;

    std::vector<double> values_;  // A, then L (strictly lower blocks) and D
    std::vector<double> kept_;    // A before Factor (when asked)
    std::vector<double> dinv_;    // inverse of each pivot block (dense)
    std::vector<std::size_t> dinvOffset_;
    std::vector<double> inverse_;  // selected inverse, same layout as values_
    std::vector<double> work_;     // scratch of Factor: the blocks below a pivot
    std::vector<std::size_t> workOffset_;
    std::size_t stored_ = 0;
};
