#include "platform/imagelib/imagelib.h"
#include "platform/imagelib/gui/image_draw.h"

#include <gtest/gtest.h>

#include <Magick++.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/imagelib/ilbm.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/scoped_environment.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_view.h"

namespace t = vantrel::testing;

namespace {

// A folder of the test's own, removed when the program ends.
std::string tempDir() {
    static testsupport::TempFolder dir("imagelib-test");
    return dir.path();
}

std::string tempPath(const std::string& name) {
    return tempDir() + "/" + name;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

std::size_t stride(int w, int bits) {
    return ((std::size_t(w) * bits + 31) / 32) * 4;
}

unsigned char* rowOf(int handle, int y) {
    int w = 0, h = 0, bits = 0;
    unsigned char* block = imagelib::bitmapBlock(handle, w, h, bits);
    int entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    return block + 40 + 4 * entries + stride(w, bits) * std::size_t(h - 1 - y);
}

// A test picture: smooth colour ramps with a few hard edges; colour-mapped
// images get a table of distinct colours that is not grey.
int makePicture(int w, int h, int bits) {
    int handle = imagelib::createBlank(w, h, bits);
    if (handle < 0) return handle;
    int entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    unsigned char table[1024] = {};
    for (int i = 0; i < entries; ++i) {
        table[4 * i] = (unsigned char)(i * 255 / std::max(1, entries - 1));
        table[4 * i + 1] = (unsigned char)(37 * i);
        table[4 * i + 2] = (unsigned char)(255 - 11 * i);
    }
    imagelib::setColorTable(handle, table);
    for (int y = 0; y < h; ++y) {
        unsigned char* row = rowOf(handle, y);
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                row[3 * x] = (unsigned char)(x * 255 / w);
                row[3 * x + 1] = (unsigned char)(y * 255 / h);
                row[3 * x + 2] = (unsigned char)((x / 8 + y / 8) % 2 ? 200 : 40);
            } else {
                int v = (x + 3 * y) % entries;
                if (bits == 8) row[x] = (unsigned char)v;
                if (bits == 4) row[x / 2] |= (unsigned char)(v << (x % 2 ? 0 : 4));
                if (bits == 1) row[x / 8] |= (unsigned char)(v << (7 - x % 8));
            }
        }
    }
    return handle;
}

// The pixels as 0xRRGGBB, top row first.
std::vector<unsigned> rgbOf(int handle) {
    int w = 0, h = 0, bits = 0;
    unsigned char* block = imagelib::bitmapBlock(handle, w, h, bits);
    std::vector<unsigned> out;
    if (!block) return out;
    const unsigned char* table = block + 40;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = rowOf(handle, y);
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = nullptr;
            if (bits == 24) {
                p = row + 3 * x;
            } else {
                int v = bits == 8   ? row[x]
                        : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                    : (row[x / 8] >> (7 - x % 8)) & 1;
                p = table + 4 * v;
            }
            out.push_back((unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0]);
        }
    }
    return out;
}

int maxDifference(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift : {0, 8, 16})
            worst =
                std::max(worst, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
    return a.size() == b.size() ? worst : 256;
}

// The header of a page as the header read gives it, and the read's result.
int headerOf(const std::string& path, int page, imagelib::BitmapInfoHeader& header) {
    auto stop = [](void* ctx, const imagelib::BitmapInfoHeader& hd) {
        *static_cast<imagelib::BitmapInfoHeader*>(ctx) = hd;
        return -1;
    };
    return imagelib::readHeader(path, page, stop, &header);
}

struct Handle {
    int h;
    explicit Handle(int handle) : h(handle) {}
    ~Handle() { imagelib::release(h); }
    operator int() const { return h; }
};

}  // namespace

// Every writable format of the format table, written by its code and by the
// file's extension, read back by us (pixels) and by ImageMagick's identify
// (size and depth).
TEST(ImageLib, EveryWritableFormatRoundTrips) {
    struct Case {
        int format;
        const char* ext;
        int bits;
        int tolerance;
        int fileDepth;  // as identify reports it
        int readBits;   // as we hold it after reading, 0 for any
    } cases[] = {
        {0, "tif", 24, 0, 8, 24}, {0, "tif", 8, 0, 8, 8},     {0, "tif", 4, 0, 4, 4},
        {0, "tif", 1, 0, 1, 1},   {1, "bmp", 24, 0, 8, 24},   {1, "bmp", 8, 0, 8, 8},
        {1, "bmp", 4, 0, 4, 4},   {1, "bmp", 1, 0, 1, 1},     {2, "pcx", 24, 0, 8, 24},
        {2, "pcx", 8, 0, 8, 8},   {3, "tga", 24, 0, 8, 24},   {3, "tga", 8, 0, 8, 8},
        {4, "gif", 8, 0, 8, 8},   {4, "gif", 1, 0, 8, 0},     {11, "dcx", 24, 0, 8, 24},
        {11, "dcx", 8, 0, 8, 8},  {13, "jpg", 24, 48, 8, 24}, {15, "pct", 24, 0, 8, 24},
        {15, "pct", 8, 0, 8, 0},  {41, "psd", 24, 0, 8, 24},  {41, "psd", 8, 0, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.bits) + " bits");
        Handle picture(makePicture(45, 31, c.bits));
        ASSERT_GE(picture, 0);
        std::vector<unsigned> want = rgbOf(picture);
        for (bool byExtension : {false, true}) {
            std::string path =
                tempPath("round" + std::to_string(c.bits) + (byExtension ? "e." : "c.") + c.ext);
            std::remove(path.c_str());
            ASSERT_TRUE(imagelib::canWrite(c.format));
            ASSERT_EQ(
                imagelib::save(picture, path, byExtension ? imagelib::kByExtension : c.format), 0);
            Handle back(imagelib::decode(path, 0));
            ASSERT_GE(back, 0);
            int w = 0, h = 0, bits = 0;
            imagelib::bitmapBlock(back, w, h, bits);
            EXPECT_EQ(w, 45);
            EXPECT_EQ(h, 31);
            if (c.readBits) {
                EXPECT_EQ(bits, c.readBits);
            }
            // The header read tells the depth the decode gives.
            imagelib::BitmapInfoHeader header;
            ASSERT_EQ(headerOf(path, 0, header), -1);
            EXPECT_EQ(header.biBitCount, bits);
            EXPECT_EQ(header.biWidth, 45);
            std::vector<unsigned> got = rgbOf(back);
            int diff = maxDifference(want, got);
            EXPECT_LE(diff, c.tolerance);
            if (c.tolerance > 0) {
                EXPECT_GT(diff, 0);  // it really is lossy
            }
            std::string id = run("identify -format '%w %h %z' '" + path + "[0]' 2>&1");
            EXPECT_EQ(id, "45 31 " + std::to_string(c.fileDepth));
        }
    }
}

