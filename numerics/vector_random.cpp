/*
 * Implements the vector operations on top of a one-row matrix. Sums and scaling run over the
 * 1-based index, while assignment, addition and subtraction go to the matrix operators and return
 * the vector type so that calls can be chained. Storing puts the vector's own version in front of
 * the matrix part, and loading reads in the same order.
 */
#include "numerics/vector_random.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

#include <cmath>

VANTREL_DEFINE_CLASS(VectorRandom, MatrixRandom)

namespace {
constexpr double kShortest = 1e-10;
}

VectorRandom::VectorRandom() = default;

VectorRandom::VectorRandom(int n) : MatrixRandom(1, n) {}

VectorRandom::VectorRandom(const VectorRandom& v) : MatrixRandom(v) {}

RandomVariable VectorRandom::dot(const VectorRandom& v) const {
    RandomVariable sum(0.0);
    if (size() != v.size()) return sum;
    for (int i = 1; i <= size(); ++i) sum += (*this)(i)*v(i);
    return sum;
}

RandomVariable VectorRandom::norm() const {
    RandomVariable sum(0.0);
    for (int i = 1; i <= size(); ++i) sum += (*this)(i) * (*this)(i);
    // The root is taken of the value alone, so the variance summed so far does not enter the
    // length.
    sum = std::sqrt(sum.getValue());
    return sum;
}

int VectorRandom::normalize() {
    const double length = norm().getValue();
    // Written as a negated comparison so that a NaN length also returns 0 and leaves the vector
    // unchanged.
    if (!(length >= kShortest)) return 0;
    const double f = 1.0 / length;
    for (int i = 1; i <= size(); ++i) (*this)(i) *= f;
    return 1;
}

VectorRandom& VectorRandom::operator=(const VectorRandom& v) {
    MatrixRandom::operator=(v);
    return *this;
}

VectorRandom VectorRandom::operator-(const VectorRandom& v) const {
    // Works on a copy, so both operands stay as they were.
    VectorRandom d(*this);
    d -= v;
    return d;
}

VectorRandom& VectorRandom::operator+=(const VectorRandom& v) {
    MatrixRandom::operator+=(v);
    return *this;
}

VectorRandom& VectorRandom::operator-=(const VectorRandom& v) {
    MatrixRandom::operator-=(v);
    return *this;
}

VectorRandom& VectorRandom::operator*=(RandomVariable s) {
    MatrixRandom::operator*=(s);
    return *this;
}

void VectorRandom::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    MatrixRandom::putTo(archive);
}

void VectorRandom::getFrom(VArchiver& archive) {
    // Must run before the matrix part is read, because putTo writes this version first.
    CheckStoredVersion(archive, &VectorRandomCls, 1.0, 1.0);
    MatrixRandom::getFrom(archive);
}
