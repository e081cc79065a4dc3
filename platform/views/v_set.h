#pragma once

// The hash set of objects: open addressing with linear probing over a slot
// array held inside the set. Members hash and compare by their own hash and
// isEqual. The set does not own its members.

#include "platform/views/v_collection.h"
#include "platform/views/v_obj_array.h"

class VSet : public VCollection {
    VANTREL_CLASS(VSet)
  public:
    VSet();  // 15 slots
    explicit VSet(int capacity);

    int count() const override { return count_; }
    // Null for a null member or one equal to a member already held.
    VObject* add(VObject* member) override;
    // Removes this very member; returns it, null when absent.
    VObject* remove(VObject* member);
    VObject* removeSame(VObject* member) override { return remove(member); }
    // The held member equal to the probe, null when none.
    VObject* find(const VObject* probe) const override;
    // Removes the old member and, when it was held, adds the new one.
    VObject* replace(VObject* oldMember, VObject* newMember);
    void removeAll() override;
    void freeAll() override;
    int tableSize() const { return table_.size(); }
    // Rebuilds the table from its members (after reading members that hash
    // by address).
    void rehash();

    bool isEqual(const VObject* other) const override { return VObject::isEqual(other); }
    int hash() const override;

    int slotCount() const override { return table_.size(); }
    VObject* slotAt(int index) const override { return table_.at(index); }
    bool skipsEmptySlots() const override { return true; }

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;
    void getFrom(VArchiver& archive, VObject*, bool) override { getFrom(archive); }

  protected:
    // The slot of the held member equal to the probe, -1 when none.
    int findSlot(const VObject* probe) const;
    void grow();
    void insert(VObject* member);  // no checks, no growth
    // Checks what was read; false (and the archive marked damaged) when bad.
    bool validateRead(VArchiver& archive, int storedCount);

    VObjArray table_;
    int count_ = 0;
};

VANTREL_CLASS_RECORD(VSet);
