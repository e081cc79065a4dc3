#pragma once

// A measured or estimated quantity: a value, its variance and a fixed flag
// that tells the adjustments to hold the quantity constant.
//
// A combination of two variables (+, -, *) takes the mean of their
// variances, whatever the operation, and is fixed only when both are: the
// adjustments and stored results rely on this rule. Combining with a plain
// number keeps the variance and the flag.

#include "platform/views/v_object.h"

class RandomVariable : public VObject {
    VANTREL_CLASS(RandomVariable)
  public:
    RandomVariable() = default;
    RandomVariable(double value);  // NOLINT: a number is a variable of variance 0
    RandomVariable(double value, double vVar);
    RandomVariable(double value, double vVar, int fixed);
    RandomVariable(const RandomVariable& r);

    double& Value() { return value; }
    const double& Value() const { return value; }
    double getValue() const { return value; }
    double& variance() { return variance_; }
    const double& variance() const { return variance_; }
    int& fixed() { return fixed_; }
    const int& fixed() const { return fixed_; }

    double stdDev() const;
    // variance = s s; a negative s marks the quantity fixed.
    void setStdDev(double s);

    RandomVariable operator+(const RandomVariable& r) const;
    RandomVariable operator-(const RandomVariable& r) const;
    RandomVariable operator*(const RandomVariable& r) const;
    RandomVariable& operator+=(const RandomVariable& r);
    RandomVariable& operator-=(const RandomVariable& r);
    RandomVariable operator+(double x) const;
    RandomVariable operator*(double x) const;
    RandomVariable& operator*=(double x);
    RandomVariable operator-() const;
    RandomVariable& operator=(const RandomVariable& r);
    // Value x, variance 0, not fixed.
    RandomVariable& operator=(double x);
    // 1 unless value >= r's value.
    int operator<(const RandomVariable& r) const;

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    // A negative variance cannot have been written: it is a format error.
    void getFrom(VArchiver& archive) override;

  private:
    // The combination of two variables with value v.
    RandomVariable combined(double v, const RandomVariable& r) const;

    int fixed_ = 0;
    double variance_ = 0.0;
    double value = 0.0;
};

VANTREL_CLASS_RECORD(RandomVariable);
