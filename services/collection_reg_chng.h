#pragma once

// The notice of a changeable collection: a member was added (kind 0) or
// removed (kind 1).

#include "services/registered_change.h"

class CollectionRegChng : public RegisteredChange {
    VANTREL_CLASS(CollectionRegChng)
  public:
    enum Kind { kAdded = 0, kRemoved = 1 };

    CollectionRegChng() = default;
    CollectionRegChng(int kind, VObject* member) : kind_(kind), member_(member) {}
    CollectionRegChng(const CollectionRegChng& other) = default;

    int GetKind() const { return kind_; }
    VObject* GetObject() const { return member_; }

  private:
    int kind_ = kAdded;
    VObject* member_ = nullptr;
};

VANTREL_CLASS_RECORD(CollectionRegChng);
