/*
 * Keeps live objects in creation order, each member's slot holding its index into the entry array.
 * Removing a member nulls its entry and may compact the array, which rewrites the slots and raises
 * the generation. A SlotSet copies the place count and generation when built, so its bits name the
 * right members only until the next compaction.
 */
#include "model/live_registry.h"

#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"

VObject* LiveRegistry::add(VObject* member, RegistrySlot& slot) {
    if (!member || slot.index_ >= 0) return member;
    slot.index_ = static_cast<int>(entries_.size());
    entries_.push_back({member, &slot});
    if (answersLiveness_) liveTable_.Insert(member, 0);
    ++live_;
    return member;
}

VObject* LiveRegistry::removeSame(VObject* member, RegistrySlot& slot) {
    const auto place = static_cast<std::size_t>(slot.index_);
    // An unregistered slot's -1 becomes the largest size_t and fails the range test; the member
    // comparison rejects a slot registered for another object.
    if (!member || place >= entries_.size() || entries_[place].member != member) return nullptr;
    entries_[place] = {nullptr, nullptr};
    slot.index_ = -1;
    if (answersLiveness_) liveTable_.Erase(member);
    --live_;
    CloseHolesWhenMany();
    return member;
}

VObject* LiveRegistry::findSame(const VObject* member) const {
    VANTREL_ASSERT(answersLiveness_);
    return liveTable_.Contains(member) ? const_cast<VObject*>(member) : nullptr;
}

void LiveRegistry::CopyTo(VOrdCollect& out) const {
    out.removeAll();
    out.resize(live_);
    for (VObject* m : *this) out.add(m);
}

void LiveRegistry::CloseHolesWhenMany() {
    const std::size_t holes = entries_.size() - static_cast<std::size_t>(live_);
    // With 40 members it takes 41 holes to go on, with 10 it takes 33.
    if (holes <= 32 || holes <= static_cast<std::size_t>(live_)) return;
    ++generation_;
    std::size_t to = 0;
    for (const Entry& e : entries_) {
        if (!e.member) continue;
        e.slot->index_ = static_cast<int>(to);
        // The write position never passes the entry being read, so no unread entry is overwritten.
        entries_[to++] = e;
    }
    entries_.resize(to);
}

SlotSet::SlotSet(const LiveRegistry& registry)
    : registry_(&registry),
      places_(static_cast<std::size_t>(registry.places())),
      generation_(registry.generation()),
      bits_((places_ + 63) / 64, 0) {}

void SlotSet::AppendTo(VOrdCollect& out) const {
    VANTREL_ASSERT(current());
    // Room for every member first: a big set would grow the list many times.
    std::size_t members = 0;
    for (std::uint64_t word : bits_)
        members += static_cast<std::size_t>(__builtin_popcountll(word));
    const std::size_t needed = static_cast<std::size_t>(out.count()) + members;
    if (needed > static_cast<std::size_t>(out.capacity())) out.resize(static_cast<int>(needed));
    // Clearing the lowest set bit each time yields places in ascending order: bit 3 of word 1 is
    // place 67.
    for (std::size_t w = 0; w < bits_.size(); ++w)
        for (std::uint64_t word = bits_[w]; word; word &= word - 1) {
            const auto place =
                static_cast<int>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(word)));
            // A member removed after its bit was set is null here.
            if (VObject* m = registry_->at(place)) out.add(m);
        }
}
