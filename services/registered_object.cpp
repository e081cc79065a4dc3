#include "services/registered_object.h"

#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/registration.h"

VANTREL_DEFINE_CLASS(RegisteredObject, VObject)

RegisteredObject::RegisteredObject() = default;

RegisteredObject::RegisteredObject(Method callback, VObject* client)
    : callback_(callback), client_(client) {}

RegisteredObject::RegisteredObject(Registration* registration, Method callback, VObject* client)
    : callback_(callback), client_(client) {
    AddRegistration(registration);
}

RegisteredObject::~RegisteredObject() {
    if (!registrations_) return;
    std::unique_ptr<VOrdCollect> registrations = std::move(registrations_);
    registered_.clear();
    for (VObject* member : *registrations) static_cast<Registration*>(member)->Remove(this);
}

void RegisteredObject::AddRegistration(Registration* registration) {
    if (!registration) return;
    if (!registrations_) registrations_ = std::make_unique<VOrdCollect>();
    if (registered_.count(registration)) return;
    registration->Add(this);
    registrations_->add(registration);
    registered_.insert(registration);
}

void RegisteredObject::RemoveRegistration(Registration* registration) {
    if (!registrations_) AssertionFailure("registrations", __FILE__, __LINE__);
    DropRegistration(registration);
}

void RegisteredObject::DropRegistration(Registration* registration) {
    if (registrations_ && registered_.erase(registration)) registrations_->removeSame(registration);
}

void RegisteredObject::Unregister(Registration* registration) {
    RemoveRegistration(registration);
    if (registration) registration->Remove(this);
}

void RegisteredObject::Callback(VObject* sender, RegisteredChange* notice) {
    if (!client_) AssertionFailure("client", __FILE__, __LINE__);
    if (callback_) (client_->*callback_)(sender, notice);
}

int RegisteredObject::RegistrationCount() const {
    return registrations_ ? registrations_->count() : 0;
}

bool RegisteredObject::IsRegisteredWith(const Registration* registration) const {
    return registered_.count(registration) != 0;
}
