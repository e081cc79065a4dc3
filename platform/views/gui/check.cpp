/*
 * Formats a failed check's expression and place into a message and ends the program through
 * win32::fatalExit.
 */
#include "platform/views/gui/detail/check.h"

#include <cstdio>

#include "platform/win32/fatal.h"

namespace vantrel::gui {

void checkFailed(const char* expression, const char* file, int line) {
    char text[400];
    // A longer message is cut to 399 characters and stays terminated.
    std::snprintf(text, sizeof text,
                  "A fatal error has occured. Please report the following to Oru:\n( %s ) "
                  "file:%s at line:%d",
                  expression, file, line);
    win32::fatalExit("Assertion Failure", text);
}

}  // namespace vantrel::gui
