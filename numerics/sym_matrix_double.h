#pragma once

// A symmetric n by n matrix that stores only its upper triangle, packed row
// by row: row i holds (i, i) to (i, n). Element (i, j) and (j, i) are the
// same stored double. It adds the congruence products A^T B A and A B A^T,
// block copies along the diagonal, and an in-place inverse by Cholesky
// factorisation or by Gauss-Jordan elimination on a full copy. It has no
// full rows (fullAccess() is 0), so dense operations reach it through the
// element accessor; its solve always answers 0.

#include "numerics/matrix_double.h"

class SymMatrixDouble : public MatrixDouble {
    VANTREL_CLASS(SymMatrixDouble)
  public:
    SymMatrixDouble();
    explicit SymMatrixDouble(int n);
    SymMatrixDouble(const SymMatrixDouble& M);
    ~SymMatrixDouble() override;

    using MatrixDouble::operator();
    double& operator()(int rowIndex, int colIndex) override;
    // Takes M's upper triangle.
    MatrixDouble& operator=(const MatrixDouble& M) override;
    SymMatrixDouble& operator=(const SymMatrixDouble& M);
    void scale(double s) override;
    // Always 0: a symmetric system is solved through invert(byCholesky).
    int solve(MatrixDouble& B) override;
    int fullAccess() const override;

    using MatrixDouble::add;
    using MatrixDouble::invert;
    using MatrixDouble::transpose;
    virtual void assign(const SymMatrixDouble& M);
    virtual void transpose(const SymMatrixDouble& M);
    virtual void add(const SymMatrixDouble& A, const SymMatrixDouble& B);
    // this = A^T B A (A r by n, B r by r).
    virtual void multiplyAtBA(const MatrixDouble& A, const MatrixDouble& B);
    // this = A B A^T (A n by c, B c by c).
    virtual void multiplyABAt(const MatrixDouble& A, const MatrixDouble& B);
    // 1 with this matrix inverted; 0 when singular or not positive definite.
    // The Gauss-Jordan path (byCholesky 0) throws MathException (code 0) when
    // the inverse is not symmetric within 1e-5.
    virtual int invert(int byCholesky);
    // M = the diagonal block of M's size that begins at (firstRow, firstRow).
    virtual void getSymmetricBlock(SymMatrixDouble& M, int firstRow, int firstCol) const;
    virtual void putSymmetricBlock(const SymMatrixDouble& M, int firstRow, int firstCol);

    // Factors in place into U (A = U^T U, U upper triangular): 0 on success,
    // else the row at which the matrix proved not positive definite.
    int choleskyDecompose();
    void zero();

    // No record of its own: like the diagonal form, writing one stops at the
    // dense record's check for full rows, and reading one is a format error.

  private:
    // Row i from (i, i) on.
    double* packedRow(int i) const { return m[i - 1]; }
    void allocatePacked(int n);
    int invertFactor();
};

VANTREL_CLASS_RECORD(SymMatrixDouble);
