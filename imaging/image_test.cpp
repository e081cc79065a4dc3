#include "imaging/image.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/imagelib/imagelib.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/win32/message_box.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_ord_collect.h"
#include "services/progress_monitor.h"
#include "services/progress_test_support.h"
#include "services/user_terminated_exception.h"

// Leak checking of sanitizer builds: ImageMagick's coder modules load glib
// after start-up, whose thread-local block the leak checker cannot walk (it
// stops with a fatal error), so thread-local storage is left unscanned, and
// glib keeps its per-thread data to the end of the process on purpose. The
// sanitizer runtime looks the hooks up by these reserved names.
extern "C" const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "use_tls=0";
}
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
    return "leak:libglib-2.0.so\n";
}

namespace {

// A folder of the test's own, removed when the program ends.
std::string tempPath(const std::string& name) {
    static testsupport::TempFolder dir("image-test");
    return dir.file(name);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A 24-bit picture file made through Image itself: blue = x, green = y,
// red = x + y.
std::string makeFile(const std::string& name, int w, int h) {
    Image picture(w, h, 0);
    std::vector<unsigned char> row(3 * std::size_t(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[3 * x] = (unsigned char)x;
            row[3 * x + 1] = (unsigned char)y;
            row[3 * x + 2] = (unsigned char)(x + y);
        }
        picture.SetRow(y, -1, row.data());
    }
    std::string path = tempPath(name);
    picture.SetFileName(path.c_str());
    EXPECT_EQ(picture.Save(-1, 95), 0);
    return path;
}

// An image adopting a library image of the depth with the given colour
// table (every entry the same colour when grey is false, else the ramp).
void adoptBlank(Image& image, int w, int h, int bits, bool grey) {
    int handle = imagelib::createBlank(w, h, bits);
    unsigned char table[1024] = {};
    for (int i = 0; i < 256; ++i) {
        table[4 * i] = (unsigned char)i;
        table[4 * i + 1] = (unsigned char)(grey ? i : 255 - i);
        table[4 * i + 2] = (unsigned char)(grey ? i : 7 * i);
    }
    imagelib::setColorTable(handle, table);
    image.SetHandle(handle);
}

// Decodes run under a progress monitor whose host counts busy periods and
// can press Quit at a pump.
class ImageTest : public progtest::MonitorTest {
  protected:
    win32::ScopedScriptedMessageBox boxes;
};

}  // namespace

TEST_F(ImageTest, SizeQueriesReadTheHeaderOnlyAndTheHandleDecodes) {
    std::string path = makeFile("lazy.bmp", 30, 20);
    long decodes = imagelib::decodeCount();
    Image image(path.c_str(), 0);
    EXPECT_FALSE(image.IsHeaderRead());
    int w = 0, h = 0;
    image.GetSize(w, h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    EXPECT_EQ(imagelib::decodeCount(), decodes);
    EXPECT_FALSE(image.IsLoaded());

    EXPECT_GE(image.GetHandle(), 0);
    EXPECT_EQ(imagelib::decodeCount(), decodes + 1);
    image.GetHandle();
    EXPECT_EQ(imagelib::decodeCount(), decodes + 1);

    // Decoded before its header was read: the header read keeps the pixels.
    Image fresh(path.c_str(), 0);
    int handle = fresh.GetHandle();
    fresh.GetSize(w, h);
    EXPECT_EQ(fresh.GetHandle(), handle);
    EXPECT_TRUE(fresh.IsLoaded());
    EXPECT_EQ(w, 30);
}

TEST_F(ImageTest, ReducedLoadsDecodeAtTheTargetSize) {
    std::string path = makeFile("reduced.jpg", 240, 160);
    Image chip(path.c_str(), 0, 60, 40);
    EXPECT_TRUE(chip.IsHeaderRead());  // read at once: the file exists
    int w, h;
    chip.GetSize(w, h);
    EXPECT_EQ(w, 240);
    ASSERT_GE(chip.GetHandle(), 0);
    chip.GetSize(w, h);
    EXPECT_EQ(w, 60);
    EXPECT_EQ(h, 40);
    unsigned char row[60];
    ASSERT_EQ(chip.GetRow(39, 1, row), 1);  // green = y, near the bottom 160
    EXPECT_NEAR(row[30], 156, 8);

    Image missing(tempPath("absent.jpg").c_str(), 0, 60, 40);
    EXPECT_FALSE(missing.IsHeaderRead());
}

TEST_F(ImageTest, TallImagesDecodeUnderAProgressTaskThatQuitStops) {
    std::string small = makeFile("rows200.bmp", 16, 200);
    std::string tall = makeFile("rows201.bmp", 16, 201);
    {
        Image image(small.c_str(), 0);
        int w, h;
        image.GetSize(w, h);
        ASSERT_GE(image.GetHandle(), 0);
        EXPECT_EQ(host.busyPeriods, 0);  // no task
    }
    boxes->answerString(457, 6);  // "quit this operation?" Yes
    host.quitAtPump = 1;
    Image image(tall.c_str(), 0);
    int w, h;
    image.GetSize(w, h);
    EXPECT_THROW(image.GetHandle(), UserTerminatedException);
    EXPECT_EQ(host.busyPeriods, 1);
    EXPECT_EQ(monitor.TaskCount(), 0);
}

TEST_F(ImageTest, QuitLeavesTheImageReleased) {
    std::string tall = makeFile("quit.bmp", 16, 201);
    boxes->answerString(457, 6);
    host.quitAtPump = 2;
    Image image(tall.c_str(), 0);
    int w, h;
    image.GetSize(w, h);
    // A window repainting while the decode runs gets no image and starts
    // no second decode.
    std::vector<int> seen;
    long decodes = imagelib::decodeCount();
    host.onPump = [&] {
        seen.push_back(image.GetHandle());
        seen.push_back(image.IsLoading());
    };
    try {
        image.GetHandle();
        ADD_FAILURE() << "no quit";
    } catch (UserTerminatedException&) {
    }
    host.onPump = nullptr;
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], -1);
    EXPECT_EQ(seen[1], 1);
    EXPECT_EQ(imagelib::decodeCount(), decodes + 1);
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_FALSE(image.IsLoading());
    EXPECT_EQ(image.GetPalette(), nullptr);
    host.quitAtPump = 0;
    host.pumps = 0;
    EXPECT_GE(image.GetHandle(), 0);  // a retry decodes
}

