#pragma once

// Private: the one look of the program's windows and of Qt's own (message
// boxes, file dialogs, the help viewer, menus): the light grey face of the
// dialogs, classic edge shades and disabled text that can be read on it.

namespace vantrel::gui {

// Sets the application palette; called once when the windowing starts.
void applyProgramLook();

}  // namespace vantrel::gui
