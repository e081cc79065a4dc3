#pragma once

// A matrix of random variables, 1-based, with the storage, checks and
// operations of MatrixDouble and the element arithmetic of RandomVariable:
// a sum of two elements has the mean of their variances, a product element
// is a running mean of its terms' variances and is never fixed. It is the
// base of the random vectors and points. New elements are the default
// variable (value 0, variance 0, not fixed); a 3D point keeps them inside
// the object.

#include "numerics/random_variable.h"
#include "numerics/matrix_rows.h"

#include <cstdio>

class MatrixRandom : public MatrixRows<RandomVariable, 8 + 3 * sizeof(RandomVariable)> {
    VANTREL_CLASS(MatrixRandom)
  public:
    MatrixRandom();
    MatrixRandom(int rows, int cols);
    MatrixRandom(const MatrixRandom& M);
    ~MatrixRandom() override;

    virtual RandomVariable& operator()(int rowIndex, int colIndex);
    const RandomVariable& operator()(int rowIndex, int colIndex) const {
        return const_cast<MatrixRandom&>(*this)(rowIndex, colIndex);
    }
    virtual MatrixRandom& operator=(const MatrixRandom& M);
    virtual void transpose(const MatrixRandom& M);
    // Every value times s's value; variances and flags unchanged.
    virtual void scale(RandomVariable s);
    // this = A + B; A or B may be this matrix.
    virtual void add(const MatrixRandom& A, const MatrixRandom& B);
    // this = A B; neither may be this matrix.
    virtual void multiply(const MatrixRandom& A, const MatrixRandom& B);
    // Gauss-Jordan elimination with full pivoting on the values: 1 with this
    // matrix inverted and B holding the solution, 0 when singular.
    virtual int solve(MatrixRandom& B);
    virtual int invert();
    virtual void getSubMatrix(MatrixRandom& M, int firstRow, int firstCol) const;
    virtual void putSubMatrix(const MatrixRandom& M, int firstRow, int firstCol);
    // The dense listing of the values; to the debugger output when null.
    virtual void print(FILE* file) const;

    // Every element becomes RandomVariable(0.0).
    void zero();
    MatrixRandom& operator+=(const MatrixRandom& B);
    // this + (B with its values negated).
    MatrixRandom& operator-=(const MatrixRandom& B);
    MatrixRandom& operator*=(RandomVariable s);

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    // Reads into the existing elements: a record of another size, or an
    // element that is not a new record of its own, is a format error.
    void getFrom(VArchiver& archive) override;
};

VANTREL_CLASS_RECORD(MatrixRandom);
