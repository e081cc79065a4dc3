#pragma once

// The ordered collection of object pointers. Members stand in slots 0 to
// count - 1; null members are allowed. The collection never deletes its
// members, except through freeAll.
//
// A file may store a count that differs from the slots it stores (a stale
// count). The members are then the slots' members all the same, so that each
// has the collection's owner for its one owner, and the stored count is kept
// as the count the collection reports (reportedCount) until a recount, for
// the consistency check to report and repair.

#include "platform/views/v_collection.h"
#include "platform/views/v_iterator.h"
#include "platform/views/v_obj_array.h"

#include <algorithm>
#include <utility>

class VOrdCollect : public VCollection {
    VANTREL_CLASS(VOrdCollect)
  public:
    VOrdCollect();  // 10 slots
    explicit VOrdCollect(int capacity);
    VOrdCollect(const VOrdCollect& other);  // copies the member pointers
    VOrdCollect& operator=(const VOrdCollect& other);

    int count() const override { return count_; }
    // Appends (growing by half the slot count, by 10 from fewer than 2).
    VObject* add(VObject* member) override;
    VObject* removeSame(VObject* member) override;
    VObject* replaceSame(VObject* oldMember, VObject* newMember);
    VObject* find(const VObject* probe) const override;
    VObject* findSame(const VObject* member) const;
    void removeAll() override;
    void freeAll() override;  // deletes from the last to the first
    void copyFrom(const VOrdCollect& other);

    // An index below 0 or above the count appends.
    VObject* insertAt(int index, VObject* member);
    VObject* removeAt(int index);
    // Returns the replaced member; null outside 0..count-1.
    VObject* replaceAt(int index, VObject* member);
    int indexOf(const VObject* probe) const;
    int indexOfSame(const VObject* member) const;
    VObject* idAt(int index) const {
        return index >= 0 && index < count_ ? slots_.at(index) : nullptr;
    }
    // The members met walking from the first up to a null one.
    int membersInSlots() const;
    // The count, unless a stale count was read: then that count, moved by
    // the members added and removed since (never below 0).
    int reportedCount() const {
        return reportedOffset_ == 0 ? count_ : std::max(0, count_ + reportedOffset_);
    }
    // The members in the slots, nulls left out, become the members in
    // order, and the count reported is theirs (a stale count's repair).
    void recount();
    // Sets the slot array to n slots (members beyond are cut off).
    void resize(int capacity);
    int capacity() const { return slots_.size(); }

    // Exchange sort. With a member function, it is called on the element at
    // i with the element at j; without one the elements' compare is used.
    using CompareMember = int (VObject::*)(const VObject*) const;
    void sort(bool ascending = true, CompareMember compare = nullptr);
    // Any comparison of two members (negative, 0, positive).
    template <class F>
    void sortBy(bool ascending, F compare);

    bool isEqual(const VObject* other) const override;
    int hash() const override;

    // Final: counting a list by iteration reads its slots in place and
    // relies on these.
    int slotCount() const final { return count_; }
    VObject* slotAt(int index) const final { return idAt(index); }
    bool skipsEmptySlots() const final { return false; }

    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override { getFrom(archive, nullptr, true); }
    void getFrom(VArchiver& archive, VObject* context, bool realise) override;

    // Range-for over the members (slots 0..count-1).
    VObject* const* begin() const { return slots_.data(); }
    VObject* const* end() const { return slots_.data() + count_; }

  protected:
    void grow();

    VObjArray slots_;
    int count_ = 0;
    // reportedCount() - count while a stale count read is not repaired.
    int reportedOffset_ = 0;
};

VANTREL_CLASS_RECORD(VOrdCollect);

template <class F>
void VOrdCollect::sortBy(bool ascending, F compare) {
    VObject** s = slots_.data();
    for (int i = 0; i < count_; ++i)
        for (int j = i + 1; j < count_; ++j) {
            int c = compare(s[i], s[j]);
            if (ascending ? c > 0 : c < 0) std::swap(s[i], s[j]);
        }
}