// The compressed codes write what their names say, as identify reads the
// files: LZW for the TIFF of code 9, run-length encoding for the BMP of 12
// (in 256 colours, to which a picture of more colours is reduced).
TEST(ImageLib, CompressedCodesWriteCompressedFiles) {
    struct Case {
        int format;
        const char* ext;
        int bits;
        const char* compression;
        int tolerance;
    } cases[] = {{9, "tif", 24, "LZW", 0}, {9, "tif", 8, "LZW", 0},    {0, "tif", 24, "None", 0},
                 {12, "bmp", 8, "RLE", 0}, {12, "bmp", 24, "RLE", 64}, {1, "bmp", 24, "None", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.bits) + " bits");
        Handle picture(makePicture(45, 31, c.bits));
        ASSERT_GE(picture, 0);
        const std::string path = tempPath("compressed" + std::to_string(c.format) + "_" +
                                          std::to_string(c.bits) + "." + c.ext);
        std::remove(path.c_str());
        ASSERT_EQ(imagelib::save(picture, path, c.format), 0);
        EXPECT_EQ(run("identify -format '%w %h %C' '" + path + "' 2>&1"),
                  std::string("45 31 ") + c.compression);
        Handle back(imagelib::decode(path, 0));
        ASSERT_GE(back, 0);
        EXPECT_LE(maxDifference(rgbOf(picture), rgbOf(back)), c.tolerance);
    }
}

// Damaged files of every format we write: each truncation gives an image no
// larger than the original or a failure, never a crash.
TEST(ImageLib, TruncatedFilesFailCleanly) {
    Handle picture(makePicture(23, 17, 24));
    Handle mapped(makePicture(23, 17, 8));
    struct Case {
        const char* ext;
        int handle;
    } cases[] = {{"tif", picture}, {"bmp", mapped},  {"pcx", picture},
                 {"tga", mapped},  {"gif", mapped},  {"jpg", picture},
                 {"pct", picture}, {"psd", picture}, {"dcx", mapped}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        std::string whole = tempPath(std::string("whole.") + c.ext);
        ASSERT_EQ(imagelib::save(c.handle, whole, imagelib::kByExtension), 0);
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string cut = tempPath(std::string("cut.") + c.ext);
        std::size_t step = std::max<std::size_t>(1, bytes.size() / 60);
        for (std::size_t n = 0; n < bytes.size(); n += step) {
            std::ofstream(cut, std::ios::binary | std::ios::trunc).write(bytes.data(), long(n));
            imagelib::BitmapInfoHeader header;
            int r = headerOf(cut, 0, header);
            EXPECT_TRUE(r == -1 || r == imagelib::kUnreadable) << n;
            Handle back(imagelib::decode(cut, 0));
            if (back >= 0) {
                int w = 0, h = 0, bits = 0;
                EXPECT_NE(imagelib::bitmapBlock(back, w, h, bits), nullptr);
                EXPECT_LE(std::size_t(w) * std::size_t(h), std::size_t(23 * 17)) << n;
            } else {
                EXPECT_TRUE(back == imagelib::kInvalidFile || back == imagelib::kOutOfMemory) << n;
            }
        }
    }
}

// A Windows metafile (read only): a red rectangle on a 100 x 100 unit
// window at 72 units an inch.
TEST(ImageLib, MetafilesAreRead) {
    std::string bytes;
    auto put16 = [&](int v) {
        bytes += char(v & 255);
        bytes += char((v >> 8) & 255);
    };
    auto put32 = [&](unsigned v) {
        put16(int(v & 0xFFFF));
        put16(int(v >> 16));
    };
    // Placeable header with its checksum (the XOR of its first ten words).
    const int placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 100, 100, 72, 0, 0};
    int checksum = 0;
    for (int w : placeable) {
        put16(w);
        checksum ^= w;
    }
    put16(checksum);
    std::vector<std::vector<int>> records = {
        {0x020B, 0, 0},             // window origin
        {0x020C, 100, 100},         // window extent
        {0x02FC, 0, 0x00FF, 0, 0},  // solid red brush
        {0x012D, 0},                // select it
        {0x041B, 80, 80, 20, 20},   // rectangle
        {0x0000},                   // end
    };
    unsigned total = 9;
    for (const auto& r : records) total += unsigned(2 + r.size());
    // Standard header: memory metafile, 9 words, version 3, size in words,
    // one object, the longest record, no parameters.
    put16(1);
    put16(9);
    put16(0x0300);
    put32(total);
    put16(1);
    put32(7);
    put16(0);
    for (const auto& r : records) {
        put32(unsigned(2 + r.size()));
        for (int v : r) put16(v);
    }
    std::string path = tempPath("drawing.wmf");
    std::ofstream(path, std::ios::binary).write(bytes.data(), long(bytes.size()));
    EXPECT_EQ(imagelib::fileType(path), imagelib::kTypeWmf);
    Handle h(imagelib::decode(path, 0));
    ASSERT_GE(h, 0);
    int w = 0, hh = 0, bits = 0;
    imagelib::bitmapBlock(h, w, hh, bits);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(hh, 100);
    EXPECT_EQ(rgbOf(h)[50 * 100 + 50], 0xFF0000u);
    EXPECT_FALSE(imagelib::canWrite(imagelib::kTypeWmf));
}

