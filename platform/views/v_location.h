#pragma once

// A point of two 16-bit signed coordinates, archived as two ints.

#include "platform/views/v_object.h"

#include <cstdint>

class VLocation : public VObject {
    VANTREL_CLASS(VLocation)
  public:
    VLocation() = default;
    VLocation(std::int16_t x, std::int16_t y) : x(x), y(y) {}
    bool isEqual(const VObject* other) const override;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }
    std::int16_t x = 0;
    std::int16_t y = 0;
};

VANTREL_CLASS_RECORD(VLocation);
