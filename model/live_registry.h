#pragma once

// The set of live objects of one class, in the order they were made. A big
// project makes and discards hundreds of thousands of marks and points, so
// adding and removing take constant time without a search: each member
// holds its own place in the registry (a `RegistrySlot`), which also lets a
// walk over a project keep a bit per place instead of a table of addresses
// (`SlotSet`). Removal leaves a hole that iteration skips; holes are closed
// up once they outnumber the members, keeping the order, which moves members
// to other places: a new generation of places begins.
//
// A registry that answers liveness also keeps a table of its members'
// addresses, so that a pointer whose object may be gone can be asked about
// without being dereferenced.

#include "model/pointer_table.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class VObject;
class VOrdCollect;

// NOLINTBEGIN(readability-identifier-naming): the registry and its slots are
// containers, named as the platform's containers name their operations
// (count, at, index, begin, end).

// A member's place in its registry, kept by the member. Copying the member
// makes a new object, which is not registered yet: the place is not copied.
class RegistrySlot {
  public:
    RegistrySlot() = default;
    RegistrySlot(const RegistrySlot&) {}
    RegistrySlot& operator=(const RegistrySlot&) { return *this; }
    ~RegistrySlot() = default;

    // The place, or -1 when not registered.
    int index() const { return index_; }

  private:
    friend class LiveRegistry;
    int index_ = -1;
};

class LiveRegistry {
    struct Entry {
        VObject* member;
        RegistrySlot* slot;
    };

  public:
    enum class Liveness { kAnswered, kNotAnswered };
    explicit LiveRegistry(Liveness liveness = Liveness::kAnswered)
        : answersLiveness_(liveness == Liveness::kAnswered) {}
    LiveRegistry(const LiveRegistry&) = delete;
    LiveRegistry& operator=(const LiveRegistry&) = delete;

    // Over the members, holes skipped.
    class Iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = VObject*;
        using difference_type = std::ptrdiff_t;
        using pointer = VObject* const*;
        using reference = VObject* const&;

        Iterator() = default;
        Iterator(const Entry* at, const Entry* end) : at_(at), end_(end) { Skip(); }
        VObject* const& operator*() const { return at_->member; }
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
            while (at_ != end_ && !at_->member) ++at_;
        }
        const Entry* at_ = nullptr;
        const Entry* end_ = nullptr;
    };

    int count() const { return live_; }
    // Appends; a member already registered stays where it is.
    VObject* add(VObject* member, RegistrySlot& slot);
    // Returns the member, or null when it was not registered.
    VObject* removeSame(VObject* member, RegistrySlot& slot);
    // Only for a registry that answers liveness.
    VObject* findSame(const VObject* member) const;
    // `out` becomes the members in order.
    void CopyTo(VOrdCollect& out) const;

    // The places in use and the holes among them: every place is below.
    int places() const { return static_cast<int>(entries_.size()); }
    // The member at a place, or null for a hole.
    VObject* at(int place) const { return entries_[static_cast<std::size_t>(place)].member; }

    // Counts the times holes were closed up and members moved.
    unsigned generation() const { return generation_; }

    Iterator begin() const { return {entries_.data(), entries_.data() + entries_.size()}; }
    Iterator end() const {
        return {entries_.data() + entries_.size(), entries_.data() + entries_.size()};
    }

  private:
    void CloseHolesWhenMany();

    std::vector<Entry> entries_;
    PointerTable liveTable_;  // the members, when liveness is answered
    int live_ = 0;
    unsigned generation_ = 0;
    bool answersLiveness_;
};

// A set of places of one registry, a bit each, for as long as the registry
// keeps its generation of places.
class SlotSet {
  public:
    explicit SlotSet(const LiveRegistry& registry);
    ~SlotSet() = default;
    SlotSet(const SlotSet&) = delete;
    SlotSet& operator=(const SlotSet&) = delete;

    // False when the place was in already or lies outside the set's places
    // (a member made after the set).
    bool Insert(const RegistrySlot& slot) {
        if (!Covers(slot)) return false;
        const auto place = static_cast<std::size_t>(slot.index());
        std::uint64_t& word = bits_[place / 64];
        const std::uint64_t bit = std::uint64_t{1} << (place % 64);
        if (word & bit) return false;
        word |= bit;
        return true;
    }
    bool Contains(const RegistrySlot& slot) const { return ContainsPlace(slot.index()); }
    // Whether the place lies among the set's places.
    bool Covers(const RegistrySlot& slot) const {
        return static_cast<std::size_t>(slot.index()) < places_;
    }
    bool ContainsPlace(int index) const {
        const auto place = static_cast<std::size_t>(index);
        return place < places_ && (bits_[place / 64] >> (place % 64) & 1) != 0;
    }
    const LiveRegistry& registry() const { return *registry_; }
    // False once the registry's members moved: the set no longer names them.
    bool current() const { return generation_ == registry_->generation(); }
    // The members in the set, in registry order, appended to `out`.
    void AppendTo(VOrdCollect& out) const;

  private:
    const LiveRegistry* registry_;
    std::size_t places_;
    unsigned generation_;
    std::vector<std::uint64_t> bits_;
};
// NOLINTEND(readability-identifier-naming)
