#pragma once

// The observer list embedded in an observed object. A notification calls
// every registered observer with the sender and, optionally, a notice of
// what changed. Observers are not owned; each side knows the other, so
// destroying either detaches it from the other.

#include "platform/views/v_object.h"

#include <memory>
#include <span>
#include <vector>

class RegisteredChange;
class RegisteredObject;

class Registration : public VObject {
    VANTREL_CLASS(Registration)
  public:
    Registration();
    // A copy of an observed object starts without observers.
    Registration(const Registration&);
    // Assignment keeps each side's own observers (self-assignment included).
    Registration& operator=(const Registration&) {  // NOLINT(bugprone-unhandled-self-assignment)
        return *this;
    }
    // Every observer forgets this registration; none is called.
    ~Registration() override;

    // Adds the observer unless this very observer is registered already.
    // Observers normally register through RegisteredObject::AddRegistration,
    // which links both sides.
    void Add(RegisteredObject* observer);
    // Removes this very observer (this side only).
    void Remove(RegisteredObject* observer);
    // Removes the observer and makes it drop this registration.
    void Detach(RegisteredObject* observer);

    // Calls every observer's callback with (sender, null) in registration
    // order. The observers registered when the call starts are the ones
    // called: one added by a callback waits for the next notification, one
    // removed (or destroyed) by a callback is not called after its removal,
    // and the walk stops when a callback destroys this registration.
    void Notify(VObject* sender);
    void NotifyChange(VObject* sender, RegisteredChange* notice);

    int Count() const;
    bool Contains(const RegisteredObject* observer) const;

  private:
    friend class RegisteredObject;
    // One notification in progress: the observers to call, with those
    // removed meanwhile set to null. Passes nest when a callback notifies
    // the same registration again.
    struct Pass {
        std::vector<RegisteredObject*> observers;
        Pass* outer = nullptr;
        bool registrationGone = false;
    };
    void Forget(RegisteredObject* observer);
    // The observers in registration order.
    std::span<RegisteredObject* const> Observers() const;

    // Most observed objects (a mark, say) have one observer, and a
    // photograph's marks each have a registration: that one observer is held
    // here, and a list of their own is made only for a second.
    RegisteredObject* single_ = nullptr;
    // Every observer in order, once there have been two (then single_ is
    // null).
    std::unique_ptr<std::vector<RegisteredObject*>> several_;
    Pass* passes_ = nullptr;
};

VANTREL_CLASS_RECORD(Registration);
