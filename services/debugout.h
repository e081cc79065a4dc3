#pragma once

// Debug output and small shared values of the failure-reporting group.

// Formats printf-style (at most 199 characters) and writes the text and CR LF
// to the debugger output (standard error here); returns 0.
int DebugPrint(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The free bytes of the current directory's file system; 0 when the query fails.
double FreeDiskSpace();

// pi / 180.
extern double DegToRad;
