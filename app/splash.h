#pragma once

#include <functional>

#include "platform/views/gui/v_timer.h"
#include "windows/oru_dialog.h"

// The splash box shown at start-up: the product logo and the company
// bitmap. It hides itself after 6000 ms; a click hides it at once and shows
// it again as a modal box that a second click ends.
class Splash : public OruDialog {
    VANTREL_CLASS(Splash)

  public:
    static constexpr int kShowMilliseconds = 6000;
    // Starts a one-shot timer of the interval that calls back; false when
    // no timer could be started.
    using TimerStart = std::function<bool(int milliseconds, std::function<void()> expired)>;
    using TimerStop = std::function<void()>;

    Splash() = default;
    // With the program's own timer unless a clock is given (tests).
    explicit Splash(VWindow* parent, TimerStart start = {}, TimerStop stop = {});

    void TimerExpired();
    int mouseDown(int x, int y) override;
    int WasClicked() const { return clicked; }

  private:
    void StopTimer();

    VTimer timer;
    TimerStart startTimer;
    TimerStop stopTimer;
    int clicked = 0;
};

VANTREL_CLASS_RECORD(Splash);
