// Drawing an image into a port: the current rectangle, stretched by taking
// the nearest pixel, goes straight into the port's picture inside its clip,
// or, where the port transforms or combines what it draws, into a scratch
// bitmap of the destination size that the port copies.

#include "platform/imagelib/gui/image_draw.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/imagelib/gui/row_expansion.h"
#include "platform/imagelib/imagelib.h"
#include "platform/imagelib/lib_image.h"
#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_port.h"

using namespace imagelib::detail;

namespace {

// The source pixel of each destination pixel: the one under the middle of
// the destination pixel, the left (upper) one where the middle falls on a
// boundary, as ImageMagick's -sample takes it: pixel i takes
// ((2i + 1) srcSize - 1) / (2 dstSize), stepped as a quotient and its
// remainder rather than divided for each pixel.
void sampleOffsets(std::vector<int>& out, int srcStart, int srcSize, int dstSize) {
    out.resize(std::size_t(dstSize));
    if (srcSize == dstSize) {  // 1:1, pixel i takes i
        std::iota(out.begin(), out.end(), srcStart);
        return;
    }
    const int64_t den = 2 * int64_t(dstSize), step = 2 * int64_t(srcSize);
    const int64_t stepQ = step / den, stepR = step % den;
    int64_t q = (srcSize - 1) / den, r = (srcSize - 1) % den;
    for (int i = 0; i < dstSize; ++i) {
        out[std::size_t(i)] = srcStart + int(std::min<int64_t>(q, srcSize - 1));
        q += stepQ;
        r += stepR;
        if (r >= den) {
            r -= den;
            ++q;
        }
    }
}

}  // namespace