TEST_F(ImageTest, UnreadableFilesLeaveTheImageRetryable) {
    std::string path = tempPath("notyet.jpg");
    Image image(path.c_str(), 0);
    // A missing file: the header read is a file-not-found error, the decode
    // gives no image and no error.
    try {
        int w, h;
        image.GetSize(w, h);
        ADD_FAILURE() << "no exception";
    } catch (CFileException& e) {
        EXPECT_EQ(e.cause(), CFileException::fileNotFound);
    }
    EXPECT_LT(image.GetHandle(), 0);
    EXPECT_FALSE(image.IsLoading());

    // A file that is no image: the header is not taken, the decode is an
    // invalid file.
    {
        std::ofstream junk(path);
        junk << "not a picture at all";
    }
    int w = -5, h = -5;
    image.GetSize(w, h);
    EXPECT_FALSE(image.IsHeaderRead());
    EXPECT_EQ(w, 0);
    try {
        image.GetHandle();
        ADD_FAILURE() << "no exception";
    } catch (CFileException& e) {
        EXPECT_EQ(e.cause(), CFileException::invalidFile);
    }
    EXPECT_FALSE(image.IsLoading());

    // Once the file is a picture, the same image opens.
    std::string good = makeFile("good.jpg", 12, 8);
    std::rename(good.c_str(), path.c_str());
    image.GetSize(w, h);
    EXPECT_EQ(w, 12);
    EXPECT_GE(image.GetHandle(), 0);
}

