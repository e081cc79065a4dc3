/*
 * Formats the message for a failed assertion or another fatal error and passes it to the
 * platform's fatal exit.
 */
#include "services/assertion.h"

#include "platform/win32/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void AssertionFailure(const char* expression, const char* file, int line) {
    // The source file's name only, as the box has always shown it.
    const char* name = file ? std::strrchr(file, '/') : nullptr;
    // "services/units.cpp" becomes "units.cpp"; a name without a slash stays whole, and a null one
    // becomes empty.
    name = name ? name + 1 : (file ? file : "");
    char text[600];
    std::snprintf(text, sizeof text,
                  "A fatal error has occured. Please report the following to Oru:\n( %s ) "
                  "file:%s at line:%d",
                  expression ? expression : "", name, line);
    win32::fatalExit("Assertion Failure", text);
}

void FatalError(const char* format, ...) {
    char text[300];
    va_list args;
    // A message longer than 299 characters is cut, not overrun.
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    win32::fatalExit("Fatal Error", text);
}
