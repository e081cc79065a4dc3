// Interleaved bitmaps in the IFF container (FORM ILBM), which ImageMagick
// has no coder for: colour-mapped images of 1 to 8 planes, extra-half-brite
// and hold-and-modify images, and deep images of 24 planes; uncompressed or
// run-length coded rows, with or without a mask plane.

#include "platform/imagelib/ilbm.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace imagelib::detail {

namespace {

// Decodes an ILBM file into a library image in a single pass. The whole file is loaded into
// memory, and parse() walks its chunks into an Ilbm, whose body pointer refers into that buffer,
// so the buffer must outlive both the Ilbm and the BodyReader built from it. Size and layout are
// checked before any image is allocated. The decoder then pulls one plane row at a time from the
// BodyReader, which keeps its position between calls, gathers the planes into one number per
// pixel, and turns those numbers into palette indices or blue, green, red bytes.
constexpr std::size_t kMaxFile = std::size_t(1) << 31;
constexpr std::size_t kMaxColours = 256;
constexpr uint32_t kHam = 0x800;
constexpr uint32_t kExtraHalfBrite = 0x80;

// Each byte is widened to unsigned before shifting, since a first byte of 128 or more shifted by
// 24 would not fit a signed int.
uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
int be16(const unsigned char* p) {
    return (int(p[0]) << 8) | p[1];
}

struct Ilbm {
    int width = 0;
    int height = 0;
    int planes = 0;
    int masking = 0;
    int compression = 0;
    uint32_t mode = 0;
    std::vector<unsigned char> cmap;  // red, green, blue per entry
    const unsigned char* body = nullptr;
    std::size_t bodySize = 0;
    // The mode flag counts only with 6 or 8 planes, because two planes carry the control code and
    // the other 4 or 6 the level.
    bool ham() const { return (mode & kHam) && (planes == 6 || planes == 8); }
    bool deep() const { return planes == 24; }
    // Plane rows are padded to whole 16-bit words: a width of 17 takes 4 bytes, not 3.
    std::size_t planeBytes() const { return (std::size_t(width) + 15) / 16 * 2; }
    // A mask plane follows the colour planes in every row, so it must be read past even though its
    // bits are not used.
    int storedPlanes() const { return planes + (masking == 1 ? 1 : 0); }
    // Rounds up to a depth the library image can have: 3 planes become 4 bits, 5 planes become 8.
    // Hold-and-modify pixels are resolved to full colour, hence 24.
    int bits() const {
        if (ham() || deep()) return 24;
        return planes <= 1 ? 1 : planes <= 4 ? 4 : 8;
    }
};

// Chunks may come in any order and unknown ones are skipped; when a kind is repeated, the last one
// wins. The checks that need several chunks therefore wait until the walk is over.
bool parse(const std::vector<unsigned char>& file, Ilbm& out) {
    if (file.size() < 12 || std::memcmp(file.data(), "FORM", 4) != 0 ||
        std::memcmp(file.data() + 8, "ILBM", 4) != 0)
        return false;
    // Bytes after the declared end of the FORM are ignored, and a declared size larger than the
    // file is cut to what was read.
    std::size_t end = std::min<std::size_t>(file.size(), 8 + std::size_t(be32(file.data() + 4)));
    bool haveHeader = false;
    std::size_t at = 12;
    while (at + 8 <= end) {
        const unsigned char* chunk = file.data() + at;
        std::size_t length = be32(chunk + 4);
        // The loop condition guarantees at + 8 <= end, so this subtraction cannot wrap.
        if (length > end - at - 8) return false;
        const unsigned char* data = chunk + 8;
        if (std::memcmp(chunk, "BMHD", 4) == 0 && length >= 20) {
            out.width = be16(data);
            out.height = be16(data + 2);
            out.planes = data[8];
            out.masking = data[9];
            out.compression = data[10];
            haveHeader = true;
        } else if (std::memcmp(chunk, "CMAP", 4) == 0) {
            // An incomplete last triple is dropped: 7 bytes give two entries.
            out.cmap.assign(data, data + std::min<std::size_t>(length / 3 * 3, kMaxColours * 3));
        } else if (std::memcmp(chunk, "CAMG", 4) == 0 && length >= 4) {
            out.mode = be32(data);
        } else if (std::memcmp(chunk, "BODY", 4) == 0) {
            out.body = data;
            out.bodySize = length;
        }
        // Chunks are padded to an even length that the length field does not count: a length of 7
        // moves on by 16 bytes.
        at += 8 + length + (length & 1);
    }
    if (!haveHeader || !out.body || out.width <= 0 || out.height <= 0) return false;
    if (!((out.planes >= 1 && out.planes <= 8) || out.planes == 24)) return false;
    if (out.compression != 0 && out.compression != 1) return false;
    // The body must be able to hold the rows it declares, before anything
    // the size of the image is allocated: every plane row takes its bytes
    // uncompressed, and at least two bytes, expanding at most 64-fold,
    // run-length coded.
    const std::size_t rows = std::size_t(out.height) * std::size_t(out.storedPlanes());
    const std::size_t bytes = rows * out.planeBytes();
    // For 320 by 200 with 5 planes and no mask, there are 1000 plane rows of 40 bytes: 40000 bytes
    // uncompressed, or at least 2000 when coded.
    if (out.compression == 0) return out.bodySize >= bytes;
    return out.bodySize >= 2 * rows && out.bodySize >= bytes / 64;
}

// Reads the rows of the body one plane row at a time.
class BodyReader {
  public:
    BodyReader(const Ilbm& i)
        : p_(i.body), end_(i.body + i.bodySize), packed_(i.compression == 1) {}
    // The next plane row of `size` bytes; false when the body runs out.
    bool next(unsigned char* out, std::size_t size) {
        if (!packed_) {
            if (std::size_t(end_ - p_) < size) return false;
            std::memcpy(out, p_, size);
            p_ += size;
            return true;
        }
        std::size_t done = 0;
        // Runs must end exactly at the row's end; one that would cross it fails the read. A count
        // of -128 produces nothing, so any such bytes left after a row are skipped by the next
        // call.
        while (done < size) {
            if (p_ >= end_) return false;
            // The count byte is signed: 0..127 literal, -1..-127 repeat.
            int n = *p_ < 128 ? int(*p_) : int(*p_) - 256;
            ++p_;
            if (n >= 0) {
                std::size_t count = std::size_t(n) + 1;
                if (count > size - done || std::size_t(end_ - p_) < count) return false;
                std::memcpy(out + done, p_, count);
                p_ += count;
                done += count;
            } else if (n != -128) {
                // A count byte of 254 is -2 and repeats the next byte 3 times.
                std::size_t count = std::size_t(1 - n);
                if (count > size - done || p_ >= end_) return false;
                std::memset(out + done, *p_++, count);
                done += count;
            }
        }
        return true;
    }

