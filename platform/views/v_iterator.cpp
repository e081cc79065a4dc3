/*
 * Steps a position through a collection's slots and keeps the member found there in current_. A
 * step returns the old member and fetches the one at the new position, and a null member ends the
 * walk.
 */
#include "platform/views/v_iterator.h"

#include "platform/views/v_collection.h"

VIterator::VIterator(const VCollection& collection, bool backward) : collection_(&collection) {
    backward ? startAtEnd() : start();
}

VIterator::VIterator(const VCollection* collection, bool backward) : collection_(collection) {
    backward ? startAtEnd() : start();
}

void VIterator::fetch() {
    // position_ can be -1 or slotCount() here; the walk ends there only if slotAt() gives null for
    // both.
    current_ = collection_ ? collection_->slotAt(position_) : nullptr;
}

void VIterator::start() {
    position_ = 0;
    if (collection_ && collection_->skipsEmptySlots())
        while (position_ < collection_->slotCount() && !collection_->slotAt(position_)) ++position_;
    fetch();
}

void VIterator::startAtEnd() {
    position_ = collection_ ? collection_->slotCount() - 1 : -1;
    if (collection_ && collection_->skipsEmptySlots())
        while (position_ >= 0 && !collection_->slotAt(position_)) --position_;
    fetch();
}

VObject* VIterator::next() {
    VObject* member = current_;
    // Once the walk has ended, neither next() nor prev() moves; start() or startAtEnd() begins
    // again.
    if (!member) return nullptr;
    ++position_;
    if (collection_->skipsEmptySlots())
        while (position_ < collection_->slotCount() && !collection_->slotAt(position_)) ++position_;
    fetch();
    return member;
}

VObject* VIterator::prev() {
    VObject* member = current_;
    if (!member) return nullptr;
    --position_;
    if (collection_->skipsEmptySlots())
        while (position_ >= 0 && !collection_->slotAt(position_)) --position_;
    fetch();
    return member;
}
