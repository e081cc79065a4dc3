/*
 * Drives press-and-hold repetition from a timer. A press shows the pressed bitmap and starts the
 * timer, each tick checks that the left button is still down before running the action, and
 * release or exit stops it. Held for 600 ms, the action runs at 480 and 560 ms.
 */
#include "windows/repeating_button.h"

#include "platform/views/gui/v_notifier.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(RepeatingButton, ResourceButton)

RepeatingButton::RepeatingButton()
    : timer_(std::make_unique<VTimer>(this, &RepeatingButton::Tick)) {}

RepeatingButton::RepeatingButton(const char* const names[3], const VFrame& frame, VWindow* parent)
    : ResourceButton(names, frame, parent),
      timer_(std::make_unique<VTimer>(this, &RepeatingButton::Tick)) {}

RepeatingButton::~RepeatingButton() {
    if (timer_) timer_->stop();
}

void RepeatingButton::CallRelease() {
    if (release_) release_();
}

int RepeatingButton::mouseDown(int x, int y) {
    VANTREL_ASSERT(timer_);
    if (!IsEnabled()) return 1;
    ShowPressed();
    firstDelayPending_ = 1;
    if (!timer_->start(kFirstDelay, true)) {
        firstDelayPending_ = 0;
        return ResourceButton::mouseDown(x, y);
    }
    return 1;
}

void RepeatingButton::Tick() {
    VANTREL_ASSERT(timer_);
    // The timer itself keeps a tick from re-entering while the action runs.
    const bool first = firstDelayPending_ != 0;
    // The timer restarts at the short delay only after the first action has returned; later ticks
    // leave it running.
    if (first) timer_->stop();
    if (VNotifier::instance()->isLeftButtonDown()) {
        CallAction();
        if (first) {
            firstDelayPending_ = 0;
            timer_->start(kRepeatDelay, true);
        }
    } else {
        // No release callback is made when a tick finds the button up.
        timer_->stop();
        firstDelayPending_ = 0;
        ShowReleased();
    }
}

int RepeatingButton::mouseUp(int, int) {
    VANTREL_ASSERT(timer_);
    // Stopped before the enabled test, so a button disabled while held still ends its repeat.
    timer_->stop();
    firstDelayPending_ = 0;
    if (!IsEnabled()) return 1;
    CallRelease();
    ShowReleased();
    return 1;
}

int RepeatingButton::mouseExit(int buttonDown) {
    VANTREL_ASSERT(timer_);
    timer_->stop();
    firstDelayPending_ = 0;
    if (IsEnabled() && buttonDown) CallRelease();
    return ResourceButton::mouseExit(buttonDown);
}