TEST_F(ImageTest, APhotographIsOpenedOnceFromItsTypeToItsPixels) {
    // What opening a photograph asks, in the order its window asks it: each
    // answer after the first comes from that one reading of the file.
    const std::string path = makeFile("once.jpg", 64, 48);
    const std::string other = makeFile("other.jpg", 20, 10);
    // Older than the file system's clock can confuse, as a photograph is.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
    auto opens = [watch] {
        int n = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++n;
        return n;
    };
    int w = 0, h = 0;
    {
        Image photo(path.c_str(), 0);
        EXPECT_FALSE(photo.IsPhotoCD());
        photo.GetSize(w, h);
        EXPECT_EQ(photo.GetBitsPerPixel(), 24);
        ASSERT_GE(photo.GetHandle(), 0);
        unsigned char row[64];
        ASSERT_EQ(photo.GetRow(40, 1, row), 1);
        EXPECT_NEAR(row[50], 40, 6);  // green = y
    }
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(opens(), 1);

    // Overwritten in place by another photograph: read afresh.
    std::filesystem::copy_file(other, path, std::filesystem::copy_options::overwrite_existing);
    opens();
    Image again(path.c_str(), 0);
    again.GetSize(w, h);
    EXPECT_EQ(w, 20);
    ASSERT_GE(again.GetHandle(), 0);
    int lw = 0, lh = 0, bits = 0;
    imagelib::bitmapBlock(again.GetHandle(), lw, lh, bits);
    EXPECT_EQ(lh, 10);
    ::close(watch);
}

TEST_F(ImageTest, PhotoCDResolutionSelectsItsPage) {
    std::string plain = makeFile("plain.tif", 8, 8);
    Image notCD(plain.c_str(), 0);
    EXPECT_FALSE(notCD.IsPhotoCD());
    notCD.SetPhotoCDResolution(384, 256);
    EXPECT_EQ(notCD.GetPage(), 0);

    // A PhotoCD file of the base resolutions, made by the library.
    Image base(768, 512, 0);
    std::string path = tempPath("cd.pcd");
    std::string tif = tempPath("cd.tif");
    base.SetFileName(tif.c_str());
    ASSERT_EQ(base.Save(-1, 95), 0);
    ASSERT_EQ(std::system(("convert '" + tif + "' 'PCD:" + path + "'").c_str()), 0);

    Image cd(path.c_str(), 0);
    ASSERT_TRUE(cd.IsPhotoCD());
    ASSERT_GE(cd.GetHandle(), 0);
    cd.SetPhotoCDResolution(1000, 700);
    EXPECT_TRUE(cd.IsLoaded());
    EXPECT_EQ(cd.GetPage(), 0);
    cd.SetPhotoCDResolution(384, 256);
    EXPECT_EQ(cd.GetPage(), 1);
    EXPECT_FALSE(cd.IsLoaded());
    int w, h;
    cd.GetSize(w, h);
    EXPECT_EQ(w, 384);
    EXPECT_EQ(h, 256);
    cd.SetPhotoCDResolution(192, 128);
    EXPECT_EQ(cd.GetPage(), 2);
    cd.GetSize(w, h);
    EXPECT_EQ(w, 192);
}

