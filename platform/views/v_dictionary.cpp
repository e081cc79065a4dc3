/*
 * Keeps key and value pairs as association objects in the slots of the base set and finds them
 * through one reusable probe. Storing, fetching and removing by key go through findKey(), which
 * lends the key to the prototype for the search. The prototype also makes the associations that
 * atKeyPut() stores.
 */
#include "platform/views/v_dictionary.h"

#include "platform/views/v_archiver.h"

VANTREL_DEFINE_CLASS(VDictionary, VSet)

VDictionary::VDictionary() : VSet(50), prototype_(std::make_unique<VAssoc>()) {}
VDictionary::VDictionary(int entries)
    : VSet(entries > 0 ? 2 * entries : 0), prototype_(std::make_unique<VAssoc>()) {}
VDictionary::VDictionary(std::unique_ptr<VAssoc> prototype)
    : VSet(15), prototype_(prototype ? std::move(prototype) : std::make_unique<VAssoc>()) {}

VDictionary::~VDictionary() {
    // Inside the destructor this call runs this class's version, and it must happen here because
    // the base destructor can no longer reach it.
    freeAll();
}

VAssoc* VDictionary::findAssoc(const VAssoc& probe) const {
    return static_cast<VAssoc*>(find(&probe));
}

VAssoc* VDictionary::findKey(const VObject* key) const {
    if (!key) return nullptr;
    // The key is only lent for the search, hence the const_cast; clearing it afterwards leaves the
    // prototype with no pointer to an object it does not own.
    prototype_->key = const_cast<VObject*>(key);
    VAssoc* found = findAssoc(*prototype_);
    prototype_->key = nullptr;
    return found;
}

bool VDictionary::atKeyPut(VObject* key, VObject* value) {
    if (!key || findKey(key)) return false;
    VAssoc* assoc = prototype_->makeNew();
    assoc->key = key;
    assoc->value = value;
    if (!add(assoc)) {
        delete assoc;
        return false;
    }
    return true;
}

VAssoc* VDictionary::addAssoc(VAssoc* assoc) {
    return static_cast<VAssoc*>(add(assoc));
}

VObject* VDictionary::getValueAtKey(const VObject* key) const {
    VAssoc* assoc = findKey(key);
    return assoc ? assoc->value : nullptr;
}

VObject* VDictionary::removeKey(const VObject* key) {
    VAssoc* assoc = findKey(key);
    if (!assoc) return nullptr;
    // The association leaves the table before it is deleted, and its value is read before the
    // delete.
    remove(assoc);
    VObject* value = assoc->value;
    delete assoc;
    return value;
}

void VDictionary::removeAll() {
    freeAll();
}

void VDictionary::freeAll() {
    for (int i = 0; i < table_.size(); ++i) {
        VObject* m = table_.at(i);
        table_.setAt(i, nullptr);
        VArchiver::deleteHeld(m);
    }
    count_ = 0;
}

void VDictionary::getFrom(VArchiver& archive) {
    freeAll();
    try {
        VSet::getFrom(archive);
    } catch (...) {
        // A nested record threw before the members were checked: the table
        // may hold what is not ours (ourselves, another owner's member).
        // The archive deletes what the read created.
        table_.clear();
        count_ = 0;
        throw;
    }
    // The dictionary owns its associations: each must be one and appear in
    // no other owner.
    bool bad = false;
    for (int i = 0; i < table_.size(); ++i) {
        VObject* m = table_.at(i);
        if (!m) continue;
        if (!m->isA(VAssocCls) || !archive.claimCreated(m)) {
            // A rejected member is dropped but not deleted, since it may belong to another owner;
            // count_ goes down with it to match the filled slots.
            table_.setAt(i, nullptr);
            --count_;
            bad = true;
        }
    }
    if (bad) archive.markDamaged();
}
