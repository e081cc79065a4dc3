#pragma once

// An association of two ints, equal by key, hashed by the key shifted right by 3.

#include "platform/views/v_assoc.h"

class VIntAssoc : public VAssoc {
    VANTREL_CLASS(VIntAssoc)
  public:
    VIntAssoc() = default;
    VIntAssoc(int key, int value) : intKey(key), intValue(value) {}

    bool isEqual(const VObject* other) const override;
    int hash() const override;
    VAssoc* makeNew() const override { return new VIntAssoc(); }
    void setKeyFrom(const VAssoc& other) override;

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

    int intKey = 0;
    int intValue = 0;
};

VANTREL_CLASS_RECORD(VIntAssoc);