TEST_F(ImageTest, BlankCopiedAndBitmapImages) {
    Image blank(300, 200, 1);
    EXPECT_EQ(blank.GetBitsPerPixel(), 8);
    EXPECT_TRUE(blank.IsHeaderRead());
    EXPECT_TRUE(blank.IsLoaded());
    int w, h;
    blank.GetSize(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
    std::vector<unsigned char> row(300, 9);
    ASSERT_EQ(blank.GetRow(199, 0, row.data()), 1);
    EXPECT_EQ(row, std::vector<unsigned char>(300, 0));

    Image colour(40, 30, 0);
    Image copy(colour);
    EXPECT_EQ(copy.GetBitsPerPixel(), 24);
    EXPECT_NE(copy.GetHandle(), colour.GetHandle());
    EXPECT_FALSE(copy.IsGrey());

    Image greyImage;
    adoptBlank(greyImage, 4, 4, 8, true);
    EXPECT_TRUE(greyImage.IsGrey());

    Image bitmap(VString("UB_RotCtlUp"));
    EXPECT_TRUE(bitmap.IsLoaded());
    bitmap.GetSize(w, h);
    EXPECT_GT(w, 0);
    EXPECT_EQ(bitmap.GetBitsPerPixel(), 24);
    Image missing(VString("UB_NoSuchBitmap"));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_LT(missing.GetHandle(), 0);

    VOrdCollect patterns;
    Image::AddFilePatterns(patterns);
    // The long forms of JPEG and TIFF files beside the short ones.
    ASSERT_EQ(patterns.count(), 15);
    EXPECT_STREQ(static_cast<VString*>(patterns.idAt(0))->gs(), "*.tga");
    EXPECT_STREQ(static_cast<VString*>(patterns.idAt(14))->gs(), "*.iff");
    EXPECT_NE(Image::FilePatternText().find(";*.jpeg;"), std::string::npos);
    EXPECT_NE(Image::FilePatternText().find(";*.tiff;"), std::string::npos);
    for (int i = 0; i < patterns.count(); ++i) delete patterns.idAt(i);
    EXPECT_EQ(Image::FilePatternText().substr(0, 12), "*.tga;*.tif;");
}

TEST_F(ImageTest, PalettesAndGreyness) {
    Image colour(4, 4, 0);
    int handle = colour.GetHandle();
    colour.SetHandle(-1);
    colour.SetHandle(handle);
    const LogicalPalette* cube = colour.GetPalette();
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->entries.size(), 256u);
    EXPECT_EQ(cube->version, 0x300);
    const LogPaletteEntry& e = cube->entries[0xFF];
    EXPECT_EQ((std::vector<int>{e.red, e.green, e.blue}), (std::vector<int>{255, 255, 255}));
    const LogPaletteEntry& m = cube->entries[(3 << 5) | (5 << 2) | 1];
    EXPECT_EQ((std::vector<int>{m.red, m.green, m.blue}), (std::vector<int>{109, 182, 85}));
    EXPECT_FALSE(colour.IsGrey());

    // One- and four-bit images are grey only when their table says so.
    for (int bits : {1, 4}) {
        Image mapped;
        adoptBlank(mapped, 8, 2, bits, false);
        EXPECT_FALSE(mapped.IsGrey()) << bits;
        Image grey;
        adoptBlank(grey, 8, 2, bits, true);
        EXPECT_TRUE(grey.IsGrey()) << bits;
    }
}

