#pragma once

// An identity key wrapping one object pointer (not owned), for dictionaries
// keyed by objects.

#include "platform/views/v_object.h"

class Key : public VObject {
    VANTREL_CLASS(Key)
  public:
    Key() = default;
    explicit Key(const VObject* object) : object_(object) {}

    const VObject* Object() const { return object_; }
    // Another Key on the same pointer; never the object itself.
    bool isEqual(const VObject* other) const override;
    // The pointer masked with 0x7fffffff.
    int hash() const override;

  private:
    const VObject* object_ = nullptr;
};

VANTREL_CLASS_RECORD(Key);