namespace {

// An interleaved bitmap file: the value of each pixel spread over the
// planes, rows run-length coded when asked (a repeat run where three bytes
// repeat, literal runs elsewhere), with a mask plane when asked.
std::string ilbmFile(int w, int h, int planes, bool mask, bool packed, unsigned mode,
                     const std::vector<int>& cmap, const std::function<unsigned(int, int)>& value) {
    auto be32 = [](unsigned v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    auto be16 = [](int v) { return std::string{char(v >> 8), char(v)}; };
    auto chunk = [&](const char* id, const std::string& data) {
        std::string c = std::string(id) + be32(unsigned(data.size())) + data;
        if (data.size() % 2) c += '\0';
        return c;
    };
    std::string bmhd = be16(w) + be16(h) + be16(0) + be16(0) + char(planes) + char(mask ? 1 : 0) +
                       char(packed ? 1 : 0) + char(0) + be16(0) + char(1) + char(1) + be16(w) +
                       be16(h);
    std::string colours;
    for (int c : cmap) colours += char(c);
    std::size_t rowBytes = std::size_t(w + 15) / 16 * 2;
    std::string body;
    for (int y = 0; y < h; ++y) {
        for (int p = 0; p < planes + (mask ? 1 : 0); ++p) {
            std::string row(rowBytes, '\0');
            for (int x = 0; x < w; ++x) {
                bool on = p < planes ? (value(x, y) >> p) & 1 : true;
                if (on) row[std::size_t(x / 8)] = char(row[std::size_t(x / 8)] | (0x80 >> (x % 8)));
            }
            if (!packed) {
                body += row;
                continue;
            }
            std::size_t i = 0;
            while (i < row.size()) {
                std::size_t run = 1;
                while (i + run < row.size() && row[i + run] == row[i] && run < 128) ++run;
                if (run >= 3) {
                    body += char(1 - int(run));
                    body += row[i];
                    i += run;
                    continue;
                }
                std::size_t lit = 1;
                while (i + lit < row.size() && lit < 128 &&
                       !(i + lit + 2 < row.size() && row[i + lit] == row[i + lit + 1] &&
                         row[i + lit] == row[i + lit + 2]))
                    ++lit;
                body += char(lit - 1);
                body += row.substr(i, lit);
                i += lit;
            }
        }
    }
    std::string form = "ILBM" + chunk("BMHD", bmhd) +
                       (colours.empty() ? "" : chunk("CMAP", colours)) +
                       (mode ? chunk("CAMG", be32(mode)) : "") + chunk("BODY", body);
    return "FORM" + be32(unsigned(form.size())) + form;
}

int decodeBytes(const std::string& name, const std::string& bytes) {
    std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), long(bytes.size()));
    return imagelib::decode(path, 0);
}

}  // namespace

// Interleaved bitmaps, which ImageMagick does not read, are read here.
TEST(ImageLib, InterleavedBitmapsAreRead) {
    std::vector<int> cmap;
    for (int i = 0; i < 32; ++i) cmap.insert(cmap.end(), {8 * i, 255 - 4 * i, 100 + i});
    auto colourOf = [&](int i, int shift = 0) {
        return (unsigned(cmap[3 * i] >> shift) << 16) | (unsigned(cmap[3 * i + 1] >> shift) << 8) |
               unsigned(cmap[3 * i + 2] >> shift);
    };
    // Eight colours in three planes, packed, with a mask plane.
    auto eight = [](int x, int y) { return unsigned(x + 2 * y) % 8; };
    std::string three =
        ilbmFile(21, 5, 3, true, true, 0, std::vector<int>(cmap.begin(), cmap.begin() + 24), eight);
    {
        Handle h(decodeBytes("three.iff", three));
        ASSERT_GE(h, 0);
        int w, hh, bits;
        imagelib::bitmapBlock(h, w, hh, bits);
        EXPECT_EQ((std::vector<int>{w, hh, bits}), (std::vector<int>{21, 5, 4}));
        std::vector<unsigned> got = rgbOf(h);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 21; ++x)
                EXPECT_EQ(got[std::size_t(y * 21 + x)], colourOf(int(eight(x, y))));
        imagelib::BitmapInfoHeader header;
        ASSERT_EQ(headerOf(tempPath("three.iff"), 0, header), -1);
        EXPECT_EQ(header.biWidth, 21);
        EXPECT_EQ(header.biBitCount, 4);
    }
    // Twenty-four planes: the colours themselves.
    auto deepColour = [](int x, int y) {
        return unsigned(x * 40) | unsigned(y * 50) << 8 | 0xA50000u;
    };
    {
        Handle h(decodeBytes("deep.iff", ilbmFile(6, 4, 24, false, false, 0, {}, deepColour)));
        ASSERT_GE(h, 0);
        std::vector<unsigned> got = rgbOf(h);
        // Red in the low planes: the file's value is red, green, blue from bit 0.
        auto rgb = [&](int x, int y) {
            unsigned v = deepColour(x, y);
            return ((v & 255) << 16) | (v & 0xFF00) | (v >> 16);
        };
        EXPECT_EQ(got[0], rgb(0, 0));
        EXPECT_EQ(got[std::size_t(3 * 6 + 5)], rgb(5, 3));
    }
    // Extra half-brite: values 32 and up are the first 32 colours, halved.
    {
        Handle h(decodeBytes("ehb.iff", ilbmFile(4, 1, 6, false, true, 0x80, cmap, [](int x, int) {
                                 return unsigned(x == 1 ? 40 : 8);
                             })));
        ASSERT_GE(h, 0);
        std::vector<unsigned> got = rgbOf(h);
        EXPECT_EQ(got[0], colourOf(8));
        EXPECT_EQ(got[1], colourOf(8, 1));
    }
    // Hold and modify: a colour from the table, then red, blue and green
    // changed one at a time.
    {
        const unsigned ham[4] = {0x01, 0x20 | 15, 0x10 | 0, 0x30 | 8};
        Handle h(decodeBytes("ham.iff", ilbmFile(4, 1, 6, false, false, 0x800, cmap,
                                                 [&](int x, int) { return ham[x]; })));
        ASSERT_GE(h, 0);
        std::vector<unsigned> got = rgbOf(h);
        unsigned c = colourOf(1);
        EXPECT_EQ(got[0], c);
        c = (c & 0x00FFFF) | 0xFF0000;
        EXPECT_EQ(got[1], c);
        c &= 0xFFFF00;
        EXPECT_EQ(got[2], c);
        c = (c & 0xFF00FF) | (136u << 8);
        EXPECT_EQ(got[3], c);
    }
    // Every truncation fails cleanly (all but the body's pad byte, which a
    // reader may do without).
    ASSERT_EQ(three.size() % 2, 0u);
    for (std::size_t n = 0; n + 1 < three.size(); ++n) {
        int h = decodeBytes("cut.iff", three.substr(0, n));
        EXPECT_EQ(h, imagelib::kInvalidFile) << n;
        imagelib::release(h);
    }
}

