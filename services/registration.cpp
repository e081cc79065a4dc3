#include "services/registration.h"

#include "platform/views/v_ord_collect.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(Registration, VObject)

Registration::Registration() = default;

Registration::Registration(const Registration& other) : VObject(other) {}

Registration::~Registration() {
    for (Pass* pass = passes_; pass; pass = pass->outer) pass->registrationGone = true;
    if (!observers_) return;
    std::unique_ptr<VOrdCollect> observers = std::move(observers_);
    for (VObject* member : *observers)
        static_cast<RegisteredObject*>(member)->DropRegistration(this);
}

void Registration::Add(RegisteredObject* observer) {
    if (!observer) return;
    // Most observed objects (a mark, say) have one observer: room for one
    // to begin with, since a photograph's marks each have a registration.
    if (!observers_) observers_ = std::make_unique<VOrdCollect>(1);
    if (observers_->indexOfSame(observer) < 0) observers_->VOrdCollect::add(observer);
}

void Registration::Remove(RegisteredObject* observer) {
    if (observers_) observers_->VOrdCollect::removeSame(observer);
    Forget(observer);
}

void Registration::Detach(RegisteredObject* observer) {
    Remove(observer);
    if (observer) observer->DropRegistration(this);
}

void Registration::Forget(RegisteredObject* observer) {
    for (Pass* pass = passes_; pass; pass = pass->outer)
        for (RegisteredObject*& o : pass->observers)
            if (o == observer) o = nullptr;
}

void Registration::Notify(VObject* sender) {
    NotifyChange(sender, nullptr);
}

void Registration::NotifyChange(VObject* sender, RegisteredChange* notice) {
    if (!observers_ || observers_->count() == 0) return;
    Pass pass;
    pass.observers.reserve(std::size_t(observers_->count()));
    for (VObject* member : *observers_)
        pass.observers.push_back(static_cast<RegisteredObject*>(member));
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
    return observers_ ? observers_->count() : 0;
}

bool Registration::Contains(const RegisteredObject* observer) const {
    return observers_ && observers_->indexOfSame(observer) >= 0;
}
