/*
 * Keeps the observer's half of a link whose other half is held by the Registration.
 * AddRegistration and Unregister change both sides, RemoveRegistration only this one. The list is
 * a sorted part and a short unsorted tail, with sorted_ as the border, so whatever changes the
 * list must keep sorted_ in step.
 */
#include "services/registered_object.h"

#include <algorithm>
#include <functional>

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
    // The list is taken out first, so a DropRegistration call coming back from Remove finds it
    // empty and cannot upset the loop.
    const std::vector<Registration*> registrations = std::move(registrations_);
    registrations_.clear();
    sorted_ = 0;
    for (Registration* registration : registrations) registration->Remove(this);
}

std::ptrdiff_t RegisteredObject::IndexOf(const Registration* registration) const {
    const auto first = registrations_.begin();
    const auto sortedEnd = first + std::ptrdiff_t(sorted_);
    // Binary search in the sorted part, then a plain scan of the tail.
    const auto at =
        std::lower_bound(first, sortedEnd, registration, std::less<const Registration*>());
    if (at != sortedEnd && *at == registration) return at - first;
    const auto latest = std::find(sortedEnd, registrations_.end(), registration);
    return latest == registrations_.end() ? -1 : latest - first;
}

void RegisteredObject::AddRegistration(Registration* registration) {
    if (!registration) return;
    registered_ = true;
    if (IndexOf(registration) >= 0) return;
    registrations_.push_back(registration);
    const std::size_t latest = registrations_.size() - sorted_;
    // Merging only now and then keeps adding cheap: with 2000 sorted entries it waits for the 46th
    // new one, as 46 * 46 = 2116 reaches 2046.
    if (latest >= 32 && latest * latest >= registrations_.size()) {
        const auto sortedEnd = registrations_.begin() + std::ptrdiff_t(sorted_);
        std::sort(sortedEnd, registrations_.end(), std::less<const Registration*>());
        std::inplace_merge(registrations_.begin(), sortedEnd, registrations_.end(),
                           std::less<const Registration*>());
        sorted_ = registrations_.size();
    }
    registration->Add(this);
}

void RegisteredObject::RemoveRegistration(Registration* registration) {
    if (!registered_) AssertionFailure("registrations", __FILE__, __LINE__);
    DropRegistration(registration);
}

void RegisteredObject::DropRegistration(Registration* registration) {
    const std::ptrdiff_t at = IndexOf(registration);
    if (at < 0) return;
    registrations_.erase(registrations_.begin() + at);
    // An entry erased from the sorted part moves the border down by one.
    if (std::size_t(at) < sorted_) --sorted_;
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
    return int(registrations_.size());
}

bool RegisteredObject::IsRegisteredWith(const Registration* registration) const {
    return IndexOf(registration) >= 0;
}
