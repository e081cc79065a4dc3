/*
 * Declares a value object that starts at 0; the three-argument getFrom ignores its last two
 * arguments and forwards to the one-argument form, so both read the same data.
 */
#pragma once

// A 16-bit truth value, archived as an int zero-extended.

#include "platform/views/v_object.h"

#include <cstdint>

class VBool : public VObject {
    VANTREL_CLASS(VBool)
  public:
    VBool() = default;
    explicit VBool(std::uint16_t value) : value(value) {}
    bool isEqual(const VObject* other) const override;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }
    std::uint16_t value = 0;
};

VANTREL_CLASS_RECORD(VBool);
