/*
 * Stores each press or move position in screen coordinates before the base class handles the
 * event, so anything that handling runs reads the current position.
 */
#include "viewer3d/drag_button.h"

VANTREL_DEFINE_CLASS(DragButton, PositionalButton)

void DragButton::Remember(int x, int y) {
    // Converts the by-value copies, so the base class still receives the original coordinates.
    mapToScreen(x, y);
    screenX = x;
    screenY = y;
}

int DragButton::mouseDown(int x, int y) {
    Remember(x, y);
    return PositionalButton::mouseDown(x, y);
}

int DragButton::mouseMove(int x, int y, int buttonDown) {
    Remember(x, y);
    return PositionalButton::mouseMove(x, y, buttonDown);
}
