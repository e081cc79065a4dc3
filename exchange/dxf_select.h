#pragma once

#include <string>

class VWindow;

// The Open dialog for a DXF file, with a "Move DXF to origin" check box
// and a Help button at the DXF import's topic. It never changes the
// current directory; a name typed without an extension takes "DXF".
class DxfSelect {
  public:
    static constexpr const char* kMoveToOrigin = "Move DXF to origin";

    // filter: pairs of description and pattern separated by "|"; null
    // gives "All Files (*.*)". path: in, the proposed file (may be empty);
    // out, the chosen one, unchanged when cancelled.
    DxfSelect(VWindow* parent, const char* filter, std::string& path);

    // A file was chosen.
    bool Chosen() const { return chosen_; }
    // The check box as the user left it; unchecked at the start.
    int MoveToOrigin() const { return moveToOrigin_; }

  private:
    bool chosen_ = false;
    int moveToOrigin_ = 0;
};
