#pragma once

// The end of the program after a fatal error: the box, then exit with a
// failure code (never 0, so that scripts and CI see the failure).

namespace win32 {

constexpr int kFatalExitCode = 70;

// Shows a system-modal error box with the caption and the text, then ends
// the process with kFatalExitCode.
[[noreturn]] void fatalExit(const char* caption, const char* text);

}  // namespace win32
