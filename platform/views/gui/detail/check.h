#pragma once

// Private: the always-on consistency check of this layer, which lies below
// the program's services. It ends the program the way the services'
// assertion does: the "Assertion Failure" box, then a failure exit code.

namespace vantrel::gui {
[[noreturn]] void checkFailed(const char* expression, const char* file, int line);
}

#define VANTREL_GUI_CHECK(expr) \
    ((expr) ? static_cast<void>(0) : vantrel::gui::checkFailed(#expr, __FILE__, __LINE__))