TEST_F(ImageTest, RowsAtTheEdgesAndInEveryDepth) {
    Image one;
    adoptBlank(one, 10, 3, 1, true);
    const unsigned char in[10] = {1, 0, 0, 0, 0, 0, 0, 1, 1, 1};
    one.SetRow(1, 0, in);
    int w, h, bits;
    unsigned char* block = imagelib::bitmapBlock(one.GetHandle(), w, h, bits);
    const unsigned char* stored = block + 40 + 8 + 4 * 1;  // row 1 of 3 from the top
    EXPECT_EQ(stored[0], 0x81);
    EXPECT_EQ(stored[1], 0xC0);
    EXPECT_EQ(stored[2], 0);
    unsigned char out[10];
    ASSERT_EQ(one.GetRow(1, 0, out), 1);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 10), std::vector<unsigned char>(in, in + 10));

    Image four;
    adoptBlank(four, 5, 2, 4, true);
    const unsigned char nibbles[5] = {1, 15, 7, 0, 9};
    four.SetRow(0, 2, nibbles);
    ASSERT_EQ(four.GetRow(0, 1, out), 1);
    EXPECT_EQ(std::vector<unsigned char>(out, out + 5),
              std::vector<unsigned char>(nibbles, nibbles + 5));

    Image eight;
    adoptBlank(eight, 6, 4, 8, false);
    const unsigned char indices[6] = {3, 1, 4, 1, 5, 9};
    eight.SetRow(3, 1, indices);
    for (int channel : {0, 1, 2}) {
        unsigned char got[6] = {};
        ASSERT_EQ(eight.GetRow(3, channel, got), 1);
        EXPECT_EQ(std::vector<unsigned char>(got, got + 6),
                  std::vector<unsigned char>(indices, indices + 6));
    }

    std::string path = makeFile("rows.bmp", 7, 5);
    Image picture(path.c_str(), 0);
    unsigned char guard[8] = {42, 42, 42, 42, 42, 42, 42, 42};
    EXPECT_EQ(picture.GetRow(5, 0, guard), 0);  // row = height
    EXPECT_EQ(guard[0], 42);
    EXPECT_EQ(picture.GetRow(-1, 0, guard), 0);
    EXPECT_EQ(picture.GetRow(0, 3, guard), 0);
    ASSERT_EQ(picture.GetRow(4, 1, guard), 1);  // the bottom row's green = y
    EXPECT_EQ(std::vector<unsigned char>(guard, guard + 7), std::vector<unsigned char>(7, 4));
    ASSERT_EQ(picture.GetRow(0, 0, guard), 1);  // the top row's blue = x
    EXPECT_EQ(guard[6], 6);
    picture.SetRow(5, 0, guard);   // outside: nothing happens
    picture.SetRow(0, -2, guard);  // no such channel: nothing happens
    unsigned char after[7];
    picture.GetRow(0, 0, after);
    EXPECT_EQ(after[6], 6);
}

TEST_F(ImageTest, PixelsAndInterpolation) {
    std::string path = makeFile("pixels.bmp", 4, 3);
    Image picture(path.c_str(), 0);
    unsigned char out[3];
    EXPECT_EQ(picture.GetPixel(1, 1, 0, 0, out), 0);  // not locked
    ASSERT_EQ(picture.LockPixels(), 1);
    ASSERT_EQ(picture.GetPixel(2.7f, 1.2f, -1, 0, out), 1);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(picture.GetPixel(4.0f, 0, 0, 0, out), 0);
    EXPECT_EQ(picture.GetPixel(-0.5f, 0, 0, 0, out), 0);
    EXPECT_EQ(picture.GetPixel(0, 0, 3, 0, out), 0);

    // Between pixels: blue runs 0..3 along x.
    ASSERT_EQ(picture.GetPixel(1.5f, 0, 0, 1, out), 1);
    EXPECT_EQ(out[0], 1);  // 1.5 truncated
    // At the right border the missing neighbours repeat the edge.
    ASSERT_EQ(picture.GetPixel(3.5f, 2.5f, -1, 1, out), 1);
    EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{3, 2, 5}));
    EXPECT_EQ(picture.GetPixel(std::nanf(""), 0, 0, 1, out), 0);
    picture.UnlockPixels();

    // Colour-mapped: a colour table's indices are not levels, so the
    // nearest pixel is taken; a grey ramp's levels are interpolated.
    for (bool grey : {false, true}) {
        Image mapped;
        adoptBlank(mapped, 2, 1, 8, grey);
        const unsigned char indices[2] = {10, 20};
        mapped.SetRow(0, 0, indices);
        ASSERT_EQ(mapped.LockPixels(), 1);
        ASSERT_EQ(mapped.GetPixel(0.4f, 0, 0, 1, out), 1);
        EXPECT_EQ(out[0], grey ? 14 : 10);
        ASSERT_EQ(mapped.GetPixel(0.6f, 0, 0, 1, out), 1);
        EXPECT_EQ(out[0], grey ? 16 : 20);
    }

    Image four;
    adoptBlank(four, 2, 2, 4, true);
    EXPECT_EQ(four.LockPixels(), 0);
}

