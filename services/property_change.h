#pragma once

// The notice that only a display property (material, object name) of the
// sender changed.

#include "services/registered_change.h"

class PropertyChange : public RegisteredChange {
    VANTREL_CLASS(PropertyChange)
  public:
    PropertyChange() = default;
    PropertyChange(const PropertyChange& other) = default;
};

VANTREL_CLASS_RECORD(PropertyChange);
