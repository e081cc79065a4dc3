#pragma once

// A map from object pointers to positions (in a list kept beside it), held
// in one open-addressed table: adding, finding and removing a key allocate
// nothing of their own. A scene holds
// one entry per visual and per model object, tens of thousands of them, so
// a node per entry would cost more than the entry's own work.
//
// Any pointer value is a key, null included.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class T>
class PointerIndex {
  public:
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The position under key, or kAbsent.
    std::size_t find(const T* key) const {
        const std::size_t at = slotOf(key);
        return at == kAbsent ? kAbsent : slots_[at].position;
    }
    // The position of a present key; else puts key at position and gives
    // kAbsent. One search for a lookup that adds what it misses.
    std::size_t findOrInsert(const T* key, std::size_t position) {
        if ((size_ + 1) * 2 > slots_.size()) grow((size_ + 1) * 2);
        std::size_t at = home(key);
        for (; slots_[at].position != kAbsent; at = next(at))
            if (slots_[at].key == key) return slots_[at].position;
        slots_[at] = Slot{key, position};
        ++size_;
        return kAbsent;
    }
    // Puts key at position; false, and nothing changed, when key is present.
    bool insert(const T* key, std::size_t position) {
        return findOrInsert(key, position) == kAbsent;
    }
    // Moves a present key to another position; false when key is absent.
    bool assign(const T* key, std::size_t position) {
        const std::size_t at = slotOf(key);
        if (at == kAbsent) return false;
        slots_[at].position = position;
        return true;
    }
    // Takes key out; false when it was absent.
    bool erase(const T* key) {
        std::size_t hole = slotOf(key);
        if (hole == kAbsent) return false;
        // Backward shift: every later key of the run that may live in the
        // hole moves there, so a search never stops short of its key.
        for (std::size_t at = next(hole); slots_[at].position != kAbsent; at = next(at)) {
            const std::size_t wanted = home(slots_[at].key);
            const bool between =
                hole <= at ? (wanted > hole && wanted <= at) : (wanted > hole || wanted <= at);
            if (between) continue;
            slots_[hole] = slots_[at];
            hole = at;
        }
        slots_[hole] = Slot{};
        --size_;
        return true;
    }
    // Empties the map and keeps its table: a scene emptied to be filled
    // again needs the same room.
    void clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        size_ = 0;
    }
    // Room for n keys without growing.
    void reserve(std::size_t n) {
        if (n * 2 > slots_.size()) grow(n * 2);
    }

  private:
    struct Slot {
        const T* key = nullptr;
        std::size_t position = kAbsent;  // kAbsent: the slot is free
    };

    std::size_t home(const T* key) const {
        // Fibonacci hashing of the address without its alignment bits.
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        return static_cast<std::size_t>(((bits >> 3) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    std::size_t next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }
    std::size_t slotOf(const T* key) const {
        if (slots_.empty()) return kAbsent;
        for (std::size_t at = home(key);; at = next(at)) {
            if (slots_[at].position == kAbsent) return kAbsent;
            if (slots_[at].key == key) return at;
        }
    }
    // A table of at least `least` slots, a power of two, with every key.
    void grow(std::size_t least) {
        std::size_t count = 16;
        int bits = 4;
        while (count < least) {
            count *= 2;
            ++bits;
        }
        std::vector<Slot> old(count);
        old.swap(slots_);
        shift_ = 64 - bits;
        for (const Slot& s : old) {
            if (s.position == kAbsent) continue;
            std::size_t at = home(s.key);
            while (slots_[at].position != kAbsent) at = next(at);
            slots_[at] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    int shift_ = 60;
};
