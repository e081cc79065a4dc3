#pragma once

// Private to platform/imagelib: the images behind the handles.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace imagelib::detail {

inline int tableEntries(int bits) {
    return bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
}
inline std::size_t rowStride(int width, int bits) {
    return ((std::size_t(width) * std::size_t(bits) + 31) / 32) * 4;
}
inline std::size_t pixelOffset(int bits) {
    return 40 + 4 * std::size_t(tableEntries(bits));
}

struct LibImage {
    int width = 0;
    int height = 0;
    int bits = 24;
    std::unique_ptr<unsigned char[]> block;
    std::size_t size = 0;
    // The current rectangle.
    int rx = 0, ry = 0, rw = 0, rh = 0;

    std::size_t stride() const { return rowStride(width, bits); }
    unsigned char* table() const { return block.get() + 40; }
    unsigned char* pixels() const { return block.get() + pixelOffset(bits); }
    // Row counted from the top.
    unsigned char* row(int y) const { return pixels() + stride() * std::size_t(height - 1 - y); }
};

// The image of a handle, or null.
LibImage* find(int handle);

}  // namespace imagelib::detail
