/*
 * Maps a mask of kFpe bits to the cfenv flags, tests those, and turns the first one found into a
 * MathException code. The flags belong to the calling thread, so a check sees only that thread's
 * arithmetic.
 */
#include "services/fpe.h"

#include "services/assertion.h"
#include "services/math_exception.h"

#include <cfenv>

namespace {
int flagsOf(int faults) {
    int flags = 0;
    if (faults & kFpeInvalid) flags |= FE_INVALID;
    if (faults & kFpeDivideByZero) flags |= FE_DIVBYZERO;
    if (faults & kFpeOverflow) flags |= FE_OVERFLOW;
    if (faults & kFpeUnderflow) flags |= FE_UNDERFLOW;
    return flags;
}
}  // namespace

bool InstallFpeHandler() {
    if (std::feclearexcept(FE_ALL_EXCEPT) != 0) {
        FatalError("Unable to set up floating point error handler");
    }
    return true;
}

void ClearFloatingPointFaults() {
    std::feclearexcept(FE_ALL_EXCEPT);
}

int TakeFloatingPointFault(int faults) {
    int raised = std::fetestexcept(flagsOf(faults));
    // Without a wanted fault nothing is cleared: under the default mask a lone underflow stays
    // flagged for a later call that asks for it.
    if (!raised) return 0;
    std::feclearexcept(FE_ALL_EXCEPT);
    if (raised & FE_INVALID) return MathException::kInvalid;
    if (raised & FE_DIVBYZERO) return MathException::kDivideByZero;
    if (raised & FE_OVERFLOW) return MathException::kOverflow;
    return MathException::kUnderflow;
}

void CheckFloatingPoint(int faults) {
    if (int code = TakeFloatingPointFault(faults)) throw MathException(code);
}
