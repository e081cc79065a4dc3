#pragma once

// A growable array of 32-bit unsigned values, archived with its version,
// the whole element block (capacity values) and the count.

#include "platform/views/v_container.h"

#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming): one of the platform's
// containers, with their operations' names.
class Unsigned32Array : public VContainer {
    VANTREL_CLASS(Unsigned32Array)
  public:
    Unsigned32Array();  // capacity 1, count 0
    explicit Unsigned32Array(int capacity);
    Unsigned32Array(const Unsigned32Array& other);
    Unsigned32Array& operator=(const Unsigned32Array& other);
    void copyFrom(const Unsigned32Array& other) { *this = other; }

    void append(std::uint32_t value);
    // False for an index outside the block.
    bool get(int index, std::uint32_t& out) const;
    bool set(int index, std::uint32_t value);
    void removeAll() { used_ = 0; }
    int count() const { return used_; }
    int capacity() const { return elementCount(); }

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    std::uint32_t* values() { return reinterpret_cast<std::uint32_t*>(block_); }
    const std::uint32_t* values() const { return reinterpret_cast<const std::uint32_t*>(block_); }
    int used_ = 0;
};
// NOLINTEND(readability-identifier-naming)

VANTREL_CLASS_RECORD(Unsigned32Array);
