#pragma once

#include "windows/positional_button.h"

// A drag button of the viewer strip that knows the screen position of the
// mouse event it is handling, which is where the pointer is.
class DragButton : public PositionalButton {
    VANTREL_CLASS(DragButton)

  public:
    DragButton() = default;
    DragButton(const char* const names[3], const VFrame& frame, VWindow* parent)
        : PositionalButton(names, frame, parent) {}

    int mouseDown(int x, int y) override;
    int mouseMove(int x, int y, int buttonDown) override;
    void PointerPosition(int& x, int& y) const {
        x = screenX;
        y = screenY;
    }

  private:
    void Remember(int x, int y);
    int screenX = 0, screenY = 0;
};

VANTREL_CLASS_RECORD(DragButton);
