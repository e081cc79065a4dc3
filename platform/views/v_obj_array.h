#pragma once

// An array of object pointers (slots), null slots allowed. Archived as the
// slot count and one object record per slot.

#include "platform/views/v_container.h"

class VObjArray : public VContainer {
    VANTREL_CLASS(VObjArray)
  public:
    explicit VObjArray(int size = 0);
    VObjArray(const VObjArray& other) = default;
    VObjArray& operator=(const VObjArray& other) = default;

    int size() const { return count_; }
    VObject* at(int index) const { return index >= 0 && index < count_ ? data()[index] : nullptr; }
    // Stores into a slot inside the array; false outside it.
    bool setAt(int index, VObject* member);
    VObject** data() { return reinterpret_cast<VObject**>(block_); }
    VObject* const* data() const { return reinterpret_cast<VObject* const*>(block_); }
    void clear();  // every slot null

    // Slot arrays of the same size holding the same pointers.
    bool isEqual(const VObject* other) const override;

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override { getFrom(archive, nullptr, true); }
    void getFrom(VArchiver& archive, VObject* context, bool realise) override;
};

VANTREL_CLASS_RECORD(VObjArray);
