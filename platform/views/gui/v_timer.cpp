/*
 * Runs a callback on expiries from the notifier, where a nonzero id_ marks a running timer.
 */
#include "platform/views/gui/v_timer.h"

#include "platform/views/gui/v_notifier.h"

VTimer::~VTimer() {
    *alive_ = false;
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
    // Stopped before the callback, so that a start made inside the callback stays in force.
    if (!repeating_) stop();
    busy_ = true;
    struct Reset {
        VTimer* timer;
        // This share keeps the flag readable after the timer is deleted.
        std::shared_ptr<bool> alive;
        ~Reset() {
            if (*alive) timer->busy_ = false;
        }
    } reset{this, alive_};
    // A copy: the callback may delete the timer, and with it callback_.
    std::function<void()> callback = callback_;
    if (callback) callback();
}
