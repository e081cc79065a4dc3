/*
 * Manages one heap block of count_ times elementSize_ bytes. The constructors and assignment size
 * it through resize, which either succeeds or leaves the old block in place; getFrom drops the
 * block before it reads.
 */
#include "platform/views/v_container.h"

#include "platform/views/v_archiver.h"

#include <cstdint>
#include <cstring>
#include <new>

VANTREL_DEFINE_CLASS(VContainer, VObject)

VContainer::VContainer(int elementSize, int elementCount)
    : elementSize_(elementSize > 0 ? elementSize : 1) {
    // A negative count or a failed allocation leaves the container empty without a report;
    // elementCount() tells.
    resize(elementCount);
}

VContainer::VContainer(const VContainer& other) : VObject(other), elementSize_(other.elementSize_) {
    if (resize(other.count_) && count_)
        std::memcpy(block_, other.block_, static_cast<std::size_t>(count_) * elementSize_);
}

VContainer& VContainer::operator=(const VContainer& other) {
    if (this == &other) return *this;
    // Needed before resize, which returns early on equal counts: 4 elements of 2 bytes would
    // otherwise keep their 8-byte block when assigned from 4 elements of 8 bytes.
    reset(other.elementSize_);
    if (resize(other.count_) && count_)
        std::memcpy(block_, other.block_, static_cast<std::size_t>(count_) * elementSize_);
    return *this;
}

VContainer::~VContainer() {
    delete[] block_;
}

void VContainer::reset(int elementSize) {
    delete[] block_;
    block_ = nullptr;
    count_ = 0;
    elementSize_ = elementSize > 0 ? elementSize : 1;
}

bool VContainer::resize(int elementCount) {
    if (elementCount < 0) return false;
    if (elementCount == count_) return true;
    if (elementCount == 0) {
        delete[] block_;
        block_ = nullptr;
        count_ = 0;
        return true;
    }
    const std::size_t bytes = static_cast<std::size_t>(elementCount) * elementSize_;
    char* fresh = new (std::nothrow) char[bytes];
    if (!fresh) return false;
    // Growing from 3 to 5 elements of 4 bytes keeps 12 bytes and zeroes the other 8; shrinking to
    // 2 keeps 8 and zeroes none.
    const std::size_t keep =
        static_cast<std::size_t>(count_ < elementCount ? count_ : elementCount) * elementSize_;
    if (keep) std::memcpy(fresh, block_, keep);
    std::memset(fresh + keep, 0, bytes - keep);
    delete[] block_;
    block_ = fresh;
    count_ = elementCount;
    return true;
}

void VContainer::putTo(VArchiver& archive) {
    archive.putInt(count_);
    archive.putInt(elementSize_);
    if (count_) archive.putArray(*this);
}

void VContainer::getFrom(VArchiver& archive) {
    delete[] block_;
    block_ = nullptr;
    count_ = 0;
    int count = 0, size = 0;
    if (!archive.getInt(count) || !archive.getInt(size)) return;
    // The product is formed in 64 bits, since two valid ints such as 65536 and 65536 overflow 32.
    if (count < 0 || size <= 0 || !archive.checkBlock(std::int64_t(count) * size)) {
        archive.markDamaged();
        return;
    }
    elementSize_ = size;
    // The count is passed separately because count_ is still 0 here.
    if (count) archive.getArray(*this, count);
}
