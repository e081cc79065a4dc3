/*
 * Keeps the observers of one object in registration order and calls them on a change. A lone
 * observer sits in single_; a second one moves both into a heap vector, and Observers() hides that
 * difference from the code that reads the list. Each notification walks its own snapshot, linked
 * through passes_ to the walks it is nested in, so that a removal or destruction inside a callback
 * reaches all the walks still running.
 */
#include "services/registration.h"

#include <algorithm>

#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(Registration, VObject)

Registration::Registration() = default;

Registration::Registration(const Registration& other) : VObject(other) {}

Registration::~Registration() {
    // The passes live on the stack of NotifyChange and outlast this object, so each must be told
    // not to touch it again.
    for (Pass* pass = passes_; pass; pass = pass->outer) pass->registrationGone = true;
    // Both holders are emptied first, so the loop below walks a list that no call can reach
    // through this registration.
    RegisteredObject* single = single_;
    single_ = nullptr;
    std::unique_ptr<std::vector<RegisteredObject*>> several = std::move(several_);
    if (single) single->DropRegistration(this);
    if (several)
        for (RegisteredObject* observer : *several) observer->DropRegistration(this);
}

std::span<RegisteredObject* const> Registration::Observers() const {
    if (several_) return *several_;
    if (single_) return {&single_, 1};
    return {};
}

void Registration::Add(RegisteredObject* observer) {
    if (!observer || Contains(observer)) return;
    if (!several_ && !single_) {
        single_ = observer;
        return;
    }
    // The vector stays once made, even when emptied, so single_ is not used again after it.
    if (!several_) {
        several_ = std::make_unique<std::vector<RegisteredObject*>>(1, single_);
        single_ = nullptr;
    }
    several_->push_back(observer);
}

void Registration::Remove(RegisteredObject* observer) {
    if (single_ == observer)
        single_ = nullptr;
    else if (several_) {
        auto at = std::find(several_->begin(), several_->end(), observer);
        if (at != several_->end()) several_->erase(at);
    }
    // Running walks hold their own pointers and would still call the observer if only the list
    // lost it.
    Forget(observer);
}

void Registration::Detach(RegisteredObject* observer) {
    Remove(observer);
    if (observer) observer->DropRegistration(this);
}

// Blanks entries instead of erasing them, which keeps the index of each running walk valid.
void Registration::Forget(RegisteredObject* observer) {
    for (Pass* pass = passes_; pass; pass = pass->outer)
        for (RegisteredObject*& o : pass->observers)
            if (o == observer) o = nullptr;
}

void Registration::Notify(VObject* sender) {
    NotifyChange(sender, nullptr);
}

void Registration::NotifyChange(VObject* sender, RegisteredChange* notice) {
    const std::span<RegisteredObject* const> observers = Observers();
    if (observers.empty()) return;
    Pass pass;
    // Copied, because a callback that adds or removes may move the storage the span points to.
    pass.observers.assign(observers.begin(), observers.end());
    pass.outer = passes_;
    passes_ = &pass;
    // Unlinks the pass on every way out, a callback's exception included,
    // unless the registration went with its object inside a callback.
    struct Unlink {
        Registration* registration;
        Pass& pass;
        ~Unlink() {
            if (!pass.registrationGone) registration->passes_ = pass.outer;
        }
    } unlink{this, pass};
    for (std::size_t i = 0; i < pass.observers.size(); ++i) {
        RegisteredObject* observer = pass.observers[i];
        if (!observer) continue;
        observer->Callback(sender, notice);
        if (pass.registrationGone) return;
    }
}

int Registration::Count() const {
    return int(Observers().size());
}

bool Registration::Contains(const RegisteredObject* observer) const {
    const std::span<RegisteredObject* const> observers = Observers();
    return std::find(observers.begin(), observers.end(), observer) != observers.end();
}
