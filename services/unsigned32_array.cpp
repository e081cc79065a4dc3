/*
 * Keeps 32-bit values in the base container's block, with used_ counting those in use. append
 * doubles a full block, while get and set reach the whole block, beyond the count. The archive
 * holds the version, the base container and the count, and must be read in that order.
 */
#include "services/unsigned32_array.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

#include <cstdint>

VANTREL_DEFINE_CLASS(Unsigned32Array, VContainer)

Unsigned32Array::Unsigned32Array() : VContainer(4, 1) {}
Unsigned32Array::Unsigned32Array(int capacity) : VContainer(4, capacity > 0 ? capacity : 1) {}
Unsigned32Array::Unsigned32Array(const Unsigned32Array& other)
    : VContainer(other), used_(other.used_) {}

Unsigned32Array& Unsigned32Array::operator=(const Unsigned32Array& other) {
    if (this != &other) {
        VContainer::operator=(other);
        used_ = other.used_;
    }
    return *this;
}

void Unsigned32Array::append(std::uint32_t value) {
    if (used_ >= count_) {
        int grown = count_ < 1 ? 1 : count_ * 2;
        if (!resize(grown)) return;
    }
    values()[used_++] = value;
}

bool Unsigned32Array::get(int index, std::uint32_t& out) const {
    if (index < 0 || index >= count_) return false;
    out = values()[index];
    return true;
}

bool Unsigned32Array::set(int index, std::uint32_t value) {
    if (index < 0 || index >= count_) return false;
    values()[index] = value;
    // Writing past the count extends it: set(5, v) with used_ at 2 makes it 6, and slots 2 to 4
    // then count as values too.
    if (index >= used_) used_ = index + 1;
    return true;
}

void Unsigned32Array::putTo(VArchiver& archive) {
    archive.putDouble(1.0);
    VContainer::putTo(archive);
    archive.putInt(used_);
}

void Unsigned32Array::getFrom(VArchiver& archive) {
    // The block is replaced below; a count kept from before would point past it.
    used_ = 0;
    CheckStoredVersion(archive, &Unsigned32ArrayCls, 1.0, 1.0);
    VContainer::getFrom(archive);
    int used = 0;
    if (!archive.getInt(used)) return;
    // The count is accepted only if it fits the block just read.
    if (elementSize_ != 4 || used < 0 || used > count_) {
        archive.markDamaged();
        reset(4);
        used_ = 0;
        return;
    }
    used_ = used;
}