// A header that declares a huge image over a body too small for it is refused
// before the image is made: a 48-byte file must not ask for gigabytes.
TEST(ImageLib, InterleavedBitmapsAreRefusedBeforeAllocatingForABodyTooSmall) {
    static int made = 0;
    auto counting = [](int, int, int) -> std::unique_ptr<imagelib::detail::LibImage> {
        ++made;
        return nullptr;
    };
    for (bool packed : {false, true}) {
        std::string file = ilbmFile(2, 1, 24, false, packed, 0, {}, [](int, int) { return 0u; });
        // BMHD's width and height, after FORM, its length, ILBM, BMHD and its length.
        for (std::size_t at : {20u, 21u, 22u, 23u}) file[at] = char(0xFF);
        const std::string path = tempPath("huge.iff");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(file.data(), long(file.size()));
        made = 0;
        EXPECT_EQ(imagelib::detail::readIlbm(path, nullptr, counting), nullptr) << packed;
        EXPECT_EQ(made, 0) << packed;
        imagelib::BitmapInfoHeader header;
        EXPECT_EQ(imagelib::detail::readIlbm(path, &header, counting), nullptr) << packed;
    }
}

// ImageMagick hands formats it has no coder for to outside programs (an
// interleaved bitmap to a converter on the path); no such program ever runs
// on a photograph.
TEST(ImageLib, NoOutsideProgramRunsOnAPhotograph) {
    testsupport::TempFolder bin;
    const std::string marker = bin.file("ran");
    for (const char* name : {"ilbmtoppm", "ppmtoilbm", "gs", "ffmpeg", "convert"}) {
        const std::string script = bin.file(name);
        std::ofstream(script) << "#!/bin/sh\ntouch '" << marker << "'\nexit 1\n";
        ::chmod(script.c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    testsupport::ScopedEnvironment onPath("PATH", bin.path() + ":" + (path ? path : ""));
    std::string ilbm =
        ilbmFile(4, 2, 3, false, false, 0, {}, [](int x, int) { return unsigned(x); });
    ilbm[20 + 10] = 7;  // a compression this program does not read
    const int h = decodeBytes("outside.iff", ilbm);
    EXPECT_LT(h, 0);
    imagelib::release(h);
    EXPECT_FALSE(exists(marker));
    EXPECT_EQ(MagickCore::IsRightsAuthorized(MagickCore::DelegatePolicyDomain,
                                             MagickCore::ExecutePolicyRights, "ilbm"),
              MagickCore::MagickFalse);
}

TEST(ImageLib, FormatsImageMagickCannotWriteAreRefusedWithoutAFile) {
    Handle picture(makePicture(8, 8, 24));
    for (int format : {5, 6, 14, 99}) {
        std::string path = tempPath("refused" + std::to_string(format));
        EXPECT_FALSE(imagelib::canWrite(format));
        EXPECT_NE(imagelib::save(picture, path, format), 0);
        EXPECT_FALSE(exists(path));
    }
    EXPECT_NE(imagelib::save(picture, tempPath("noextension"), imagelib::kByExtension), 0);
    EXPECT_NE(imagelib::save(-1, tempPath("nohandle.bmp"), imagelib::kByExtension), 0);
    EXPECT_FALSE(exists(tempPath("nohandle.bmp")));
}

TEST(ImageLib, AFailedSaveLeavesThePreviousFile) {
    Handle picture(makePicture(8, 8, 24));
    std::string folder = tempPath("readonly");
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/keep.bmp";
    ASSERT_EQ(imagelib::save(picture, path, 1), 0);
    std::string before = run("md5sum < '" + path + "'");
    chmod(folder.c_str(), 0555);
    Handle other(makePicture(9, 9, 24));
    bool root = geteuid() == 0;
    int result = imagelib::save(other, path, 1);
    chmod(folder.c_str(), 0755);
    if (!root) {
        EXPECT_NE(result, 0);
    }
    if (result != 0) {
        EXPECT_EQ(run("md5sum < '" + path + "'"), before);
    }
    // No temporary file is left behind either way.
    EXPECT_EQ(run("ls -A '" + folder + "' | wc -l"), "1\n");
}

TEST(ImageLib, SaveWritesOnlyTheCurrentRectangleAndTiffCodeZeroAddsPages) {
    Handle picture(makePicture(40, 30, 24));
    ASSERT_EQ(imagelib::setRect(picture, 5, 4, 10, 6), 0);
    int x, y, w, h;
    imagelib::getRect(picture, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{5, 4, 10, 6}));
    EXPECT_NE(imagelib::setRect(picture, 50, 0, 5, 5), 0);  // empty after clipping

    std::string path = tempPath("pages.tif");
    std::remove(path.c_str());
    ASSERT_EQ(imagelib::save(picture, path, 0), 0);
    Handle second(makePicture(7, 9, 8));
    ASSERT_EQ(imagelib::save(second, path, 0), 0);
    EXPECT_EQ(imagelib::pageCount(path), 2);

    Handle page0(imagelib::decode(path, 0));
    std::vector<unsigned> all = rgbOf(picture), got = rgbOf(page0);
    ASSERT_EQ(got.size(), 60u);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 10; ++c) EXPECT_EQ(got[r * 10 + c], all[(r + 4) * 40 + c + 5]);
    Handle page1(imagelib::decode(path, 1));
    EXPECT_EQ(rgbOf(page1), rgbOf(second));
    imagelib::BitmapInfoHeader header;
    ASSERT_EQ(headerOf(path, 1, header), -1);
    EXPECT_EQ(header.biWidth, 7);
    EXPECT_EQ(header.biHeight, 9);
    EXPECT_EQ(header.biBitCount, 8);
    EXPECT_EQ(headerOf(path, 2, header), imagelib::kUnreadable);
    EXPECT_LT(imagelib::decode(path, 2), 0);
}

