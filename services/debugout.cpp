/*
 * Prints debug lines to standard error and measures free space in the current directory.
 */
#include "services/debugout.h"

#include <cstdarg>
#include <cstdio>
#include <sys/statvfs.h>

double DegToRad = 3.141592653589793 / 180.0;

int DebugPrint(const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    // A null format is replaced by an empty one, which prints a bare line end.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    std::fprintf(stderr, "%s\r\n", text);
    return 0;
}

double FreeDiskSpace() {
    struct statvfs fs;
    if (::statvfs(".", &fs) != 0) return 0.0;
    return static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
}
