#pragma once

// What every export does around its writer: runs the write and says what
// stopped it, and checks that a finished file can be read back.

#include <functional>
#include <string>

// Runs write; true when it finished. A full disk says so, any other file
// fault names the target; a quit by the person says quitMessage (0: says
// nothing). Low memory is left to the caller.
bool ExportWrite(const std::string& target, const std::function<void()>& write,
                 int quitMessage = 0);

// Whether the file opens and holds something.
bool ExportReadsBack(const std::string& path);
