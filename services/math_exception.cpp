/*
 * Turns the stored sub-code into a kind, and the kind into its string-table name: 131, for
 * example, gives kind 4 and then string 464.
 */
#include "services/math_exception.h"

#include "services/messages.h"

int MathException::GetKind() const {
    switch (code) {
        case kInvalid:
            return kInvalidNumber;
        case kOverflow:
            return kOverflowKind;
        case kUnderflow:
            return kUnderflowKind;
        case kDivideByZero:
            return kZeroDivide;
        default:
            return kGeneral;
    }
}

std::string MathException::message() const {
    return MathKindName(GetKind());
}