TEST(ImageLib, HeaderReadDecodesNothingAndRowCallbackCountsAndAborts) {
    Handle picture(makePicture(64, 201, 24));
    std::string path = tempPath("rows.tif");
    ASSERT_EQ(imagelib::save(picture, path, 0), 0);

    long decodes = imagelib::decodeCount();
    imagelib::BitmapInfoHeader seen;
    EXPECT_EQ(headerOf(path, 0, seen), -1);
    EXPECT_EQ(seen.biWidth, 64);
    EXPECT_EQ(seen.biHeight, 201);
    EXPECT_EQ(seen.biBitCount, 24);
    EXPECT_EQ(imagelib::decodeCount(), decodes);
    EXPECT_EQ(headerOf(tempPath("missing.tif"), 0, seen), imagelib::kUnreadable);
    EXPECT_EQ(imagelib::fileType(path), imagelib::kTypeTiff);

    struct Count {
        int rows = 0;
        int stopAt = 0;
    } count;
    auto row = [](void* ctx) {
        auto* c = static_cast<Count*>(ctx);
        ++c->rows;
        return c->stopAt && c->rows == c->stopAt ? -1 : 0;
    };
    imagelib::setRowCallback(&count, row);
    {
        Handle full(imagelib::decode(path, 0));
        EXPECT_GE(full, 0);
        EXPECT_EQ(count.rows, 201);
    }
    count = Count{0, 50};
    EXPECT_EQ(imagelib::decode(path, 0), imagelib::kAborted);
    EXPECT_EQ(count.rows, 50);
    imagelib::setRowCallback(nullptr, nullptr);
    EXPECT_EQ(imagelib::decodeCount(), decodes + 2);

    // Not an image at all.
    std::string junk = tempPath("junk.jpg");
    FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("this is not a picture", f);
    std::fclose(f);
    EXPECT_EQ(imagelib::decode(junk, 0), imagelib::kInvalidFile);
    EXPECT_EQ(headerOf(junk, 0, seen), imagelib::kUnreadable);
}

