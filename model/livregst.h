#pragma once

// The set of live objects of one class, in the order they were made. A big
// project makes and discards hundreds of thousands of marks and points, so
// adding, removing and asking whether a pointer is still live take constant
// time; a pointer asked about may be one whose object is gone, so it is
// never dereferenced. Removal leaves a hole that iteration skips; holes are
// closed up once they outnumber the members, keeping the order.

#include "model/pntrtabl.h"

#include <cstddef>
#include <iterator>
#include <vector>

class VObject;
class VOrdCollect;

class LiveRegistry {
  public:
    // Over the members, holes skipped.
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = VObject*;
        using difference_type = std::ptrdiff_t;
        using pointer = VObject* const*;
        using reference = VObject* const&;

        Iterator() = default;
        Iterator(VObject* const* at, VObject* const* end) : at_(at), end_(end) { Skip(); }
        VObject* const& operator*() const { return *at_; }
        Iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

      private:
        void Skip() {
            while (at_ != end_ && !*at_) ++at_;
        }
        VObject* const* at_ = nullptr;
        VObject* const* end_ = nullptr;
    };

    int count() const { return live_; }
    // Appends; a member already present stays where it is.
    VObject* add(VObject* member);
    // Returns the member, or null when it was not present.
    VObject* removeSame(VObject* member);
    VObject* findSame(const VObject* member) const {
        return slotOf_.Contains(member) ? const_cast<VObject*>(member) : nullptr;
    }
    // `out` becomes the members in order.
    void CopyTo(VOrdCollect& out) const;

    Iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    Iterator end() const { return {slots_.data() + slots_.size(), slots_.data() + slots_.size()}; }

  private:
    void CloseHoles();

    std::vector<VObject*> slots_;
    PointerTable slotOf_;  // each member's slot
    int live_ = 0;
};
