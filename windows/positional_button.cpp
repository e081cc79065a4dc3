/*
 * Turns a press into a stream of action calls that lasts until the release, with the mouse
 * captured in between.
 */
#include "windows/positional_button.h"

#include "platform/views/gui/v_notifier.h"

VANTREL_DEFINE_CLASS(PositionalButton, ResourceButton)

PositionalButton::PositionalButton() = default;

PositionalButton::PositionalButton(const char* const names[3], const VFrame& frame, VWindow* parent)
    : ResourceButton(names, frame, parent) {}

void PositionalButton::GiveBackCaptures() {
    for (; captureCount_ > 0; --captureCount_) VNotifier::instance()->releaseCapture();
}

void PositionalButton::Remember(int x, int y) {
    // Converts both coordinates in place, so it must come before they are stored.
    mapToScreen(x, y);
    lastX_ = x;
    lastY_ = y;
}

int PositionalButton::mouseDown(int x, int y) {
    Remember(x, y);
    ShowPressed();
    if (press_) press_();
    CallAction();
    // Drops a capture left over from an earlier press, so the count is exactly one after the new
    // capture.
    GiveBackCaptures();
    VNotifier::instance()->captureMouse(this);
    ++captureCount_;
    return 1;
}

int PositionalButton::mouseMove(int x, int y, int buttonDown) {
    if (buttonDown) {
        Remember(x, y);
        CallAction();
    } else if (captureCount_ > 0)
        return mouseUp(x, y);
    return 1;
}

int PositionalButton::mouseUp(int, int) {
    GiveBackCaptures();
    if (release_) release_();
    ShowReleased();
    return 1;
}
