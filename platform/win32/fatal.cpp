#include "platform/win32/fatal.h"

#include "platform/win32/message_box.h"

#include <cstdio>
#include <cstdlib>

namespace win32 {

void fatalExit(const char* caption, const char* text) {
    std::fflush(nullptr);
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
    std::fflush(nullptr);
    // No destructors run: the program's state is not to be trusted.
    std::_Exit(kFatalExitCode);
}

}  // namespace win32