// A row read gives what GetPixel gives point by point, in every image kind
// and both modes: the points are mostly inside, in runs long enough for
// whole blocks, with the edges, the last row and column, points outside
// and not wanted, NaN and infinities among them.
TEST_F(ImageTest, RowReadAgreesWithPixelReads) {
    const int w = 37, h = 11;  // rows of 111 bytes, padded to 112
    std::vector<float> xs, ys;
    std::vector<unsigned char> want;
    unsigned seed = 12345;
    auto next = [&seed](float range) {
        seed = seed * 1103515245u + 12345u;
        return range * float((seed >> 8) & 0xffff) / 65536.0f;
    };
    for (int i = 0; i < 600; ++i) {
        const bool outside = i % 13 == 0;
        xs.push_back(outside ? next(w + 6.0f) - 3.0f : next(float(w)));
        ys.push_back(outside ? next(h + 6.0f) - 3.0f : next(float(h)));
        want.push_back(i % 29 != 0);
    }
    const float nan = std::nanf(""), inf = INFINITY;
    const float special[][2] = {{0, 0},         {float(w) - 1, 0}, {float(w) - 0.5f, 3.5f},
                                {float(w), 0},  {3, float(h) - 1}, {2.5f, float(h) - 0.25f},
                                {3, float(h)},  {-0.001f, 1},      {nan, 1},
                                {1, nan},       {inf, 1},          {1, -inf},
                                {34.9f, 9.99f}, {35.0f, 9.0f},     {33.99f, 8.99f}};
    for (const auto& p : special)
        for (int i = 0; i < 4; ++i) {  // also as a whole block
            xs.push_back(p[0]);
            ys.push_back(p[1]);
            want.push_back(1);
        }
    const int count = int(xs.size());

    struct Kind {
        int bits;
        bool ramp;
    };
    for (Kind kind : {Kind{24, false}, Kind{8, true}, Kind{8, false}}) {
        Image picture;
        adoptBlank(picture, w, h, kind.bits, kind.ramp);
        const int bytes = kind.bits / 8;
        std::vector<unsigned char> row(std::size_t(bytes) * w);
        for (int y = 0; y < h; ++y) {
            for (auto& v : row) v = (unsigned char)next(256.0f);
            picture.SetRow(y, -1, row.data());
        }
        std::vector<unsigned char> out(std::size_t(bytes) * count);
        EXPECT_EQ(picture.GetPixelRow(xs.data(), ys.data(), want.data(), count, 1, 128, out.data()),
                  0);  // not locked
        ASSERT_EQ(picture.LockPixels(), 1);
        for (int interpolate : {0, 1}) {
            SCOPED_TRACE(testing::Message() << kind.bits << " bits, ramp " << kind.ramp
                                            << ", bilinear " << interpolate);
            ASSERT_EQ(picture.GetPixelRow(xs.data(), ys.data(), want.data(), count, interpolate,
                                          128, out.data()),
                      1);
            int hits = 0;
            for (int i = 0; i < count; ++i) {
                const float x = xs[std::size_t(i)], y = ys[std::size_t(i)];
                unsigned char expected[3] = {128, 128, 128};
                if (want[std::size_t(i)] && x >= 0 && y >= 0 && x < float(w) && y < float(h)) {
                    ASSERT_EQ(picture.GetPixel(x, y, -1, interpolate, expected), 1)
                        << x << " " << y;
                    ++hits;
                }
                for (int b = 0; b < bytes; ++b)
                    ASSERT_EQ(out[std::size_t(i) * bytes + b], expected[b])
                        << i << ": " << x << " " << y << " byte " << b;
            }
            EXPECT_GT(hits, count / 2);
        }
        picture.UnlockPixels();
    }
}

