/*
 * Finds a member by starting at its home slot, the hash modulo the table size, and stepping
 * forward with a wrap until an equal member or an empty slot turns up. Because an empty slot ends
 * the search, add grows the table early to keep gaps in it, and remove closes the gap it makes.
 * Growing and rehashing put the members in afresh, as their homes depend on the size and on their
 * current hashes. A member's hash must therefore not change while it is held, unless rehash
 * follows.
 */
#include "platform/views/v_set.h"

#include "platform/views/v_archiver.h"

VANTREL_DEFINE_CLASS(VSet, VCollection)

namespace {
// A slot holds one object pointer.
constexpr int kSlotBytes = sizeof(void*);
}  // namespace

VSet::VSet() : table_(15) {}
VSet::VSet(int capacity) : table_(capacity > 0 ? capacity : 0) {}

namespace {
int home(const VObject* member, int size) {
    return static_cast<int>(static_cast<unsigned>(member->hash() & 0x7fffffff) %
                            static_cast<unsigned>(size));
}
}  // namespace

int VSet::findSlot(const VObject* probe) const {
    const int size = table_.size();
    if (!probe || size == 0) return -1;
    int i = home(probe, size);
    // The bound matters when no slot is empty, as in a set of capacity 1 that holds one member.
    for (int steps = 0; steps < size; ++steps) {
        VObject* m = table_.at(i);
        if (!m) return -1;
        if (m->isEqual(probe)) return i;
        if (++i == size) i = 0;
    }
    return -1;
}

VObject* VSet::find(const VObject* probe) const {
    int i = findSlot(probe);
    return i < 0 ? nullptr : table_.at(i);
}

// Needs a table with at least one empty slot: the loop has no other end, and a size of 0 would
// divide by zero.
void VSet::insert(VObject* member) {
    const int size = table_.size();
    int i = home(member, size);
    while (table_.at(i)) {
        if (++i == size) i = 0;
    }
    table_.setAt(i, member);
}

void VSet::grow() {
    const int old = table_.size();
    VObjArray previous(table_);
    table_.reset(kSlotBytes);
    table_.resize(old == 0 ? 15 : old * 2);
    for (int i = 0; i < old; ++i)
        if (VObject* m = previous.at(i)) insert(m);
}

VObject* VSet::add(VObject* member) {
    if (!member || find(member)) return nullptr;
    // With 15 slots the ninth member brings the first growth, as 15 < 2 * 8, and the table goes to
    // 30.
    if (table_.size() == 0 || table_.size() < 2 * count_) grow();
    ++count_;
    insert(member);
    return member;
}

VObject* VSet::remove(VObject* member) {
    const int size = table_.size();
    int hole = -1;
    // Looks at the slots in turn instead of probing, so a member whose hash has changed is still
    // found.
    for (int i = 0; i < size; ++i)
        if (member && table_.at(i) == member) {
            hole = i;
            break;
        }
    if (hole < 0) return nullptr;
    --count_;
    table_.setAt(hole, nullptr);
    // Close the gap: a member of the run moves into the hole unless its home
    // lies cyclically after the hole, up to its own slot.
    int j = hole;
    for (int steps = 1; steps < size; ++steps) {
        if (++j == size) j = 0;
        VObject* m = table_.at(j);
        if (!m) break;
        int h = home(m, size);
        // With the hole at 3 and j at 5, homes 4 and 5 stay and home 3 moves. Wrapped, with 15
        // slots, the hole at 13 and j at 1, homes 14, 0 and 1 stay.
        bool stays = hole <= j ? (h > hole && h <= j) : (h > hole || h <= j);
        if (!stays) {
            table_.setAt(hole, m);
            table_.setAt(j, nullptr);
            hole = j;
        }
    }
    return member;
}

VObject* VSet::replace(VObject* oldMember, VObject* newMember) {
    if (!remove(oldMember)) return nullptr;
    return add(newMember);
}

void VSet::removeAll() {
    table_.clear();
    count_ = 0;
}

void VSet::freeAll() {
    for (int i = 0; i < table_.size(); ++i) {
        VObject* m = table_.at(i);
        // Emptied before the deletion, so the table does not point at a deleted object.
        table_.setAt(i, nullptr);
        VArchiver::deleteHeld(m);
    }
    count_ = 0;
}

void VSet::rehash() {
    const int size = table_.size();
    VObjArray previous(table_);
    table_.clear();
    count_ = 0;
    // Going through add rebuilds count_ and drops a member equal to one already put back.
    for (int i = 0; i < size; ++i)
        if (VObject* m = previous.at(i)) add(m);
}

int VSet::hash() const {
    unsigned sum = 0;
    // A sum does not depend on the slots the members stand in.
    for (int i = 0; i < table_.size(); ++i)
        if (VObject* m = table_.at(i)) sum += static_cast<unsigned>(m->hash() & 0x7fffffff);
    return static_cast<int>(sum & 0x7fffffff);
}

void VSet::putTo(VArchiver& archive) {
    archive.putObject(&table_);
    archive.putInt(count_);
}

bool VSet::validateRead(VArchiver& archive, int storedCount) {
    int held = 0;
    for (int i = 0; i < table_.size(); ++i)
        if (table_.at(i)) ++held;
    if (held != storedCount) {
        // The growth rule and the probes rely on the count.
        archive.markDamaged();
        return false;
    }
    return true;
}

void VSet::getFrom(VArchiver& archive) {
    count_ = 0;
    VObject* read = archive.getObject(&table_);
    // Any other result means the record did not fill this set's own table.
    if (read != &table_ && !archive.isDamaged()) archive.markDamaged();
    int stored = 0;
    if (archive.isDamaged() || !archive.getInt(stored) || !validateRead(archive, stored)) {
        table_.clear();
        return;
    }
    count_ = stored;
}