TEST(ImageLib, HeadersFollowTheFileAsItChanges) {
    // The header of a file that has not changed is kept: once the file is
    // older than the file system's clock can confuse, each change of it
    // must still be seen.
    std::string path = tempPath("changing.tif");
    {
        Handle picture(makePicture(40, 30, 24));
        ASSERT_EQ(imagelib::save(picture, path, 0), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    imagelib::BitmapInfoHeader seen;
    EXPECT_EQ(headerOf(path, 0, seen), -1);
    EXPECT_EQ(seen.biWidth, 40);
    EXPECT_EQ(headerOf(path, 0, seen), -1);
    EXPECT_EQ(seen.biWidth, 40);
    EXPECT_EQ(imagelib::fileType(path), imagelib::kTypeTiff);

    // Replaced by a save, which writes a new file over it.
    {
        Handle picture(makePicture(24, 16, 8));
        ASSERT_EQ(imagelib::save(picture, path, 1), 0);
    }
    EXPECT_EQ(headerOf(path, 0, seen), -1);
    EXPECT_EQ(seen.biWidth, 24);
    EXPECT_EQ(seen.biHeight, 16);
    EXPECT_EQ(seen.biBitCount, 8);
    EXPECT_EQ(imagelib::fileType(path), imagelib::kTypeBmp);

    // Overwritten in place by another program, then gone.
    std::string other = tempPath("other.tif");
    {
        Handle picture(makePicture(50, 10, 24));
        ASSERT_EQ(imagelib::save(picture, other, 0), 0);
    }
    std::filesystem::copy_file(other, path, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(headerOf(path, 0, seen), -1);
    EXPECT_EQ(seen.biWidth, 50);
    std::filesystem::remove(path);
    EXPECT_EQ(headerOf(path, 0, seen), imagelib::kUnreadable);
}

TEST(ImageLib, JpegsReadRowByRowGiveTheBytesOfAWholeRead) {
    // Colour JPEGs are read row by row into the bitmap; grey and CMYK ones
    // are read whole. Either way the pixels are ImageMagick's own reading
    // of the file, converted to sRGB, eight bits each. The rows are
    // converted several pixels at a time: narrow widths end them at each
    // place in a group, with and without padding after the row.
    Handle picture(makePicture(301, 77, 24));
    const std::string colour = tempPath("rows.jpg");
    ASSERT_EQ(imagelib::save(picture, colour, -1), 0);
    std::vector<std::string> narrow;
    for (int w : {1, 4, 5, 8, 9, 10, 11}) {
        Handle strip(makePicture(w, 13, 24));
        narrow.push_back(tempPath("rows-" + std::to_string(w) + ".jpg"));
        ASSERT_EQ(imagelib::save(strip, narrow.back(), -1), 0);
    }
    const std::string grey = tempPath("grey.jpg"), cmyk = tempPath("cmyk.jpg");
    {
        Magick::Image m(colour);
        m.type(Magick::GrayscaleType);
        m.write("JPEG:" + grey);
        Magick::Image c(colour);
        c.colorSpace(Magick::CMYKColorspace);
        c.write("JPEG:" + cmyk);
    }
    struct Case {
        const std::string& path;
        int bits;
    };
    std::vector<Case> cases = {{colour, 24}, {grey, 8}, {cmyk, 24}};
    for (const std::string& path : narrow) cases.push_back({path, 24});
    for (const Case& c : cases) {
        Magick::Image whole(c.path);
        if (whole.colorSpace() != Magick::sRGBColorspace &&
            whole.colorSpace() != Magick::GRAYColorspace)
            whole.colorSpace(Magick::sRGBColorspace);
        const int w = int(whole.columns()), h = int(whole.rows());
        std::vector<unsigned char> bgr(std::size_t(w) * std::size_t(h) * 3);
        whole.write(0, 0, std::size_t(w), std::size_t(h), "BGR", Magick::CharPixel, bgr.data());
        std::vector<unsigned> expected;
        for (std::size_t i = 0; i < bgr.size(); i += 3)
            expected.push_back((unsigned(bgr[i + 2]) << 16) | (unsigned(bgr[i + 1]) << 8) | bgr[i]);

        long rows = 0;
        imagelib::setRowCallback(&rows, [](void* n) {
            ++*static_cast<long*>(n);
            return 0;
        });
        Handle decoded(imagelib::decode(c.path, 0));
        imagelib::setRowCallback(nullptr, nullptr);
        ASSERT_GE(decoded, 0) << c.path;
        int dw = 0, dh = 0, bits = 0;
        imagelib::bitmapBlock(decoded, dw, dh, bits);
        EXPECT_EQ(bits, c.bits) << c.path;
        EXPECT_EQ(rows, h) << c.path;
        EXPECT_EQ(rgbOf(decoded), expected) << c.path;
        // The padding of each row is zero.
        if (bits == 24 && stride(w, 24) > 3 * std::size_t(w)) {
            EXPECT_EQ(rowOf(decoded, h - 1)[3 * w], 0) << c.path;
        }
    }
}

TEST(ImageLib, JpegsDecodedAheadGiveTheBytesOfTheirOwnDecode) {
    // Photographs decoded ahead on other threads: what each decode takes is
    // what it would have decoded itself, its rows are reported and a Quit
    // stops it, whatever order the decodes ask in and whichever files are
    // skipped, missing or not JPEGs.
    std::vector<std::string> paths;
    for (int k = 0; k < 9; ++k) {
        Handle picture(makePicture(160 + 8 * k, 90 + k, 24));
        paths.push_back(tempPath("ahead-" + std::to_string(k) + ".jpg"));
        ASSERT_EQ(imagelib::save(picture, paths.back(), 13), 0);
    }
    {
        Magick::Image m(paths[4]);
        m.type(Magick::GrayscaleType);
        m.write("JPEG:" + paths[4]);  // read whole by the asker
        Handle picture(makePicture(30, 20, 24));
        std::remove(paths[6].c_str());
        ASSERT_EQ(imagelib::save(picture, paths[6], 0), 0);  // a TIFF under a JPEG's name
    }
    paths.push_back(tempPath("ahead-missing.jpg"));
    std::vector<std::vector<unsigned>> own;
    for (const std::string& path : paths) {
        Handle decoded(imagelib::decode(path, 0));
        own.push_back(decoded >= 0 ? rgbOf(decoded) : std::vector<unsigned>());
    }
    struct Rows {
        long rows = 0;
        long quitAt = -1;
    };
    auto counting = [](void* context) {
        auto* r = static_cast<Rows*>(context);
        return ++r->rows == r->quitAt ? -1 : 0;
    };
    // In order with one skipped, out of order, and in order again after a
    // Quit part way through one of them.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 4, 5, 6, 7, 8, 9}, {8, 0, 3, 2, 1, 9, 5, 4, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7, 8}};
    for (std::size_t o = 0; o < orders.size(); ++o) {
        imagelib::decodeAhead(paths);
        for (int k : orders[o]) {
            const std::string& path = paths[std::size_t(k)];
            Rows rows;
            if (o == 2 && k == 3) rows.quitAt = 40;
            imagelib::setRowCallback(&rows, counting);
            Handle decoded(imagelib::decode(path, 0));
            imagelib::setRowCallback(nullptr, nullptr);
            if (rows.quitAt > 0) {
                EXPECT_EQ(decoded, imagelib::kAborted);
                continue;
            }
            if (own[std::size_t(k)].empty()) {
                EXPECT_LT(decoded, 0) << path;
                continue;
            }
            ASSERT_GE(decoded, 0) << path;
            EXPECT_EQ(rgbOf(decoded), own[std::size_t(k)]) << path;
            int w = 0, h = 0, bits = 0;
            imagelib::bitmapBlock(decoded, w, h, bits);
            EXPECT_EQ(rows.rows, h) << path;
        }
        imagelib::endDecodeAhead();
    }
    // Stopped with nothing taken.
    imagelib::decodeAhead(paths);
    imagelib::endDecodeAhead();
}

TEST(ImageLib, ReducedDecodeGivesTheAskedSize) {
    Handle picture(makePicture(400, 300, 24));
    std::string path = tempPath("reduce.jpg");
    ASSERT_EQ(imagelib::save(picture, path, 13), 0);
    imagelib::setDecodeSize(100, 75);
    Handle small(imagelib::decode(path, 0));
    imagelib::setDecodeSize(0, 0);
    int w = 0, h = 0, bits = 0;
    ASSERT_NE(imagelib::bitmapBlock(small, w, h, bits), nullptr);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 75);
}

TEST(ImageLib, PhotoCDPagesAreItsResolutions) {
    std::string path = tempPath("photo.pcd");
    imagelib::decodeCount();  // our start-up (policy) before Magick++ is used here
    std::vector<unsigned char> orange(768 * 512 * 3);
    for (std::size_t i = 0; i < orange.size(); i += 3) {
        orange[i] = 255;
        orange[i + 1] = 165;
        orange[i + 2] = 0;
    }
    Magick::Image pcd(768, 512, "RGB", Magick::CharPixel, orange.data());
    pcd.write("PCD:" + path);
    EXPECT_EQ(imagelib::fileType(path), imagelib::kTypePhotoCD);
    struct {
        int page, width, height;
    } pages[] = {{0, 768, 512}, {1, 384, 256}, {2, 192, 128}};
    for (const auto& p : pages) {
        Handle h(imagelib::decode(path, p.page));
        int w = 0, hh = 0, bits = 0;
        ASSERT_NE(imagelib::bitmapBlock(h, w, hh, bits), nullptr) << p.page;
        EXPECT_EQ(w, p.width);
        EXPECT_EQ(hh, p.height);
        // Orange, within what PhotoCD's own colour coding keeps of it.
        unsigned c = rgbOf(h)[std::size_t(w * hh / 2)];
        EXPECT_NEAR(int(c >> 16), 255, 16);
        EXPECT_NEAR(int((c >> 8) & 255), 165, 16);
        EXPECT_NEAR(int(c & 255), 0, 16);
    }
    // ImageMagick writes only the base resolutions: 4Base is not there.
    EXPECT_LT(imagelib::decode(path, 3), 0);
}

TEST(ImageLib, PhotographsBeyondTheSystemLimitsOpen) {
    // 17000 x 3000: 51 megapixels, wider than the system policy's 16000.
    Handle big(imagelib::createBlank(17000, 3000, 8));
    ASSERT_GE(big, 0);
    unsigned char table[1024];
    for (int i = 0; i < 256; ++i)
        table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = (unsigned char)i;
    imagelib::setColorTable(big, table);
    rowOf(big, 0)[16999] = 255;
    std::string path = tempPath("wide.jpg");
    ASSERT_EQ(imagelib::save(big, path, 13), 0);
    Handle back(imagelib::decode(path, 0));
    int w = 0, h = 0, bits = 0;
    ASSERT_NE(imagelib::bitmapBlock(back, w, h, bits), nullptr);
    EXPECT_EQ(w, 17000);
    EXPECT_EQ(h, 3000);
    EXPECT_EQ(bits, 8);
}

TEST(ImageLib, ContrastAndBrightnessFollowTheTable) {
    Handle picture(imagelib::createBlank(5, 1, 24));
    unsigned char* row = rowOf(picture, 0);
    const unsigned char values[5] = {0, 64, 128, 192, 255};
    for (int x = 0; x < 5; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = values[x];
    auto levels = [&] {
        std::vector<int> v;
        for (int x = 0; x < 5; ++x) v.push_back(rowOf(picture, 0)[3 * x]);
        return v;
    };
    ASSERT_EQ(imagelib::adjustContrastBrightness(picture, 0, 20), 0);
    EXPECT_EQ(levels(), (std::vector<int>{20, 84, 148, 212, 255}));
    ASSERT_EQ(imagelib::adjustContrastBrightness(picture, 0, -20), 0);
    EXPECT_EQ(levels(), (std::vector<int>{0, 64, 128, 192, 235}));  // clipped at the top
    // Full contrast splits at the middle; values beyond the range clamp.
    ASSERT_EQ(imagelib::adjustContrastBrightness(picture, 500, 0), 0);
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 255, 255, 255}));

    // A colour-mapped image changes its table, not its indices.
    Handle mapped(makePicture(4, 4, 8));
    std::vector<unsigned char> before(rowOf(mapped, 0), rowOf(mapped, 0) + 4);
    unsigned char table[1024];
    imagelib::getColorTable(mapped, table);
    ASSERT_EQ(imagelib::adjustContrastBrightness(mapped, 0, 10), 0);
    unsigned char after[1024];
    imagelib::getColorTable(mapped, after);
    EXPECT_EQ(after[4 * 3], std::min(255, table[4 * 3] + 10));
    EXPECT_EQ(std::vector<unsigned char>(rowOf(mapped, 0), rowOf(mapped, 0) + 4), before);
}

