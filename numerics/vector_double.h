#pragma once

// A row vector of n doubles: a 1 by n MatrixDouble whose element i is matrix
// element (1, i). It keeps the matrix's storage, checks and operations and
// adds access by one index and the vector products.

#include "numerics/matrix_double.h"

class VectorDouble : public MatrixDouble {
    VANTREL_CLASS(VectorDouble)
  public:
    VectorDouble();
    explicit VectorDouble(int n);
    VectorDouble(const VectorDouble& v);

    using MatrixDouble::operator();
    double& operator()(int i) { return (*this)(1, i); }
    double operator()(int i) const { return (*this)(1, i); }
    int size() const { return numCols; }

    // 0.0 when the sizes differ.
    double dot(const VectorDouble& v) const;
    double norm() const;
    // 0 (vector unchanged) when the norm is below 1e-10, else 1 with the
    // vector scaled to length 1.
    int normalize();

    using MatrixDouble::operator=;
    VectorDouble& operator=(const VectorDouble& v);
    VectorDouble& operator+=(const VectorDouble& v);
    VectorDouble& operator-=(const VectorDouble& v);
    VectorDouble& operator*=(const double& s);

    using MatrixDouble::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  protected:
    // Element i (1-based) of a vector with storage, unchecked.
    double& at(int i) const { return m[0][i - 1]; }
    // The element-wise forms of the vector operations, for the points, whose
    // sizes always agree; the values are those of the dense operations.
    void copyElements(const VectorDouble& v) {
        for (int i = 1; i <= numCols; ++i) at(i) = v.at(i);
    }
    void addElements(const VectorDouble& v) {
        for (int i = 1; i <= numCols; ++i) at(i) = at(i) + v.at(i);
    }
    // As the dense operator-=: the negated v plus this.
    void subtractElements(const VectorDouble& v) {
        for (int i = 1; i <= numCols; ++i) at(i) = -v.at(i) + at(i);
    }
    void scaleElements(double s) {
        for (int i = 1; i <= numCols; ++i) at(i) *= s;
    }
};

VANTREL_CLASS_RECORD(VectorDouble);
