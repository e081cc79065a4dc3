#pragma once

// A watcher's registration: a client object and one of its member functions,
// called with (sender, notice or null) by every Registration it is
// registered with. It usually lives inside the watcher, so destroying the
// watcher detaches it from every registration.

#include "platform/views/v_object.h"

#include <vector>

class RegisteredChange;
class Registration;

class RegisteredObject : public VObject {
    VANTREL_CLASS(RegisteredObject)
  public:
    using Method = void (VObject::*)(VObject* sender, RegisteredChange* notice);

    RegisteredObject();
    RegisteredObject(Method callback, VObject* client);
    // Registers at once with the registration (both sides).
    RegisteredObject(Registration* registration, Method callback, VObject* client);
    // The same with a member function of the client's own class.
    template <class C>
    RegisteredObject(void (C::*callback)(VObject*, RegisteredChange*), C* client)
        : RegisteredObject(static_cast<Method>(callback), static_cast<VObject*>(client)) {}
    template <class C>
    RegisteredObject(Registration* registration, void (C::*callback)(VObject*, RegisteredChange*),
                     C* client)
        : RegisteredObject(registration, static_cast<Method>(callback),
                           static_cast<VObject*>(client)) {}
    // The same with the client before its callback.
    template <class C>
    RegisteredObject(Registration* registration, C* client,
                     void (C::*callback)(VObject*, RegisteredChange*))
        : RegisteredObject(registration, callback, client) {}
    RegisteredObject(const RegisteredObject&) = delete;
    RegisteredObject& operator=(const RegisteredObject&) = delete;
    // Leaves every registration it is in.
    ~RegisteredObject() override;

    // Registers with one more registration, once (both sides).
    void AddRegistration(Registration* registration);
    // Drops the registration from this side's list only; the list must
    // exist (it does once the observer has registered anywhere).
    void RemoveRegistration(Registration* registration);
    // RemoveRegistration, then the registration's Remove of this observer.
    void Unregister(Registration* registration);

    // Calls the client's callback; the client must be set.
    void Callback(VObject* sender, RegisteredChange* notice);

    VObject* GetClient() const { return client_; }
    int RegistrationCount() const;
    bool IsRegisteredWith(const Registration* registration) const;

  private:
    friend class Registration;
    // The registration is going or has removed this observer: forget it
    // without checks.
    void DropRegistration(Registration* registration);

    // The registration's place in the list; -1 when it is not there.
    std::ptrdiff_t IndexOf(const Registration* registration) const;

    Method callback_ = nullptr;
    VObject* client_ = nullptr;
    // The registrations, one flat array, since a photo window watches every
    // mark of its photograph: the first sorted_ by address, for the check of
    // AddRegistration and IsRegisteredWith, then the latest few as they came,
    // merged into the sorted part once they are about the square root of
    // the whole.
    std::vector<Registration*> registrations_;
    std::size_t sorted_ = 0;
    // Whether the observer has registered anywhere yet.
    bool registered_ = false;
};

VANTREL_CLASS_RECORD(RegisteredObject);