  private:
    const unsigned char* p_;
    const unsigned char* end_;
    bool packed_;
};

bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Twelve bytes are the least that hold the FORM header, and the size is bounded before the
    // buffer is allocated.
    bool ok = fstat(fd, &st) == 0 && st.st_size >= 12 && std::size_t(st.st_size) <= kMaxFile;
    if (ok) {
        bytes.resize(std::size_t(st.st_size));
        ok = pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::unique_ptr<LibImage> readIlbm(const std::string& path, imagelib::BitmapInfoHeader* header,
                                   std::unique_ptr<LibImage> (*make)(int, int, int)) {
    std::vector<unsigned char> file;
    Ilbm ilbm;
    if (!readFile(path, file) || !parse(file, ilbm)) return nullptr;
    // The header request still goes through every check in parse(), but no row is decoded. Only
    // these three fields are written, and the empty image merely signals success.
    if (header) {
        header->biWidth = ilbm.width;
        header->biHeight = ilbm.height;
        header->biBitCount = uint16_t(ilbm.bits());
        return std::make_unique<LibImage>();
    }
    auto out = make(ilbm.width, ilbm.height, ilbm.bits());
    if (!out) return nullptr;

    // The colour table: the file's, made up to the planes' count (grey
    // when there is none), with the darker half of extra-half-brite.
    int colours = ilbm.deep() ? 0 : 1 << std::min(ilbm.planes, 8);
    // Kept as red, green, blue with room for all 256 entries. Where the file gives some colours
    // but too few, the rest stay black.
    std::vector<unsigned char> table(kMaxColours * 3, 0);
    int given = int(ilbm.cmap.size() / 3);
    for (int i = 0; i < std::min(colours, 256); ++i) {
        if (i < given) {
            std::memcpy(&table[3 * std::size_t(i)], &ilbm.cmap[3 * std::size_t(i)], 3);
        } else if (given == 0) {
            // With 2 planes the ramp is 0, 85, 170, 255.
            auto level = (unsigned char)(i * 255 / std::max(1, colours - 1));
            table[3 * std::size_t(i)] = table[3 * std::size_t(i) + 1] =
                table[3 * std::size_t(i) + 2] = level;
        }
    }
    // Must follow the fill above, as it reads entries 0 to 31. It overwrites 32 to 63 even if the
    // file supplied them: 200 in entry 3 gives 100 in entry 35.
    if ((ilbm.mode & kExtraHalfBrite) && ilbm.planes == 6 && !ilbm.ham())
        for (int i = 32; i < 64; ++i)
            for (int k = 0; k < 3; ++k)
                table[3 * std::size_t(i) + k] =
                    (unsigned char)(table[3 * std::size_t(i - 32) + k] >> 1);
    int bits = out->bits;
    if (bits != 24)
        for (int i = 0; i < tableEntries(bits); ++i) {
            unsigned char* e = out->table() + 4 * std::size_t(i);
            // The library's table has four bytes per entry in blue, green, red order, so the
            // components are swapped here.
            e[0] = table[3 * std::size_t(i) + 2];
            e[1] = table[3 * std::size_t(i) + 1];
            e[2] = table[3 * std::size_t(i)];
        }

    const std::size_t planeBytes = ilbm.planeBytes();
    const int stored = ilbm.storedPlanes();
    std::vector<unsigned char> planes(planeBytes * std::size_t(stored));
    std::vector<uint32_t> values(std::size_t(ilbm.width));
    BodyReader body(ilbm);
    int hamShift = ilbm.planes - 2;
    for (int y = 0; y < ilbm.height; ++y) {
        // A body that ends early drops the whole image rather than returning part of it.
        for (int p = 0; p < stored; ++p)
            if (!body.next(&planes[planeBytes * std::size_t(p)], planeBytes)) return nullptr;
        std::fill(values.begin(), values.end(), 0);
        // Plane 0 supplies the lowest bit of each value, and the leftmost pixel is the top bit of
        // a byte: pixel 10 is bit 5 of byte 1. The mask plane is left out.
        for (int p = 0; p < ilbm.planes; ++p) {
            const unsigned char* plane = &planes[planeBytes * std::size_t(p)];
            for (int x = 0; x < ilbm.width; ++x)
                values[std::size_t(x)] |= uint32_t((plane[x / 8] >> (7 - x % 8)) & 1) << p;
        }
        unsigned char* row = out->row(y);
        // Clears the padding, and also the pixel bytes that the 4-bit and 1-bit cases below only
        // OR into.
        std::memset(row, 0, out->stride());
        if (ilbm.deep()) {
            for (int x = 0; x < ilbm.width; ++x) {
                uint32_t v = values[std::size_t(x)];
                // Planes 0 to 7 hold red, 8 to 15 green and 16 to 23 blue, so the high byte goes
                // first in the blue, green, red row.
                row[3 * std::size_t(x)] = (unsigned char)(v >> 16);
                row[3 * std::size_t(x) + 1] = (unsigned char)(v >> 8);
                row[3 * std::size_t(x) + 2] = (unsigned char)v;
            }
        } else if (ilbm.ham()) {
            // The held colour restarts from entry 0 on every row and is then carried from pixel to
            // pixel, so pixels must be handled left to right.
            unsigned char rgb[3] = {table[0], table[1], table[2]};
            uint32_t mask = (1u << hamShift) - 1;
            for (int x = 0; x < ilbm.width; ++x) {
                uint32_t v = values[std::size_t(x)];
                // With 6 planes, a value of 42 splits into control 2 and level 10, which sets red
                // to 170 and keeps green and blue.
                uint32_t control = v >> hamShift, level = v & mask;
                // The level fills the top bits of the component it sets.
                auto scaled =
                    (unsigned char)(hamShift == 4 ? level * 17 : (level << 2) | (level >> 4));
                if (control == 0) {
                    std::memcpy(rgb, &table[3 * std::size_t(level)], 3);
                } else {
                    // Control 1 changes blue, 2 red and 3 green.
                    rgb[control == 1 ? 2 : control == 2 ? 0 : 1] = scaled;
                }
                row[3 * std::size_t(x)] = rgb[2];
                row[3 * std::size_t(x) + 1] = rgb[1];
                row[3 * std::size_t(x) + 2] = rgb[0];
            }
        } else {
            for (int x = 0; x < ilbm.width; ++x) {
                uint32_t v = values[std::size_t(x)] & 0xFF;
                // At 4 bits the even pixel takes the high half of the byte: pixel 3 lands in the
                // low half of byte 1.
                if (bits == 8)
                    row[x] = (unsigned char)v;
                else if (bits == 4)
                    row[x / 2] |= (unsigned char)((v & 15) << (x % 2 ? 0 : 4));
                else
                    row[x / 8] |= (unsigned char)((v & 1) << (7 - x % 8));
            }
        }
    }
    return out;
}

}  // namespace imagelib::detail
