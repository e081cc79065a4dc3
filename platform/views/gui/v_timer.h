#pragma once

#include <functional>
#include <memory>

// A timer bound to a client's member operation. Expiries arrive through the
// event loop, so they are seen only while messages are dispatched.
class VTimer {
  public:
    VTimer() = default;
    template <class C>
    VTimer(C* client, void (C::*op)()) {
        setClient(client, op);
    }
    virtual ~VTimer();
    VTimer(const VTimer&) = delete;
    VTimer& operator=(const VTimer&) = delete;

    template <class C>
    void setClient(C* client, void (C::*op)()) {
        callback_ = [client, op] { (client->*op)(); };
    }
    void setCallback(std::function<void()> f) { callback_ = std::move(f); }

    // Starts the timer, once or repeating; false when it cannot be started.
    // A running timer is restarted with the new interval.
    bool start(int milliseconds, bool repeating = true);
    void stop();
    bool isRunning() const { return id_ != 0; }
    int interval() const { return interval_; }

    // Called on every expiry; calls the client. Ticks arriving while the
    // client is still busy with one are dropped.
    virtual void tick();

  private:
    std::function<void()> callback_;
    // Cleared by the destructor: a callback may delete its timer.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int id_ = 0;
    int interval_ = 0;
    bool repeating_ = true;
    bool busy_ = false;
};
