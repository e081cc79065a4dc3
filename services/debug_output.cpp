/*
 * Writes formatted debug lines to standard error and asks the file system for free space.
 */
#include "services/debug_output.h"

#include <cstdarg>
#include <cstdio>
#include <sys/statvfs.h>

int DebugPrint(const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    // Leaves an empty string to print when format is null.
    text[0] = '\0';
    if (format) std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\r\n", text);
    return 0;
}

double FreeDiskSpace(const char* folder) {
    struct statvfs fs;
    if (!folder || !*folder || ::statvfs(folder, &fs) != 0) return 0.0;
    // Converted before multiplying, so the product cannot overflow an integer.
    return static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize);
}