namespace imagelib {

namespace {

// Whether the table of an 8-bit image is the grey ramp, whose levels are
// expanded without looking them up.
bool isGreyRamp(const uint32_t* lut) {
    for (uint32_t i = 0; i < 256; ++i)
        if (lut[i] != (0xFF000000u | i * 0x010101u)) return false;
    return true;
}

// Whether a destination span reads its source row contiguously with vector
// instructions, which then ask for the next row as they go: 24-bit pixels,
// and grey levels (greyRamp, for an 8-bit image of the grey ramp).
bool streamsRow(const LibImage& li, const int* xs, int count, bool greyRamp) {
    if (count < 16 || widestRowKit() == RowKit::plain) return false;
    if (li.bits == 24) return xs[count - 1] - xs[0] == 3 * (count - 1);
    return greyRamp && xs[count - 1] - xs[0] == count - 1;
}

// One destination row of the current rectangle: count pixels from the
// sampled columns xs (byte offsets for 24 bits); ahead, the start of the
// next source row that streamsRow reads on the way.
void sampleRow(const LibImage& li, const unsigned char* src, const int* xs, int count,
               const uint32_t* lut, bool greyRamp, uint32_t* dst, const unsigned char* ahead) {
    switch (li.bits) {
        case 24: {
            const bool contiguous = count > 1 && xs[count - 1] - xs[0] == 3 * (count - 1);
            if (contiguous) {
                expandRow24(src + xs[0], count, dst, ahead, widestRowKit());
            } else {
                // A reduced view reads every few pixels: one word per pixel,
                // its fourth byte (the next pixel's or the row's padding)
                // masked off. The row's last pixel may end the pixel block,
                // so it is read byte by byte.
                int safe = count;
                while (safe > 0 && std::size_t(xs[safe - 1]) + 4 > li.stride()) --safe;
                int c = 0;
                for (; c + 4 <= safe; c += 4) {
                    uint32_t a, b, e, f;
                    std::memcpy(&a, src + xs[c], 4);
                    std::memcpy(&b, src + xs[c + 1], 4);
                    std::memcpy(&e, src + xs[c + 2], 4);
                    std::memcpy(&f, src + xs[c + 3], 4);
                    dst[c] = 0xFF000000u | a;
                    dst[c + 1] = 0xFF000000u | b;
                    dst[c + 2] = 0xFF000000u | e;
                    dst[c + 3] = 0xFF000000u | f;
                }
                for (; c < safe; ++c) {
                    uint32_t a;
                    std::memcpy(&a, src + xs[c], 4);
                    dst[c] = 0xFF000000u | a;
                }
                for (; c < count; ++c) {
                    const unsigned char* p = src + xs[c];
                    dst[c] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                }
            }
            break;
        }
        case 8: {
            // At 1:1 the levels lie side by side: the grey ramp's are
            // expanded, a table's looked up without the sampled columns.
            const bool contiguous = count > 1 && xs[count - 1] - xs[0] == count - 1;
            if (contiguous && greyRamp) {
                expandGreyRow(src + xs[0], count, dst, ahead, widestRowKit());
            } else if (contiguous) {
                const unsigned char* p = src + xs[0];
                for (int c = 0; c < count; ++c) dst[c] = lut[p[c]];
            } else {
                for (int c = 0; c < count; ++c) dst[c] = lut[src[xs[c]]];
            }
            break;
        }
        case 4:
            for (int c = 0; c < count; ++c) {
                int sx = xs[c];
                dst[c] = lut[(src[sx / 2] >> (sx % 2 ? 0 : 4)) & 0x0F];
            }
            break;
        default:
            for (int c = 0; c < count; ++c) {
                int sx = xs[c];
                dst[c] = lut[(src[sx / 8] >> (7 - sx % 8)) & 1];
            }
            break;
    }
}

// The bytes of a source row that a destination span reads.
std::size_t spanBytes(const LibImage& li, const int* xs, int count) {
    const std::size_t first = std::size_t(xs[0]), last = std::size_t(xs[count - 1]);
    switch (li.bits) {
        case 24:
            return last - first + 3;
        case 8:
            return last - first + 1;
        case 4:
            return last / 2 - first / 2 + 1;
        default:
            return last / 8 - first / 8 + 1;
    }
}

std::size_t spanStart(const LibImage& li, int x) {
    return li.bits == 24 || li.bits == 8 ? std::size_t(x) : std::size_t(x / (li.bits == 4 ? 2 : 8));
}

// Asks for the next source row while this one is expanded: rows lie far
// apart (and bottom-up) in a photograph, so the processor's own prefetch
// starts late on each, and the reads dominate a redraw.
void prefetchSpan(const unsigned char* p, std::size_t bytes) {
    for (std::size_t o = 0; o < bytes; o += 64) __builtin_prefetch(p + o);
    __builtin_prefetch(p + bytes - 1);
}

// Fills the rectangle r (in window pixels) of the target from the stretched
// current rectangle whose destination starts at (x0, y0); the target holds
// window pixel (0, 0) at the offset. Rows that sample the same source row
// are copied from the row above.
void fillRect(const LibImage& li, const std::vector<int>& xs, const std::vector<int>& ys,
              const uint32_t* lut, QImage& target, const QRect& r, int x0, int y0,
              QPoint offset = QPoint()) {
    const int* span = xs.data() + (r.left() - x0);
    const std::size_t first = spanStart(li, span[0]);
    const std::size_t bytes = spanBytes(li, span, r.width());
    const int left = r.left() + offset.x();
    const bool greyRamp = li.bits == 8 && isGreyRamp(lut);
    const bool streams = streamsRow(li, span, r.width(), greyRamp);
    // The target's rows from one detach of it, not one per row.
    unsigned char* const bits = target.bits();
    const std::size_t pitch = std::size_t(target.bytesPerLine());
    auto line = [&](int row) {
        return reinterpret_cast<uint32_t*>(bits + std::size_t(row + offset.y()) * pitch) + left;
    };
    for (int row = r.top(); row <= r.bottom(); ++row) {
        uint32_t* dst = line(row);
        std::size_t sy = std::size_t(row - y0);
        if (row > r.top() && ys[sy] == ys[sy - 1]) {
            std::copy_n(line(row - 1), r.width(), dst);
        } else {
            const unsigned char* ahead = nullptr;
            for (int next = row + 1; next <= r.bottom(); ++next)
                if (ys[std::size_t(next - y0)] != ys[sy]) {
                    ahead = li.row(ys[std::size_t(next - y0)]) + first;
                    if (!streams) {
                        prefetchSpan(ahead, bytes);
                        ahead = nullptr;
                    }
                    break;
                }
            sampleRow(li, li.row(ys[sy]), span, r.width(), lut, greyRamp, dst, ahead);
        }
    }
}

// The later fill of a window's picture where a draw wrote the screen only:
// the same samples of the same photograph. A photograph released or made
// anew meanwhile (another size, other pixels) is not read: that part is
// white until the window paints it again, which it is asked to.
class LaterFill {
  public:
    LaterFill(int handle, const LibImage& li, std::vector<int> xs, std::vector<int> ys,
              const uint32_t* lut, int x0, int y0, vantrel::gui::WindowImpl* window)
        : handle_(handle),
          image_(&li),
          block_(li.block.get()),
          width_(li.width),
          height_(li.height),
          bits_(li.bits),
          xs_(std::make_shared<std::vector<int>>(std::move(xs))),
          ys_(std::make_shared<std::vector<int>>(std::move(ys))),
          lut_(std::make_shared<std::array<uint32_t, 256>>()),
          x0_(x0),
          y0_(y0),
          window_(window) {
        std::copy_n(lut, 256, lut_->begin());
    }

