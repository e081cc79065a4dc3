#pragma once

// A floating-point or numeric failure. The code is the floating-point
// sub-code (129 invalid, 131 divide by zero, 132 overflow, 133 underflow) or
// 0 for a numeric failure (a singular matrix, no convergence).

#include "platform/mfc/c_exception.h"

class MathException : public CException {
  public:
    enum SubCode {
        kNumeric = 0,
        kInvalid = 129,
        kDivideByZero = 131,
        kOverflow = 132,
        kUnderflow = 133
    };
    enum Kind {
        kGeneral = 0,
        kInvalidNumber = 1,
        kOverflowKind = 2,
        kUnderflowKind = 3,
        kZeroDivide = 4
    };

    explicit MathException(int code = kNumeric) : code(code) {}

    // 1 invalid, 2 overflow, 3 underflow, 4 divide by zero, 0 anything else.
    int GetKind() const;

    const char* name() const override { return "math"; }
    std::string message() const override;
    const char* what() const noexcept override { return "MathException"; }

    int code;
};
