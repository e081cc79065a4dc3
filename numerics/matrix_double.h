#pragma once

// The dense matrix of doubles. Indexes are 1-based. Every operation that a
// storage form (symmetric, diagonal) must be able to change is virtual, so
// that any form can be handed to any operation taking a MatrixDouble; the
// operations work on the rows directly when every matrix involved has full
// rows and through the element accessor otherwise.
//
// New storage is not cleared: call zero() before accumulating. Index, size
// and aliasing preconditions are fatal assertions.

#include "numerics/matrix_rows.h"

#include <cstdio>

class MatrixDouble : public MatrixRows<double, 48> {
    VANTREL_CLASS(MatrixDouble)
  public:
    MatrixDouble();
    // Elements are not initialised.
    MatrixDouble(int rows, int cols);
    // The full dense form of any storage form.
    MatrixDouble(const MatrixDouble& M);
    ~MatrixDouble() override;

    virtual double& operator()(int rowIndex, int colIndex);
    // Reading through the same (virtual) accessor.
    double operator()(int rowIndex, int colIndex) const {
        return const_cast<MatrixDouble&>(*this)(rowIndex, colIndex);
    }
    // Sizes must agree; this matrix must have full rows.
    virtual MatrixDouble& operator=(const MatrixDouble& M);
    // this = M transposed.
    virtual void transpose(const MatrixDouble& M);
    virtual void scale(double s);
    // this = A + B; A or B may be this matrix.
    virtual void add(const MatrixDouble& A, const MatrixDouble& B);
    // this = A B; neither may be this matrix.
    virtual void multiply(const MatrixDouble& A, const MatrixDouble& B);
    // Gauss-Jordan elimination with full pivoting: 1 with this matrix
    // inverted and B (n by p) holding the solution; 0 when singular (pivot
    // below 1e-10), both left part-way.
    virtual int solve(MatrixDouble& B);
    // 1 with this matrix inverted, 0 when singular.
    virtual int invert();
    // M(i, j) = this(firstRow + i - 1, firstCol + j - 1).
    virtual void getSubMatrix(MatrixDouble& M, int firstRow, int firstCol) const;
    // this(firstRow + i - 1, firstCol + j - 1) = M(i, j).
    virtual void putSubMatrix(const MatrixDouble& M, int firstRow, int firstCol);
    // A listing for diagnosis; to the debugger output when file is null.
    virtual void print(FILE* file) const;

    // this = A B^T and this = A^T B; neither may be this matrix.
    void multiplyByTranspose(const MatrixDouble& A, const MatrixDouble& B);
    void transposeMultiply(const MatrixDouble& A, const MatrixDouble& B);
    void putRow(const double* data, int row, int col, int putCols);
    void getRow(double* data, int row, int col, int getCols) const;
    void zero();
    // The largest |this(i, j) - this(j, i)|; -1.0 when not square.
    double asymmetry() const;

    MatrixDouble& operator+=(const MatrixDouble& B);
    MatrixDouble& operator-=(const MatrixDouble& B);
    MatrixDouble& operator*=(const double& s);
    // 1 when both have the same size and equal elements, else 0.
    int operator==(const MatrixDouble& M) const;
    int operator!=(const MatrixDouble& M) const;

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    // Reads into the existing storage: a record of another size is a format
    // error of the archive.
    void getFrom(VArchiver& archive) override;

  protected:
    // Makes `rows` rows of `cols` doubles (not cleared).
    void allocateDense(int rows, int cols) { allocateRows(rows, cols); }

  private:
    // Every element of M (same size) into this matrix's rows.
    void copyElements(const MatrixDouble& M);
};

VANTREL_CLASS_RECORD(MatrixDouble);
