/*
 * Runs a callback from a notifier timer, holding one timer id at a time: start ends the previous
 * timer first, and the destructor ends the last.
 */
#include "platform/views/gui/vtimer.h"

#include "platform/views/gui/vnotifier.h"

VTimer::~VTimer() {
    stop();
}

bool VTimer::start(int milliseconds, bool repeating) {
    stop();
    repeating_ = repeating;
    interval_ = milliseconds;
    id_ = VNotifier::instance()->setTimer(this, milliseconds);
    return id_ != 0;
}

void VTimer::stop() {
    if (id_ != 0) {
        VNotifier::instance()->killTimer(id_);
        id_ = 0;
    }
}

void VTimer::tick() {
    if (busy_) return;
    // A one-shot timer ends before its callback runs, so the callback can start it again.
    if (!repeating_) stop();
    busy_ = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{busy_};
    if (callback_) callback_();
}
