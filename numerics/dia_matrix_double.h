#pragma once

// A diagonal n by n matrix that stores only its diagonal. Off-diagonal
// elements read as 0.0 and writes to them are lost. It has no rows
// (fullAccess() is 0), so dense operations reach it through the element
// accessor; its solve always answers 0 and it inverts element by element.

#include "numerics/matrix_double.h"

class DiaMatrixDouble : public MatrixDouble {
    VANTREL_CLASS(DiaMatrixDouble)
  public:
    DiaMatrixDouble();
    explicit DiaMatrixDouble(int n);
    DiaMatrixDouble(const DiaMatrixDouble& M);
    ~DiaMatrixDouble() override;

    using MatrixDouble::operator();
    double& operator()(int rowIndex, int colIndex) override;
    using MatrixDouble::operator=;
    // Diagonal matrices are copied with assign(); this stops at the dense
    // full-access check.
    DiaMatrixDouble& operator=(const DiaMatrixDouble& M);
    void scale(double s) override;
    int solve(MatrixDouble& B) override;
    // Inverts each element in order; 0 at the first one below 1e-10 (the
    // ones before it stay inverted).
    int invert() override;
    int fullAccess() const override;

    virtual void assign(const DiaMatrixDouble& M);
    // M's diagonal = this diagonal from element firstRow on.
    virtual void getDiagonalBlock(DiaMatrixDouble& M, int firstRow, int firstCol) const;
    virtual void putDiagonalBlock(const DiaMatrixDouble& M, int firstRow, int firstCol);

    void zero();

  private:
    void allocateDiagonal(int n);

    // diagonal[i - 1] is element (i, i).
    RowStore<double, 24> diagonalStore;
    double* diagonal = nullptr;
    // Handed out for every off-diagonal element; reset at each access.
    mutable double offDiagonal = 0.0;
};

VANTREL_CLASS_RECORD(DiaMatrixDouble);
