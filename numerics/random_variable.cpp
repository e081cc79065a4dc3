/*
 * Arithmetic, comparison and archiving for a value that carries a variance and a fixed flag. The
 * operators on two variables work out only the new value and leave variance and flag to
 * combined(), while those taking a plain number, like negation, change the value alone. putTo and
 * getFrom handle the same fields in the same order, so a change to one needs a matching change to
 * the other.
 */
#include "numerics/random_variable.h"

#include "platform/views/v_archiver.h"
#include "services/assertion.h"
#include "services/check_version.h"

#include <cmath>

VANTREL_DEFINE_CLASS(RandomVariable, VObject)

RandomVariable::RandomVariable(double value) : value(value) {}

// clang-format off
RandomVariable::RandomVariable(double value, double vVar) : variance_(vVar), value(value) {
    VANTREL_ASSERT(vVar>=0.0);
}

RandomVariable::RandomVariable(double value, double vVar, int fixed)
    : fixed_(fixed), variance_(vVar), value(value) {
    VANTREL_ASSERT(vVar>=0.0);
}
// clang-format on

RandomVariable::RandomVariable(const RandomVariable& r)
    : VObject(r), fixed_(r.fixed_), variance_(r.variance_), value(r.value) {}

double RandomVariable::stdDev() const {
    const double variance = variance_;
    // Needed despite the constructor checks, because variance() hands out a writable reference.
    VANTREL_ASSERT(variance >= 0.0);
    return std::sqrt(variance);
}

void RandomVariable::setStdDev(double s) {
    // Squaring loses the sign, so the flag keeps it: -0.5 gives variance 0.25 and fixed 1. Zero or
    // a positive s clears a flag set earlier.
    variance_ = s * s;
    fixed_ = s < 0 ? 1 : 0;
}

RandomVariable RandomVariable::combined(double v, const RandomVariable& r) const {
    // Variances 4 and 2 give 3.
    return RandomVariable(v, (variance_ + r.variance_) / 2, (fixed_ && r.fixed_) ? 1 : 0);
}

RandomVariable RandomVariable::operator+(const RandomVariable& r) const {
    return combined(value + r.value, r);
}

RandomVariable RandomVariable::operator-(const RandomVariable& r) const {
    return combined(value - r.value, r);
}

RandomVariable RandomVariable::operator*(const RandomVariable& r) const {
    return combined(value * r.value, r);
}

RandomVariable& RandomVariable::operator+=(const RandomVariable& r) {
    // The sum is complete before the assignment, so r may be this very object.
    return *this = *this + r;
}

RandomVariable& RandomVariable::operator-=(const RandomVariable& r) {
    return *this = *this - r;
}

RandomVariable RandomVariable::operator+(double x) const {
    RandomVariable r(*this);
    r.value = value + x;
    return r;
}

RandomVariable RandomVariable::operator*(double x) const {
    RandomVariable r(*this);
    r.value = value * x;
    return r;
}

RandomVariable& RandomVariable::operator*=(double x) {
    value = value * x;
    return *this;
}

RandomVariable RandomVariable::operator-() const {
    RandomVariable r(*this);
    r.value = -value;
    return r;
}

RandomVariable& RandomVariable::operator=(const RandomVariable& r) {
    fixed_ = r.fixed_;
    variance_ = r.variance_;
    value = r.value;
    return *this;
}

RandomVariable& RandomVariable::operator=(double x) {
    value = x;
    variance_ = 0.0;
    fixed_ = 0;
    return *this;
}

int RandomVariable::operator<(const RandomVariable& r) const {
    // With a NaN on either side >= is false, and the result is 1.
    return value >= r.value ? 0 : 1;
}

void RandomVariable::putTo(VArchiver& archive) {
    const double variance = variance_;
    VANTREL_ASSERT(variance >= 0.0);
    archive.putDouble(1.0);
    archive.putDouble(value);
    archive.putDouble(variance_);
    archive.putInt(fixed_);
}

void RandomVariable::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &RandomVariableCls, 1.0, 1.0);
    // Reading into locals leaves the object unchanged when a field is missing or rejected.
    double v = value, var = variance_;
    int f = fixed_;
    if (!archive.getDouble(v) || !archive.getDouble(var) || !archive.getInt(f)) return;
    // The negated form also rejects NaN, which var < 0.0 would let through.
    if (!(var >= 0.0)) {
        archive.markDamaged();
        return;
    }
    value = v;
    variance_ = var;
    fixed_ = f;
}
