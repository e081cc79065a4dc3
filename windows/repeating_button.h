#pragma once

#include <functional>
#include <memory>

#include "platform/views/gui/v_timer.h"
#include "windows/resource_button.h"

// A bitmap button whose action repeats while the left mouse button is held:
// first 480 ms after the press, then every 80 ms. A click shorter than the
// first delay calls only the release callback.
class RepeatingButton : public ResourceButton {
    VANTREL_CLASS(RepeatingButton)

  public:
    static constexpr int kFirstDelay = 480;  // ms
    static constexpr int kRepeatDelay = 80;  // ms

    RepeatingButton();
    RepeatingButton(const char* const names[3], const VFrame& frame, VWindow* parent);
    ~RepeatingButton() override;

    // Called when the held button is released, or left with a button held.
    template <class C>
    void SetReleaseCallback(C* client, void (C::*op)()) {
        release_ =
            client && op ? std::function<void()>([client, op] { (client->*op)(); }) : nullptr;
    }

    int mouseDown(int x, int y) override;
    int mouseUp(int x, int y) override;
    int mouseExit(int buttonDown) override;

    // The repeat timer's expiry.
    void Tick();
    // The repeat timer, for owners and tests that drive it.
    VTimer& Timer() { return *timer_; }

  private:
    void CallRelease();
    int firstDelayPending_ = 0;
    std::function<void()> release_;
    std::unique_ptr<VTimer> timer_;
};

VANTREL_CLASS_RECORD(RepeatingButton);
