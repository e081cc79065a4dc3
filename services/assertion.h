#pragma once

// Internal consistency checks that stay active in the shipped program. A
// failed check shows the "Assertion Failure" box and ends the program with a
// failure exit code.
//
//   VANTREL_ASSERT(index >= 1 && index <= rows);

[[noreturn]] void AssertionFailure(const char* expression, const char* file, int line);

// Formats printf-style (at most 299 characters), shows the "Fatal Error" box
// and ends the program with a failure exit code.
[[noreturn]] void FatalError(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#define VANTREL_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : AssertionFailure(#expr, __FILE__, __LINE__))
