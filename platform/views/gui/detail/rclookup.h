#pragma once

// Private: resources by name, compared without regard to case (as the
// original platform found them). Null when absent or when the scripts are
// malformed.

#include <string>

#include "platform/win32/rcscript.h"

namespace vantrel::gui {
const win32::rc::Dialog* findDialogNoCase(const std::string& name);
const win32::rc::Menu* findMenuNoCase(const std::string& name);
const win32::rc::AcceleratorTable* findAcceleratorsNoCase(const std::string& name);
}  // namespace vantrel::gui
