#pragma once

// The notice of an object point: kind 1 when its control state changed,
// kind 0 for any other change of the point.

#include "services/registered_change.h"

class ObjectPointRegChng : public RegisteredChange {
    VANTREL_CLASS(ObjectPointRegChng)
  public:
    enum Kind { kPointChanged = 0, kControlChanged = 1 };

    ObjectPointRegChng() = default;
    explicit ObjectPointRegChng(int kind) : kind_(kind) {}
    ObjectPointRegChng(const ObjectPointRegChng& other) = default;

    int GetKind() const { return kind_; }

  private:
    int kind_ = kPointChanged;
};

VANTREL_CLASS_RECORD(ObjectPointRegChng);
