#pragma once

// A complex number of two doubles, as the root finder needs it.

#include "platform/views/v_object.h"

class Complex : public VObject {
    VANTREL_CLASS(Complex)
  public:
    Complex() = default;
    Complex(double re, double im) : imaginary(im), real(re) {}
    Complex(const Complex& c) : VObject(c), imaginary(c.imaginary), real(c.real) {}
    Complex& operator=(const Complex& c) {
        imaginary = c.imaginary;
        real = c.real;
        return *this;
    }

    void set(double re, double im) {
        real = re;
        imaginary = im;
    }
    double& re() { return real; }
    double& im() { return imaginary; }
    double re() const { return real; }
    double im() const { return imaginary; }

    Complex operator+(const Complex& c) const {
        return Complex(real + c.real, imaginary + c.imaginary);
    }
    Complex operator-(const Complex& c) const {
        return Complex(real - c.real, imaginary - c.imaginary);
    }
    Complex operator*(const Complex& c) const {
        return Complex(real * c.real - imaginary * c.imaginary,
                       real * c.imaginary + imaginary * c.real);
    }
    Complex operator*(double s) const { return Complex(s * real, s * imaginary); }
    // Scaled so that |c|^2 is never formed (no overflow for large c).
    Complex operator/(const Complex& c) const;

    // The modulus, without overflow or underflow of the squares.
    double abs() const;
    // The principal square root.
    Complex sqrt() const;

  private:
    double imaginary = 0.0;
    double real = 0.0;
};

VANTREL_CLASS_RECORD(Complex);
