// Drawing an image into a port: the current rectangle, stretched by taking
// the nearest pixel, goes into a scratch bitmap of the destination size,
// which the port copies at its natural size (so the port's clip holds).

#include "platform/imagelib/gui/image_draw.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/imagelib/imagelib.h"
#include "platform/imagelib/lib_image.h"
#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_port.h"

using namespace imagelib::detail;

namespace {

// The source pixel of each destination pixel: the one under the middle of
// the destination pixel, the left (upper) one where the middle falls on a
// boundary, as ImageMagick's -sample takes it.
void sampleOffsets(std::vector<int>& out, int srcStart, int srcSize, int dstSize) {
    out.resize(std::size_t(dstSize));
    for (int i = 0; i < dstSize; ++i) {
        int64_t s = ((2 * int64_t(i) + 1) * srcSize - 1) / (2 * int64_t(dstSize));
        out[std::size_t(i)] = srcStart + int(std::min<int64_t>(s, srcSize - 1));
    }
}

// The scratch bitmap, kept between draws of one size: the port copies it
// at once, so one serves every image.
std::unique_ptr<VBitMap>& scratchBitmap() {
    static std::unique_ptr<VBitMap> scratch;
    return scratch;
}

}  // namespace

namespace imagelib {

int draw(int handle, VPort& port, int x, int y, int width, int height) {
    LibImage* li = find(handle);
    if (!li || width <= 0 || height <= 0 || !port.isOpen()) return 1;
    if (li->rw <= 0 || li->rh <= 0) return 1;
    std::unique_ptr<VBitMap>& scratch = scratchBitmap();
    if (!scratch || scratch->width() != width || scratch->height() != height) {
        scratch = std::make_unique<VBitMap>();
        scratch->data()->image = QImage(width, height, QImage::Format_RGB32);
        if (scratch->data()->image.isNull()) {
            scratch.reset();
            return 1;
        }
    }
    QImage& target = scratch->data()->image;
    std::vector<int> xs, ys;
    sampleOffsets(xs, li->rx, li->rw, width);
    sampleOffsets(ys, li->ry, li->rh, height);
    if (li->bits == 24)
        for (int& x : xs) x *= 3;  // byte offsets in the row

    uint32_t lut[256];
    int entries = tableEntries(li->bits);
    for (int i = 0; i < entries; ++i) {
        const unsigned char* e = li->table() + 4 * std::size_t(i);
        lut[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
    }
    for (int i = entries; i < 256; ++i) lut[i] = 0xFF000000u;

    for (int r = 0; r < height; ++r) {
        const unsigned char* src = li->row(ys[std::size_t(r)]);
        auto* dst = reinterpret_cast<uint32_t*>(target.scanLine(r));
        if (r > 0 && ys[std::size_t(r)] == ys[std::size_t(r) - 1]) {
            std::copy_n(reinterpret_cast<const uint32_t*>(target.constScanLine(r - 1)), width, dst);
            continue;
        }
        switch (li->bits) {
            case 24:
                for (int c = 0; c < width; ++c) {
                    const unsigned char* p = src + xs[std::size_t(c)];
                    dst[c] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                }
                break;
            case 8:
                for (int c = 0; c < width; ++c) dst[c] = lut[src[xs[std::size_t(c)]]];
                break;
            case 4:
                for (int c = 0; c < width; ++c) {
                    int sx = xs[std::size_t(c)];
                    dst[c] = lut[(src[sx / 2] >> (sx % 2 ? 0 : 4)) & 0x0F];
                }
                break;
            default:
                for (int c = 0; c < width; ++c) {
                    int sx = xs[std::size_t(c)];
                    dst[c] = lut[(src[sx / 8] >> (7 - sx % 8)) & 1];
                }
                break;
        }
    }
    port.drawBitmap(*scratch, x, y, VPort::copy);
    return 0;
}

}  // namespace imagelib
