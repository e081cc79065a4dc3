/*
 * Builds the 1 by n vector on the dense matrix: storage, arithmetic and the element record go to
 * MatrixDouble, while dot, norm and normalize loop over the one-based index.
 */
#include "numerics/vector_double.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

#include <cmath>

VANTREL_DEFINE_CLASS(VectorDouble, MatrixDouble)

namespace {
constexpr double kShortest = 1e-10;
}

VectorDouble::VectorDouble() = default;

VectorDouble::VectorDouble(int n) : MatrixDouble(1, n) {}

VectorDouble::VectorDouble(const VectorDouble& v) : MatrixDouble(v) {}

double VectorDouble::dot(const VectorDouble& v) const {
    // Unequal sizes give 0.0, which a caller cannot tell from perpendicular vectors.
    if (size() != v.size()) return 0.0;
    double sum = 0.0;
    for (int i = 1; i <= size(); ++i) sum += (*this)(i)*v(i);
    return sum;
}

double VectorDouble::norm() const {
    double sum = 0.0;
    for (int i = 1; i <= size(); ++i) {
        const double x = (*this)(i);
        sum += x * x;
    }
    return std::sqrt(sum);
}

int VectorDouble::normalize() {
    const double length = norm();
    // Negated so that a NaN norm is refused too; returning here leaves every element unwritten.
    if (!(length >= kShortest)) return 0;
    // For (3, 4) the length is 5, so f = 0.2 gives (0.6, 0.8).
    const double f = 1.0 / length;
    for (int i = 1; i <= size(); ++i) (*this)(i) *= f;
    return 1;
}

VectorDouble& VectorDouble::operator=(const VectorDouble& v) {
    MatrixDouble::operator=(v);
    return *this;
}

VectorDouble& VectorDouble::operator+=(const VectorDouble& v) {
    MatrixDouble::operator+=(v);
    return *this;
}

VectorDouble& VectorDouble::operator-=(const VectorDouble& v) {
    MatrixDouble::operator-=(v);
    return *this;
}

VectorDouble& VectorDouble::operator*=(const double& s) {
    MatrixDouble::operator*=(s);
    return *this;
}

void VectorDouble::putTo(VArchiver& archive) {
    // The version goes ahead of the matrix part because getFrom checks it first; keep both orders
    // alike.
    archive.putDouble(1.0);
    MatrixDouble::putTo(archive);
}

void VectorDouble::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &VectorDoubleCls, 1.0, 1.0);
    MatrixDouble::getFrom(archive);
}