TEST(ImageLib, PackedBitmapsAreCheckedBeforeTheyAreCopied) {
    Handle picture(makePicture(10, 7, 4));
    int w, h, bits;
    std::size_t size = 0;
    unsigned char* block = imagelib::bitmapBlock(picture, w, h, bits, &size);
    EXPECT_EQ(size, 40 + 16 * 4 + stride(10, 4) * 7);
    Handle copy(imagelib::fromPackedBitmap(block, size));
    EXPECT_EQ(rgbOf(copy), rgbOf(picture));
    EXPECT_LT(imagelib::fromPackedBitmap(block, size - 1), 0);  // truncated
    std::vector<unsigned char> bad(block, block + size);
    bad[14] = 7;  // a bit count we do not hold
    EXPECT_LT(imagelib::fromPackedBitmap(bad.data(), bad.size()), 0);
    EXPECT_LT(imagelib::fromPackedBitmap(nullptr, 0), 0);

    // A file holding just the packed bitmap (a bare .dib) is read too, also
    // with a shorter colour table or rows stored top-down.
    std::string dib = tempPath("bare.dib");
    auto writeFile = [](const std::string& path, const std::vector<unsigned char>& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    };
    std::vector<unsigned char> file(block, block + size);
    writeFile(dib, file);
    imagelib::BitmapInfoHeader header;
    ASSERT_EQ(headerOf(dib, 0, header), -1);
    EXPECT_EQ(header.biWidth, 10);
    EXPECT_EQ(header.biHeight, 7);
    EXPECT_EQ(header.biBitCount, 4);
    {
        Handle bare(imagelib::decode(dib, 0));
        EXPECT_EQ(rgbOf(bare), rgbOf(picture));
    }
    std::vector<unsigned char> shortTable(file.begin(), file.begin() + 40);
    shortTable[32] = 12;  // biClrUsed: 12 of the 16 entries are stored
    shortTable.insert(shortTable.end(), file.begin() + 40, file.begin() + 40 + 48);
    shortTable.insert(shortTable.end(), file.begin() + 40 + 64, file.end());
    writeFile(dib, shortTable);
    {
        Handle bare(imagelib::decode(dib, 0));
        std::vector<unsigned> want = rgbOf(picture), got = rgbOf(bare);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(got[0], want[0]);  // index 0 is among the stored entries
    }
    std::vector<unsigned char> topDown(file.begin(), file.begin() + 40 + 64);
    int32_t negative = -7;
    std::memcpy(topDown.data() + 8, &negative, 4);
    for (int y = 0; y < 7; ++y) {
        const unsigned char* r = rowOf(picture, y);
        topDown.insert(topDown.end(), r, r + stride(10, 4));
    }
    writeFile(dib, topDown);
    {
        Handle bare(imagelib::decode(dib, 0));
        EXPECT_EQ(rgbOf(bare), rgbOf(picture));
    }
    // The least height has no negation in an int.
    std::vector<unsigned char> lowest = file;
    const int32_t least = std::numeric_limits<int32_t>::min();
    std::memcpy(lowest.data() + 8, &least, 4);
    writeFile(dib, lowest);
    EXPECT_EQ(imagelib::decode(dib, 0), imagelib::kInvalidFile);
    EXPECT_EQ(headerOf(dib, 0, header), imagelib::kUnreadable);
    // A block declaring far more rows than it holds.
    std::vector<unsigned char> tall = file;
    const int32_t rows = 1 << 20;
    std::memcpy(tall.data() + 8, &rows, 4);
    EXPECT_LT(imagelib::fromPackedBitmap(tall.data(), tall.size()), 0);
    file.pop_back();  // one byte short
    writeFile(dib, file);
    EXPECT_EQ(imagelib::decode(dib, 0), imagelib::kInvalidFile);
    EXPECT_EQ(headerOf(dib, 0, header), imagelib::kUnreadable);

    // Conversion to 24 bits keeps the colours; cropping keeps the pixels.
    ASSERT_EQ(imagelib::convertTo24(copy), 0);
    EXPECT_EQ(rgbOf(copy), rgbOf(picture));
    ASSERT_EQ(imagelib::crop(picture, 3, 2, 5, 4), 0);
    std::vector<unsigned> full = rgbOf(copy), part = rgbOf(picture);
    ASSERT_EQ(part.size(), 20u);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(part[r * 5 + c], full[(r + 2) * 10 + c + 3]);
    EXPECT_NE(imagelib::crop(picture, 9, 9, 5, 5), 0);
}

