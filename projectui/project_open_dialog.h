#pragma once

#include <string>

class VDialog;
class VString;
class VWindow;

// The project side of the Open Project command: the file selector with the
// description preview. The main view then asks to save the open project and
// opens the chosen one.
class ProjectOpenDialog {
  public:
    // Runs the selector "Open an Existing Project" on project files; the
    // chosen path (owned by the caller), or null when cancelled. A memory
    // failure throws CMemoryException.
    static VString* Choose(VWindow* parent);

    // The preview hook: when the file at the path is a project file of
    // version 1.1 or later, its description replaces the text; otherwise
    // the text stays. Messages: low memory, a version out of range. Answers
    // 1 in every case.
    static int Preview(const char* path, std::string& description);
    // The same for a file dialog's description item (ids::kFileDescriptionItem).
    static int Preview(const char* path, VDialog* fileDialog);
};
