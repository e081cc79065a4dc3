#pragma once

// The notice a photo point sends when its position was set.

#include "services/registered_change.h"

class MovementRegChng : public RegisteredChange {
    VANTREL_CLASS(MovementRegChng)
  public:
    MovementRegChng() = default;
    MovementRegChng(const MovementRegChng& other) = default;
};

VANTREL_CLASS_RECORD(MovementRegChng);
