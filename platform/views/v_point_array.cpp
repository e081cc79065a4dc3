/*
 * Treats the container's block as a flat int array in which point i takes ints 2i and 2i + 1, and
 * drops writes outside the count.
 */
#include "platform/views/v_point_array.h"

#include "platform/views/v_archiver.h"

namespace {
constexpr int kPointSize = 2 * 4;
}

VANTREL_DEFINE_CLASS(VPointArray, VContainer)

VPointArray::VPointArray(int points) : VContainer(kPointSize, points) {}

bool VPointArray::add(int x, int y) {
    const int n = count();
    // The resize must come first, since set ignores an index that is not below the count.
    if (!resize(n + 1)) return false;
    set(n, x, y);
    return true;
}

void VPointArray::set(int i, int x, int y) {
    if (i < 0 || i >= count()) return;
    // Point 3 starts at int 6; widening the index before doubling keeps the product from
    // overflowing an int.
    int* p = static_cast<int*>(data()) + 2 * std::ptrdiff_t(i);
    p[0] = x;
    p[1] = y;
}

const int* VPointArray::at(int i) const {
    // Reads outside the array answer the origin rather than stray memory.
    static const int origin[2] = {0, 0};
    if (i < 0 || i >= count()) return origin;
    return static_cast<const int*>(data()) + 2 * std::ptrdiff_t(i);
}

void VPointArray::putTo(VArchiver& archive) {
    VContainer::putTo(archive);
    archive.putInt(value_);
}

void VPointArray::getFrom(VArchiver& archive) {
    VContainer::getFrom(archive);
    if (elementSize() != kPointSize) {
        // Elements of another size are not points: keep none.
        reset(kPointSize);
        archive.markDamaged();
        return;
    }
    int value = 0;
    // When this read fails, value_ keeps what it held before.
    if (archive.getInt(value)) value_ = value;
}