    void operator()(QImage& target, const QRegion& area) const {
        const LibImage* li = find(handle_);
        if (li == image_ && li->block.get() == block_ && li->width == width_ &&
            li->height == height_ && li->bits == bits_) {
            for (const QRect& r : area)
                fillRect(*li, *xs_, *ys_, lut_->data(), target, r, x0_, y0_);
            return;
        }
        const QRegion lost = area & target.rect();
        for (const QRect& r : lost)
            for (int row = r.top(); row <= r.bottom(); ++row)
                std::fill_n(reinterpret_cast<uint32_t*>(target.scanLine(row)) + r.left(), r.width(),
                            0xFFFFFFFFu);
        window_->dirty += area;
        if (window_->widget) window_->widget->update(area);
    }

  private:
    int handle_;
    const LibImage* image_;
    const unsigned char* block_;
    int width_, height_, bits_;
    std::shared_ptr<const std::vector<int>> xs_, ys_;
    std::shared_ptr<std::array<uint32_t, 256>> lut_;
    int x0_, y0_;
    vantrel::gui::WindowImpl* window_;
};

// The scratch bitmap, kept between draws of one size: the port copies it
// at once, so one serves every image.
std::unique_ptr<VBitMap>& scratchBitmap() {
    static std::unique_ptr<VBitMap> scratch;
    return scratch;
}

}  // namespace

int draw(int handle, VPort& port, int x, int y, int width, int height) {
    LibImage* li = find(handle);
    if (!li || width <= 0 || height <= 0 || !port.isOpen()) return 1;
    if (li->rw <= 0 || li->rh <= 0) return 1;
    std::vector<int> xs, ys;
    sampleOffsets(xs, li->rx, li->rw, width);
    sampleOffsets(ys, li->ry, li->rh, height);
    if (li->bits == 24)
        for (int& sx : xs) sx *= 3;  // byte offsets in the row

    uint32_t lut[256];
    int entries = tableEntries(li->bits);
    for (int i = 0; i < entries; ++i) {
        const unsigned char* e = li->table() + 4 * std::size_t(i);
        lut[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
    }
    for (int i = entries; i < 256; ++i) lut[i] = 0xFF000000u;

    // Straight into the port's picture where nothing stands between: only
    // the pixels inside the port's clip are written.
    const QPainter* painter = vantrel::gui::PortAccess::state(port);
    QImage* target = vantrel::gui::PortAccess::target(port);
    if (painter && target && target->format() == QImage::Format_RGB32 &&
        painter->worldTransform().isIdentity() && painter->opacity() == 1.0 &&
        port.rop() == VPort::copy) {
        QRegion area = QRegion(x, y, width, height) & QRegion(target->rect());
        if (painter->hasClipping()) area &= painter->clipRegion();
        // During a paint the rows go to the screen alone, so that each pixel
        // is written once; the window's own picture is filled from the
        // photograph only when something draws over it, reads it or shows
        // it from there (a redraw that follows replaces them all).
        vantrel::gui::WindowImpl* window = vantrel::gui::PortAccess::window(port);
        QImage* screen = window ? window->screen : nullptr;
        const QRegion shown = screen ? area & window->screenArea : QRegion();
        for (const QRect& r : shown)
            fillRect(*li, xs, ys, lut, *screen, r, x, y, window->screenOffset);
        for (const QRect& r : area - shown) fillRect(*li, xs, ys, lut, *target, r, x, y);
        if (window) {
            window->replaceUnfilled(
                area, shown,
                LaterFill(handle, *li, std::move(xs), std::move(ys), lut, x, y, window));
            window->mirrored += shown;
        }
        vantrel::gui::PortAccess::drawn(port, area.boundingRect());
        return 0;
    }

    std::unique_ptr<VBitMap>& scratch = scratchBitmap();
    if (!scratch || scratch->width() != width || scratch->height() != height) {
        scratch = std::make_unique<VBitMap>();
        scratch->data()->image = QImage(width, height, QImage::Format_RGB32);
        if (scratch->data()->image.isNull()) {
            scratch.reset();
            return 1;
        }
    }
    QImage& picture = scratch->data()->image;
    fillRect(*li, xs, ys, lut, picture, picture.rect(), 0, 0);
    port.drawBitmap(*scratch, x, y, VPort::copy);
    return 0;
}

}  // namespace imagelib
