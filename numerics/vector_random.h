#pragma once

// A row vector of n random variables: a 1 by n MatrixRandom whose element i
// is matrix element (1, i), with access by one index and the vector
// products. Products and norms follow the random-variable arithmetic: the
// variance of a dot product is the running mean of its products' variances.

#include "numerics/matrix_random.h"

class VectorRandom : public MatrixRandom {
    VANTREL_CLASS(VectorRandom)
  public:
    VectorRandom();
    explicit VectorRandom(int n);
    VectorRandom(const VectorRandom& v);

    using MatrixRandom::operator();
    RandomVariable& operator()(int i) { return (*this)(1, i); }
    const RandomVariable& operator()(int i) const { return (*this)(1, i); }
    int size() const { return numCols; }

    // RandomVariable(0.0) when the sizes differ; never fixed.
    RandomVariable dot(const VectorRandom& v) const;
    // The length of the values, as a variable of variance 0, not fixed.
    RandomVariable norm() const;
    // 0 (vector unchanged) when the norm is below 1e-10; else 1 with every
    // value divided by the norm (variances and flags kept).
    int normalize();
    VectorRandom operator-(const VectorRandom& v) const;

    using MatrixRandom::operator=;
    VectorRandom& operator=(const VectorRandom& v);
    VectorRandom& operator+=(const VectorRandom& v);
    VectorRandom& operator-=(const VectorRandom& v);
    VectorRandom& operator*=(RandomVariable s);

    using MatrixRandom::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  protected:
    // Element i (1-based) of a vector with storage, unchecked.
    RandomVariable& at(int i) const { return m[0][i - 1]; }
    // The element-wise forms of the vector operations, for the points, whose
    // sizes always agree; the results are those of the matrix operations.
    void copyElements(const VectorRandom& v) {
        for (int i = 1; i <= numCols; ++i) at(i) = v.at(i);
    }
    void addElements(const VectorRandom& v) {
        for (int i = 1; i <= numCols; ++i) at(i) = at(i) + v.at(i);
    }
    // As the matrix operator-=: v with its value negated, plus this.
    void subtractElements(const VectorRandom& v) {
        for (int i = 1; i <= numCols; ++i) at(i) = (v.at(i) * -1.0) + at(i);
    }
    void scaleElements(const RandomVariable& s) {
        for (int i = 1; i <= numCols; ++i) at(i) *= s.getValue();
    }
};

VANTREL_CLASS_RECORD(VectorRandom);
