/*
 * Keeps objects in creation order in an array, with a table from each address to its array index;
 * the two must change together. Removal nulls the element and compacts once holes exceed both 32
 * and the live count.
 */
#include "model/livregst.h"

#include "platform/views/vordcoll.h"

VObject* LiveRegistry::add(VObject* member) {
    if (slotOf_.Insert(member, static_cast<int>(slots_.size()))) {
        slots_.push_back(member);
        ++live_;
    }
    return member;
}

VObject* LiveRegistry::removeSame(VObject* member) {
    const int* slot = slotOf_.Find(member);
    if (!slot) return nullptr;
    // The index is read through a pointer into the table, so this comes before the erase.
    slots_[static_cast<std::size_t>(*slot)] = nullptr;
    slotOf_.Erase(member);
    --live_;
    const std::size_t holes = slots_.size() - static_cast<std::size_t>(live_);
    if (holes > 32 && holes > static_cast<std::size_t>(live_)) CloseHoles();
    return member;
}

void LiveRegistry::CopyTo(VOrdCollect& out) const {
    out.removeAll();
    out.resize(live_);
    for (VObject* m : *this) out.add(m);
}

void LiveRegistry::CloseHoles() {
    std::size_t to = 0;
    for (VObject* m : slots_)
        if (m) slots_[to++] = m;
    slots_.resize(to);
    // The members moved: their slots are stored again.
    slotOf_.Clear(to);
    for (std::size_t i = 0; i < to; ++i) slotOf_.Insert(slots_[i], static_cast<int>(i));
}
