#pragma once

// A key and value pair of object pointers (not owned), equal by key.

#include "platform/views/v_object.h"

class VAssoc : public VObject {
    VANTREL_CLASS(VAssoc)
  public:
    VAssoc() = default;
    VAssoc(VObject* key, VObject* value) : key(key), value(value) {}

    // Another association of the same key class family with an equal key.
    bool isEqual(const VObject* other) const override;
    // The key's hash; 0 without a key.
    int hash() const override;

    // A fresh association of this one's class (for dictionaries).
    virtual VAssoc* makeNew() const { return new VAssoc(); }
    // Sets the probe key from another association (dictionary probes).
    virtual void setKeyFrom(const VAssoc& other) { key = other.key; }

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }

    VObject* key = nullptr;
    VObject* value = nullptr;
};

VANTREL_CLASS_RECORD(VAssoc);
