#include "platform/views/v_ord_collect.h"

#include "platform/views/v_archiver.h"

#include <vector>

VANTREL_DEFINE_CLASS(VOrdCollect, VCollection)

VOrdCollect::VOrdCollect() : slots_(10) {}
VOrdCollect::VOrdCollect(int capacity) : slots_(capacity > 0 ? capacity : 0) {}

VOrdCollect::VOrdCollect(const VOrdCollect& other) : VCollection(other), slots_(other.count_) {
    for (int i = 0; i < other.count_; ++i) slots_.setAt(i, other.idAt(i));
    count_ = other.count_;
}

VOrdCollect& VOrdCollect::operator=(const VOrdCollect& other) {
    if (this != &other) copyFrom(other);
    return *this;
}

void VOrdCollect::grow() {
    int capacity = slots_.size();
    int more = capacity / 2;
    slots_.resize(capacity + (more ? more : 10));
}

VObject* VOrdCollect::add(VObject* member) {
    if (count_ >= slots_.size()) grow();
    slots_.setAt(count_++, member);
    return member;
}

VObject* VOrdCollect::insertAt(int index, VObject* member) {
    if (index < 0 || index > count_) index = count_;
    if (count_ >= slots_.size()) grow();
    VObject** s = slots_.data();
    for (int i = count_; i > index; --i) s[i] = s[i - 1];
    s[index] = member;
    ++count_;
    return member;
}

VObject* VOrdCollect::removeAt(int index) {
    if (index < 0 || index >= count_) return nullptr;
    VObject** s = slots_.data();
    VObject* member = s[index];
    for (int i = index; i < count_ - 1; ++i) s[i] = s[i + 1];
    s[--count_] = nullptr;
    return member;
}

VObject* VOrdCollect::replaceAt(int index, VObject* member) {
    if (index < 0 || index >= count_) return nullptr;
    VObject* old = slots_.at(index);
    slots_.setAt(index, member);
    return old;
}

int VOrdCollect::indexOfSame(const VObject* member) const {
    for (int i = 0; i < count_; ++i)
        if (slots_.at(i) == member) return i;
    return -1;
}

int VOrdCollect::indexOf(const VObject* probe) const {
    if (!probe) return -1;
    for (int i = 0; i < count_; ++i) {
        VObject* m = slots_.at(i);
        if (m && probe->isEqual(m)) return i;
    }
    return -1;
}

VObject* VOrdCollect::removeSame(VObject* member) {
    int i = indexOfSame(member);
    return i < 0 ? nullptr : removeAt(i);
}

VObject* VOrdCollect::replaceSame(VObject* oldMember, VObject* newMember) {
    int i = indexOfSame(oldMember);
    return i < 0 ? nullptr : replaceAt(i, newMember);
}

VObject* VOrdCollect::find(const VObject* probe) const {
    int i = indexOf(probe);
    return i < 0 ? nullptr : slots_.at(i);
}

VObject* VOrdCollect::findSame(const VObject* member) const {
    return indexOfSame(member) < 0 ? nullptr : const_cast<VObject*>(member);
}

void VOrdCollect::removeAll() {
    slots_.clear();
    count_ = 0;
    reportedOffset_ = 0;
}

void VOrdCollect::freeAll() {
    // Members are taken out before deletion so that a member's destructor
    // never sees itself in the collection.
    while (count_ > 0) {
        VObject* member = slots_.at(count_ - 1);
        slots_.setAt(--count_, nullptr);
        VArchiver::deleteHeld(member);
    }
    reportedOffset_ = 0;
}

int VOrdCollect::membersInSlots() const {
    int n = 0;
    while (n < count_ && slots_.at(n)) ++n;
    return n;
}

void VOrdCollect::recount() {
    std::vector<VObject*> members;
    for (int i = 0; i < slots_.size(); ++i)
        if (VObject* m = slots_.at(i)) members.push_back(m);
    removeAll();
    for (VObject* m : members) add(m);
}

void VOrdCollect::copyFrom(const VOrdCollect& other) {
    if (this == &other) return;
    removeAll();
    for (int i = 0; i < other.count_; ++i) add(other.idAt(i));
}

void VOrdCollect::resize(int capacity) {
    if (capacity < 0) capacity = 0;
    slots_.resize(capacity);
    if (count_ > capacity) count_ = capacity;
}

void VOrdCollect::sort(bool ascending, CompareMember compare) {
    sortBy(ascending, [compare](VObject* a, VObject* b) {
        if (!a || !b) return 0;
        return compare ? (a->*compare)(b) : a->compare(b);
    });
}

bool VOrdCollect::isEqual(const VObject* other) const {
    if (!other || !other->isA(VOrdCollectCls)) return false;
    auto* o = static_cast<const VOrdCollect*>(other);
    if (o->count_ != count_) return false;
    for (int i = 0; i < count_; ++i)
        if (idAt(i) != o->idAt(i)) return false;
    return true;
}

int VOrdCollect::hash() const {
    unsigned sum = 0;
    for (int i = 0; i < count_; ++i) {
        VObject* m = idAt(i);
        if (m) sum = (sum + static_cast<unsigned>(m->hash())) & 0x7fffffff;
    }
    return static_cast<int>(sum);
}

void VOrdCollect::putTo(VArchiver& archive) {
    // A stale count goes back as it was read: only the check's repair
    // mends it.
    archive.putInt(reportedCount());
    // The slot array is stored trimmed to the members.
    slots_.resize(count_);
    archive.putPart(&slots_);
}

void VOrdCollect::getFrom(VArchiver& archive, VObject* context, bool realise) {
    removeAll();
    int count = 0;
    if (!archive.getInt(count)) return;
    // No larger than the file could still hold, whatever the slots say.
    if (!archive.checkCount(count, 1)) return;
    VObject* read = archive.getObject(&slots_, context, realise);
    if (archive.isDamaged() || read != &slots_) {
        slots_.clear();
        archive.markDamaged();
        return;
    }
    // The members are the slots' up to the last one held, whatever the
    // count says: a member behind a stale count would otherwise belong to
    // no one, and null slots up to one above them would reach every walk
    // of the collection. Null members within a count that spans every
    // member are the collection's own.
    int spanned = slots_.size();
    while (spanned > 0 && !slots_.at(spanned - 1)) --spanned;
    if (count >= spanned && count <= slots_.size()) {
        count_ = count;
        return;
    }
    count_ = spanned;
    reportedOffset_ = count - spanned;
}
