#pragma once

// Floating-point faults become MathException. The processor's exception
// flags are sticky: InstallFpeHandler clears them, and CheckFloatingPoint,
// called at the points where a computation's result is taken (after a
// solve, an iteration, a numeric kernel), throws a MathException of the
// fault's kind when a flag is set and clears the flags ("resets the unit").
// Nothing is thrown from a signal handler.

// Clears the flags; returns false (after FatalError) when the platform
// cannot give them.
bool InstallFpeHandler();

// Which faults count: invalid, divide by zero and overflow. Underflow
// (gradual, to denormals or 0) is left out unless asked for, because it is
// the normal end of small quantities.
enum FpeFaults : int {
    kFpeInvalid = 1,
    kFpeDivideByZero = 2,
    kFpeOverflow = 4,
    kFpeUnderflow = 8,
    kFpeDefault = kFpeInvalid | kFpeDivideByZero | kFpeOverflow,
};

// Throws MathException (sub-code 129, 131, 132 or 133) when one of the
// faults is flagged, after clearing all flags. Order: invalid, divide by
// zero, overflow, underflow.
void CheckFloatingPoint(int faults = kFpeDefault);
// The pending fault's sub-code without throwing (0 when none); clears.
int TakeFloatingPointFault(int faults = kFpeDefault);
void ClearFloatingPointFaults();

// Clears the flags on entry and checks them when asked; for a block that
// must report the faults it raised itself.
class FpeScope {
  public:
    explicit FpeScope(int faults = kFpeDefault) : faults_(faults) { ClearFloatingPointFaults(); }
    void Check() const { CheckFloatingPoint(faults_); }

  private:
    int faults_;
};