TEST_F(ImageTest, PpmOfACropIntoALargerFile) {
    Image mapped;
    adoptBlank(mapped, 12, 6, 8, false);
    for (int y = 0; y < 6; ++y) {
        unsigned char row[12];
        for (int x = 0; x < 12; ++x) row[x] = (unsigned char)(10 * y + x);
        mapped.SetRow(y, 0, row);
    }
    std::string path = tempPath("crop.ppm");
    mapped.WritePPM(path.c_str(), 1, 1, 10, 5, 16, 8);
    std::string ppm = contents(path);
    const std::string header = "P6\n16 8\n255\n";
    ASSERT_EQ(ppm.size(), header.size() + 16 * 8 * 3);
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    auto pixel = [&](int x, int y) {
        std::size_t at = header.size() + 3 * (std::size_t(y) * 16 + x);
        return std::vector<int>{(unsigned char)ppm[at], (unsigned char)ppm[at + 1],
                                (unsigned char)ppm[at + 2]};
    };
    // Pixel (0, 0) of the file is pixel (1, 1) of the image: index 11, whose
    // table entry is blue 11, green 244, red 77.
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{77, 244, 11}));
    EXPECT_EQ(pixel(9, 4), (std::vector<int>{7 * 60 % 256, 255 - 60, 60}));
    EXPECT_EQ(pixel(10, 0), (std::vector<int>{127, 127, 127}));  // right of the crop
    EXPECT_EQ(pixel(15, 4), (std::vector<int>{127, 127, 127}));
    EXPECT_EQ(pixel(0, 5), (std::vector<int>{127, 127, 127}));  // the three rows below
    EXPECT_EQ(pixel(15, 7), (std::vector<int>{127, 127, 127}));
    // The caller's image keeps its depth.
    EXPECT_EQ(mapped.GetBitsPerPixel(), 8);
    int w, h, bits;
    imagelib::bitmapBlock(mapped.GetHandle(), w, h, bits);
    EXPECT_EQ(bits, 8);

    try {
        mapped.WritePPM(tempPath("no/such/folder.ppm").c_str(), 0, 0, 2, 2, 2, 2);
        ADD_FAILURE() << "no exception";
    } catch (CFileException& e) {
        EXPECT_EQ(e.cause(), CFileException::badPath);
    }
}

TEST_F(ImageTest, SavingResizingCroppingAndEnhancing) {
    Image nothing(tempPath("never.bmp").c_str(), 0);
    nothing.SetFileName(tempPath("never.bmp").c_str());
    EXPECT_NE(nothing.Save(-1, 95), 0);
    EXPECT_FALSE(exists(tempPath("never.bmp")));

    std::string path = makeFile("work.tif", 20, 10);
    Image picture(path.c_str(), 0);
    long decodes = imagelib::decodeCount();
    picture.AdjustContrastBrightness(50, 0);  // no pixels yet: nothing, no decode
    EXPECT_EQ(imagelib::decodeCount(), decodes);

    picture.Crop(5, 2, 10, 6);
    int w, h;
    picture.GetSize(w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 6);
    unsigned char row[10];
    picture.GetRow(0, 0, row);
    EXPECT_EQ(row[0], 5);

    picture.Resize(5, 3);
    picture.GetSize(w, h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);

    picture.AdjustContrastBrightness(10, 0);
    picture.GetRow(0, 1, row);
    EXPECT_GE(row[0], 11);  // green of the top row was about 2.5

    picture.SetRect(1, 1, 3, 2);
    std::string out = tempPath("part.bmp");
    picture.SetFileName(out.c_str());
    ASSERT_EQ(picture.Save(-1, 95), 0);
    Image back(out.c_str(), 0);
    back.GetSize(w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);

    int bytes = 0;
    EXPECT_EQ(back.GetMemorySize(bytes), 0);
    EXPECT_EQ(bytes, 3 * 2 * 3);
}
