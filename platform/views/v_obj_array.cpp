/*
 * Keeps object pointers as pointer-sized elements in the container's block, compares arrays by
 * pointer and not by content, and archives them as a count followed by one record per slot.
 */
#include "platform/views/v_obj_array.h"

#include "platform/views/v_archiver.h"

#include <cstring>

VANTREL_DEFINE_CLASS(VObjArray, VContainer)

namespace {
// A slot holds one object pointer.
constexpr int kSlotBytes = sizeof(void*);
}  // namespace

VObjArray::VObjArray(int size) : VContainer(kSlotBytes, size) {}

bool VObjArray::setAt(int index, VObject* member) {
    if (index < 0 || index >= count_) return false;
    data()[index] = member;
    return true;
}

void VObjArray::clear() {
    if (count_) std::memset(block_, 0, static_cast<std::size_t>(count_) * elementSize_);
}

bool VObjArray::isEqual(const VObject* other) const {
    if (!other || !other->isA(VObjArrayCls)) return false;
    auto* o = static_cast<const VObjArray*>(other);
    if (o->count_ != count_) return false;
    for (int i = 0; i < count_; ++i)
        if (data()[i] != o->data()[i]) return false;
    return true;
}

void VObjArray::putTo(VArchiver& archive) {
    archive.putInt(count_);
    archive.expectObjects(count_);
    for (int i = 0; i < count_; ++i) archive.putObject(data()[i]);
}

void VObjArray::getFrom(VArchiver& archive, VObject* context, bool realise) {
    // Comes before the first read, so the early returns below leave pointer-sized elements and
    // none of the old slots.
    reset(kSlotBytes);
    int n = 0;
    if (!archive.getInt(n)) return;
    // Every slot takes at least one byte (the null record).
    if (!archive.checkCount(n, 1)) return;
    if (!resize(n)) {
        archive.markDamaged();
        return;
    }
    archive.expectObjects(n);
    // Damage in one record ends the loop: with n = 5 and a failure at slot 2, slots 3 and 4 are
    // not read.
    for (int i = 0; i < n && !archive.isDamaged(); ++i)
        data()[i] = archive.getObject(nullptr, context, realise);
}