namespace {

class Canvas : public VView {
  public:
    Canvas(VWindow* parent, int w, int h) : VView(VFrame(0, 0, w, h), parent) {}
    int paint() override { return 1; }
};

}  // namespace

// The stretched draw takes the pixels ImageMagick's -sample takes.
TEST(ImageLib, StretchedDrawMatchesSampleAtIntegralZooms) {
    VWindow top(VFrame(0, 0, 200, 160), nullptr);
    auto* view = new Canvas(&top, 200, 160);
    top.show();
    t::drain();
    struct Case {
        int bits;
        int dw, dh;
    } cases[] = {{24, 20, 12}, {24, 40, 24}, {24, 60, 36}, {24, 10, 6},
                 {24, 5, 3},   {8, 40, 24},  {8, 10, 4},   {1, 60, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits to " + std::to_string(c.dw));
        Handle picture(makePicture(50, 40, c.bits));
        ASSERT_EQ(imagelib::setRect(picture, 7, 9, 20, 12), 0);
        std::string src = tempPath("sample-src.bmp"), dst = tempPath("sample-dst.bmp");
        Handle whole(makePicture(50, 40, c.bits));
        ASSERT_EQ(imagelib::save(whole, src, 1), 0);
        run("convert '" + src + "' -crop 20x12+7+9 +repage -sample " + std::to_string(c.dw) + "x" +
            std::to_string(c.dh) + "! -type TrueColor 'BMP3:" + dst + "'");
        Handle want(imagelib::decode(dst, 0));
        ASSERT_GE(want, 0);
        std::vector<unsigned> wanted = rgbOf(want);

        VPort port(view);
        ASSERT_TRUE(port.open());
        port.fillRect(VRect(0, 0, 200, 160), VColor(1, 2, 3));
        ASSERT_EQ(imagelib::draw(picture, port, 5, 4, c.dw, c.dh), 0);
        int differing = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                if (port.pixel(5 + x, 4 + y).rgb() != wanted[std::size_t(y) * c.dw + x])
                    ++differing;
        EXPECT_EQ(differing, 0);
        // Nothing outside the destination rectangle.
        EXPECT_EQ(port.pixel(4, 4), VColor(1, 2, 3));
        EXPECT_EQ(port.pixel(5 + c.dw, 4 + c.dh - 1), VColor(1, 2, 3));
        port.close();
    }
}
