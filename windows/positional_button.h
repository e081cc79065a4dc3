#pragma once

#include <functional>

#include "windows/resource_button.h"

// A drag button: pressed, it takes the mouse capture and calls its action on
// every mouse move until the release, also while the mouse is outside it.
class PositionalButton : public ResourceButton {
    VANTREL_CLASS(PositionalButton)

  public:
    PositionalButton();
    PositionalButton(const char* const names[3], const VFrame& frame, VWindow* parent);

    template <class C>
    void SetPressCallback(C* client, void (C::*op)()) {
        press_ = client && op ? std::function<void()>([client, op] { (client->*op)(); }) : nullptr;
    }
    template <class C>
    void SetReleaseCallback(C* client, void (C::*op)()) {
        release_ =
            client && op ? std::function<void()>([client, op] { (client->*op)(); }) : nullptr;
    }

    int mouseDown(int x, int y) override;
    int mouseMove(int x, int y, int buttonDown) override;
    int mouseUp(int x, int y) override;
    int mouseExit(int buttonDown) override { return 1; }

    int CaptureCount() const { return captureCount_; }
    // Where the mouse was at the last press or move, in screen pixels: what
    // the pointer did as the events tell it, wherever the pointer is now.
    void LastScreenPosition(int& x, int& y) const {
        x = lastX_;
        y = lastY_;
    }

  private:
    void GiveBackCaptures();
    void Remember(int x, int y);
    int captureCount_ = 0;
    int lastX_ = 0;
    int lastY_ = 0;
    std::function<void()> release_;
    std::function<void()> press_;
};

VANTREL_CLASS_RECORD(PositionalButton);
