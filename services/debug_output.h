#pragma once

// Debug output and small shared values of the failure-reporting group.

#include <numbers>

// Formats printf-style (at most 199 characters) and writes the text and CR LF
// to the debugger output (standard error here); returns 0.
int DebugPrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The bytes free to the program on the file system that holds the folder;
// 0 when the query fails (no such folder, no folder named).
double FreeDiskSpace(const char* folder);

// pi / 180.
inline constexpr double kDegToRad = std::numbers::pi / 180.0;
