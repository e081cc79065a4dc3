/*
 * Holds one bitmap as an imagelib handle and loads, samples, edits and saves it. Size and depth
 * can come from the file's header alone; the pixels are decoded when GetHandle first needs them
 * and dropped by Release. The decoded block is a packed bitmap: a 40-byte header, a colour table
 * where the depth has one, then bottom-up rows. Row access looks the block up on each call, while
 * LockPixels caches its address for GetPixelRow. That address lives only as long as the block, so
 * code that replaces or reshapes the bitmap unlocks first and the caller has to lock again.
 */
#include "imaging/image.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "imaging/chip_cache.h"
#include "platform/imagelib/imagelib.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "platform/win32/resources.h"
#include "services/assertion.h"
#include "services/progress.h"
#include "services/user_terminated_exception.h"

VANTREL_DEFINE_CLASS(Image, VObject)

namespace {
constexpr int kProgressRows = 200;  // taller images decode under a progress task

// Shared by AddFilePatterns and FilePatternText, so the collection and the joined text agree in
// content and order.
const char* const kFilePatterns[] = {"*.tga",  "*.tif", "*.tiff", "*.gif", "*.pcx",
                                     "*.dcx",  "*.wmf", "*.pct",  "*.bmp", "*.jpg",
                                     "*.jpeg", "*.pcd", "*.psd",  "*.dib", "*.iff"};

// A file opened for reading, closed on every way out.
class ReadFile {
  public:
    // O_CLOEXEC keeps the descriptor from passing into a program started by exec.
    explicit ReadFile(const VString& path) : fd_(::open(path.gs(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    bool IsOpen() const { return fd_ >= 0; }

  private:
    int fd_;
};

struct HeaderRecord {
    int width = 0;
    int height = 0;
    int bits = 0;
};

// Copies the values out, as the image takes them over only after the library call has returned.
// The -1 comes back as the result of readHeader, where ReadHeader counts it as success.
int headerCallback(void* context, const imagelib::BitmapInfoHeader& header) {
    auto* r = static_cast<HeaderRecord*>(context);
    r->width = header.biWidth;
    r->height = header.biHeight;
    r->bits = header.biBitCount;
    return -1;  // nothing to decode
}

// State that travels through the library during a decode. quit and failure are kept apart because
// Load answers them differently: a new UserTerminatedException for the first, the original
// exception rethrown for the second.
struct RowContext {
    Progress* task = nullptr;
    int rows = 0;
    int quit = 0;
    std::exception_ptr failure;
};

// Exceptions are caught here and recorded, so that none unwinds through the library's own frames;
// -1 asks it to stop and 0 to go on.
int rowCallback(void* context) {
    auto* c = static_cast<RowContext*>(context);
    ++c->rows;
    // Progress moves on every eighth row only, so a cancel takes effect at row 8, 16, 24 and so
    // on. Without a task the rows are merely counted.
    if (c->rows % 8 != 0 || !c->task) return 0;
    try {
        c->task->Step(c->rows);
    } catch (UserTerminatedException&) {
        c->quit = 1;
        return -1;
    } catch (...) {
        // Passed on once the library has stopped.
        c->failure = std::current_exception();
        return -1;
    }
    return 0;
}

// Removes the library's row callback on every way out of a decode.
struct RowCallbackScope {
    // The library keeps the pointer until the scope ends, so the context has to outlive this
    // object.
    RowCallbackScope(RowContext* context) { imagelib::setRowCallback(context, rowCallback); }
    ~RowCallbackScope() { imagelib::setRowCallback(nullptr, nullptr); }
    RowCallbackScope(const RowCallbackScope&) = delete;
    RowCallbackScope& operator=(const RowCallbackScope&) = delete;
};

// A row counted from the top in a packed bitmap: the rows follow the header
// and the colour table, bottom-up, each padded to 4 bytes.
unsigned char* rowAddress(unsigned char* block, int width, int height, int bits, int row) {
    // A 24-bit bitmap gets 0 entries, its rows starting right after the header.
    int entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // is 4 words, so 15 bytes of pixels take 16. Row 0 is the last one stored, height - 1 strides
    // in.
    std::size_t stride = ((std::size_t(width) * std::size_t(bits) + 31) / 32) * 4;
    return block + 40 + 4 * std::size_t(entries) + stride * std::size_t(height - row - 1);
}

// The leftmost pixel sits in the highest bits of a byte. At 1 bit, x = 10 is bit 5 of byte 1; at 4
// bits, x = 3 is the low half of byte 1. The result is a colour-table index, not a colour.
int pixelOf(const unsigned char* row, int x, int bits) {
    switch (bits) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
        default:
            return row[x];
    }
}

// Clears and sets only the bits of pixel x, so the others in the byte survive. Surplus bits of v
// are cut off: at 4 bits, 0x1F is stored as 0x0F.
void setPixelOf(unsigned char* row, int x, int bits, int v) {
    switch (bits) {
        case 1: {
            unsigned char bit = (unsigned char)(0x80 >> (x % 8));
            row[x / 8] = (unsigned char)((row[x / 8] & ~bit) | ((v & 1) ? bit : 0));
            break;
        }
        case 4: {
            int shift = x % 2 ? 0 : 4;
            row[x / 2] = (unsigned char)((row[x / 2] & ~(0x0F << shift)) | ((v & 0x0F) << shift));
            break;
        }
        default:
            row[x] = (unsigned char)v;
    }
}

}  // namespace

// For constructors only: handle is overwritten without being released. A negative handle means no
// bitmap, and the other methods test for that.
void Image::InitMembers() {
    headerRead = 0;
    height = 0;
    width = 0;
    fileName = VString();
    loaded = 0;
    loading = 0;
    rowStride = 0;
    pixelBlock = nullptr;
    pixels = nullptr;
    pixelsLocked = 0;
    bitsPerPixel = 8;
    // Grey only once the colour table proves it.
    grey = 0;
    palette.reset();
    targetHeight = 0;
    targetWidth = 0;
    handle = -1;
    page = 0;
    rampTable = 0;
    lockedWidth = lockedHeight = lockedBits = 0;
}

Image::Image() {
    InitMembers();
}

// Only notes the name and page; the file is first read when a size, depth or pixels are asked for.
Image::Image(const VString& name, int pageNumber) {
    InitMembers();
    fileName = name;
    page = pageNumber;
}

Image::Image(const VString& name, int pageNumber, int tw, int th) {
    InitMembers();
    fileName = name;
    page = pageNumber;
    targetWidth = tw;
    targetHeight = th;
    // If the file is absent, headerRead stays 0 and a later GetSize tries to read it again.
    if (VPathString(fileName.gs()).exists()) {
        ReadHeader();
        // A Photo CD image reports the target size from here on; other images report the header's
        // size until Load puts the target in its place.
        if (IsPhotoCD()) {
            width = tw;
            height = th;
        }
    }
}

Image::Image(int w, int h, int eightBit) {
    InitMembers();
    width = w;
    height = h;
    bitsPerPixel = eightBit ? 8 : 24;
    MakeBlank(w, h, eightBit);
    // Set after MakeBlank, whose Release clears loaded.
    loaded = 1;
    headerRead = 1;
}

// The lock is not copied, since its pointers lead into the source's block. If the source holds no
// pixels, the copy decodes the file itself when it needs them.
Image::Image(const Image& source) : VObject(source) {
    InitMembers();
    headerRead = source.headerRead;
    loaded = source.loaded;
    height = source.height;
    width = source.width;
    bitsPerPixel = source.bitsPerPixel;
    page = source.page;
    targetWidth = source.targetWidth;
    targetHeight = source.targetHeight;
    fileName = source.fileName;
    if (source.loaded) {
        CopyPixelsFrom(source);
        // The copy's palette and grey flag come from its own pixels.
        MakePalette();
    }
}

Image::Image(const VString& bitmapName) {
    InitMembers();
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (win32::imageResourceBytes("BITMAP", bitmapName.str(), data, size))
        handle = imagelib::fromEncoded(data, size);
    if (handle >= 0) {
        int bits = 0;
        imagelib::bitmapBlock(handle, width, height, bits);
        bitsPerPixel = bits;
        // Size and depth came from the decoded bitmap, so GetSize and GetBitsPerPixel must not go
        // looking for a file header.
        headerRead = 1;
        loaded = 1;
    }
}

Image::~Image() {
    UnlockPixels();
    Release();
}

// --- header and decoding

void Image::GetSize(int& w, int& h) {
    // headerRead is set only by a successful read, so a failure is tried again on the next call.
    if (!headerRead) ReadHeader();
    w = width;
    h = height;
}

int Image::GetBitsPerPixel() {
    if (!headerRead) ReadHeader();
    return bitsPerPixel;
}

// Whether the file can be opened is asked only once reading it failed, so
// that a photograph is opened once on its way to the screen.
void Image::ThrowIfUnopenable() const {
    ReadFile file(fileName);
    if (!file.IsOpen()) AfxThrowFileException(CFileException::fileNotFound, errno, fileName.gs());
}

// Fills in size and depth without keeping any pixels. It throws when the file cannot be opened;
// for another failure it returns with the old values in place.
void Image::ReadHeader() {
    HeaderRecord record;
    int result = imagelib::readHeader(fileName.str(), page, headerCallback, &record);
    if (result != -1 && result < 0) ThrowIfUnopenable();
    // Only the callback's stop (-1) or a decoded handle mean that the header
    // was read; any other result leaves the image as it was.
    if (result == -1 || result >= 0) {
        width = record.width;
        height = record.height;
        bitsPerPixel = record.bits;
        headerRead = 1;
    }
    // A non-negative result is a decoded bitmap that the image does not take over, so it would
    // leak without this.
    if (result >= 0) imagelib::release(result);
}

// Decodes on first use. While Load is running, a nested call returns the current handle instead of
// starting a second decode. The result can still be negative, as Load returns without throwing
// when the file does not exist.
int Image::GetHandle() {
    if (handle < 0 && !loading) Load();
    return handle;
}

void Image::Load() {
    // Whatever happens, the image can be loaded again afterwards.
    struct LoadingFlag {
        int& flag;
        explicit LoadingFlag(int& f) : flag(f) { flag = 1; }
        ~LoadingFlag() { flag = 0; }
        LoadingFlag(const LoadingFlag&) = delete;
        LoadingFlag& operator=(const LoadingFlag&) = delete;
    } busy(loading);

    // The cached pixel pointers lead into the bitmap that is about to be released.
    UnlockPixels();
    if (handle >= 0) {
        imagelib::release(handle);
        handle = -1;
    }
    if (!VPathString(fileName.gs()).exists()) return;

    std::unique_ptr<Progress> task;
    // Decided from the sizes known before decoding, whether from the header or a target;
    // rowCallback copes with a null task.
    if (targetHeight > kProgressRows || height > kProgressRows)
        task = std::make_unique<Progress>(ids::kReadFileTask, 1, height, 0);

    RowContext context;
    context.task = task.get();
    int result = -1;
    {
        RowCallbackScope callback(&context);
        // The decode size is set in the library rather than passed to decode, so it is set afresh
        // each time and put back to 0 by 0 afterwards, or it would carry over to the next decode.
        // Both sides must be non-zero to count.
        if (targetWidth != 0 && targetHeight != 0)
            imagelib::setDecodeSize(targetWidth, targetHeight);
        else
            imagelib::setDecodeSize(0, 0);
        result = imagelib::decode(fileName.str(), page);
        imagelib::setDecodeSize(0, 0);
    }
    // Stored before any check, so that Release in the branches below frees a bitmap that came back
    // in spite of a stop.
    handle = result;
    // The row callback is already removed, so nothing uses the task pointer still held in context.
    task.reset();
    MakePalette();

    // Looked at before the handle, because a decode stopped by the callback could otherwise be
    // reported as an invalid file.
    if (context.quit) {
        Release();
        throw UserTerminatedException();
    }
    if (context.failure) {
        Release();
        std::rethrow_exception(context.failure);
    }
    if (handle >= 0) {
        loaded = 1;
        // The decoded depth is the depth the pixel operations work in.
        int w = 0, h = 0, bits = 0;
        imagelib::bitmapBlock(handle, w, h, bits);
        bitsPerPixel = bits;
    } else {
        // Kept because Release resets handle to -1, and the library's code decides which exception
        // is thrown.
        int failed = handle;
        Release();
        if (failed == imagelib::kOutOfMemory) AfxThrowMemoryException();
        // Returning from this means that the file opens but does not decode, which is what
        // invalidFile then reports.
        ThrowIfUnopenable();
        AfxThrowFileException(CFileException::invalidFile, -1, fileName.gs());
    }
    // From here the image reports the target size. LockPixels and the row methods go by the
    // block's own size instead.
    if (targetWidth != 0 && targetHeight != 0) {
        width = targetWidth;
        height = targetHeight;
    }
}

// Ties the library's decoding ahead to the life of this object: keep it alive while the named
// files are being loaded.
ImageDecodeAhead::ImageDecodeAhead(const std::vector<std::string>& fileNames) {
    imagelib::decodeAhead(fileNames);
}

ImageDecodeAhead::~ImageDecodeAhead() {
    imagelib::endDecodeAhead();
}

// Takes over newHandle together with its size, depth and colours. The handle held before is not
// released here, because Reload passes in the very handle the image already holds; anyone swapping
// in a different one must release the old one first.
void Image::SetHandle(int newHandle) {
    UnlockPixels();
    handle = newHandle;
    if (handle < 0) {
        loaded = 0;
        return;
    }
    // The adopted pixels are what the image now is.
    int bits = 0;
    if (imagelib::bitmapBlock(handle, width, height, bits)) {
        bitsPerPixel = bits;
        headerRead = 1;
        loaded = 1;
    }
    MakePalette();
}

// Another page may differ in size and depth, so both pixels and header are given up and read again
// on demand.
void Image::SetPage(int newPage) {
    Release();
    headerRead = 0;
    page = newPage;
}

int Image::GetPageCount() {
    return imagelib::pageCount(fileName.str());
}

// Takes effect at the next Load or Reload; pixels already in memory stay as they are.
void Image::SetTargetSize(int w, int h) {
    targetWidth = w;
    targetHeight = h;
}

int Image::IsPhotoCD() {
    return imagelib::fileType(fileName.str()) == imagelib::kTypePhotoCD ? 1 : 0;
}

// Both sides must match a table entry exactly: 1536 by 1024 selects page 3, while 1536 by 1000
// leaves the page alone. A match goes through SetPage and so drops the decoded pixels.
void Image::SetPhotoCDResolution(int w, int h) {
    static const struct {
        int width, height, page;
    } sizes[] = {{192, 128, 2}, {384, 256, 1}, {768, 512, 0}, {1536, 1024, 3}, {3072, 2048, 4}};
    if (!IsPhotoCD()) return;
    for (const auto& s : sizes)
        if (s.width == w && s.height == h) {
            SetPage(s.page);
            return;
        }
}

void Image::SelectPhotoCDPage(int w, int h, double& quality) {
    if (w <= 0 || h <= 0 || !IsPhotoCD()) return;
    const int scaled = static_cast<int>(w * quality);
    for (int side : {128, 256, 512, 1024, 2048, 4096})
        if (scaled == side) {
            SetPhotoCDResolution(scaled, static_cast<int>(h * quality));
            quality = 1.0;
            return;
        }
    SetPhotoCDResolution(w, h);
}

// Size, depth and headerRead are kept, so the image can still report its size and the next
// GetHandle decodes again. Calling it twice does no harm, as handle is then -1.
void Image::Release() {
    UnlockPixels();
    if (handle >= 0) imagelib::release(handle);
    handle = -1;
    loaded = 0;
    palette.reset();
}

void Image::AddFilePatterns(VOrdCollect& patterns) {
    for (const char* p : kFilePatterns) patterns.add(new VString(p));
}

std::string Image::FilePatternText() {
    std::string text;
    for (const char* p : kFilePatterns) {
        // The first pass finds text empty, so the result begins "*.tga;*.tif" with no leading
        // separator.
        if (!text.empty()) text += ";";
        text += p;
    }
    return text;
}

// Gives this image its own bitmap built from the source's block, decoding the source first if
// needed, hence the const_cast. Any handle held here is overwritten, so callers must have none,
// and size, depth and palette are left for them to set.
void Image::CopyPixelsFrom(const Image& source) {
    int sourceHandle = const_cast<Image&>(source).GetHandle();
    int w = 0, h = 0, bits = 0;
    std::size_t size = 0;
    unsigned char* block = imagelib::bitmapBlock(sourceHandle, w, h, bits, &size);
    handle = block ? imagelib::fromPackedBitmap(block, size) : -1;
}

// --- chips

int Image::GetChipLevelCount() {
    // Each chip method sets up its own ChipCache for the current file name, so a changed name
    // needs no other update.
    ChipCache cache;
    cache.SetImageFile(fileName);
    return cache.GetLevelCount();
}

// The caller owns the returned image and has to allow for null, as Reload does.
Image* Image::GetChip(int level) {
    ChipCache cache;
    cache.SetImageFile(fileName);
    return cache.GetChip(level);
}

Image* Image::GetSmallestChip() {
    return GetChip(1);
}

void Image::GetChipSize(int level, int& w, int& h) {
    ChipCache cache;
    cache.SetImageFile(fileName);
    cache.GetLevelSize(level, w, h);
}

// Renews the pixels at the target size, copying a chip where a level fits and decoding the file
// otherwise.
void Image::Reload() {
    if (targetWidth == 0 || targetHeight == 0) {
        Load();
        return;
    }
    ChipCache cache;
    cache.SetImageFile(fileName);
    int count = cache.GetLevelCount();
    // Levels count from 1, and one matching side is enough: a target of 128 by 100 skips a level
    // of 64 by 48 and takes one of 128 by 96.
    for (int level = 1; level <= count; ++level) {
        int w = 0, h = 0;
        cache.GetLevelSize(level, w, h);
        // Fitting to the aspect changes only one of the two.
        if (w != targetWidth && h != targetHeight) continue;
        std::unique_ptr<Image> chip(cache.GetChip(level));
        // Without the chip the search ends, and the file itself is decoded below.
        if (!chip) break;
        Release();
        CopyPixelsFrom(*chip);
        // Hands the image its own handle so that size, depth, flags and palette are taken from the
        // copied block. The size is then the chip's, not the target's.
        SetHandle(handle);
        return;
    }
    Load();
}

// Derives grey and the palette from the bitmap's colour table. With no bitmap it changes nothing,
// which lets Load call it before looking at the result.
void Image::MakePalette() {
    imagelib::BitmapInfo256 info;
    if (handle < 0 || imagelib::bitmapInfo(handle, info) != 0) return;
    int bits = info.header.biBitCount;
    if (bits == 1 || bits == 4) {
        // No screen palette for these depths, but the table can prove grey.
        int entries = bits == 1 ? 2 : 16;
        grey = 1;
        for (int i = 0; i < entries; ++i) {
            const imagelib::RgbQuad& c = info.colors[i];
            if (c.red != c.green || c.red != c.blue) grey = 0;
        }
        return;
    }
    if (bits != 8 && bits != 24) return;
    palette = std::make_unique<LogicalPalette>();
    palette->entries.resize(256);
    if (bits == 8) {
        // Assumed grey until an entry with unequal parts disproves it.
        grey = 1;
        for (int i = 0; i < 256; ++i) {
            const imagelib::RgbQuad& c = info.colors[i];
            palette->entries[std::size_t(i)] = {c.red, c.green, c.blue, 0};
            if (c.red != c.green || c.red != c.blue) grey = 0;
        }
    } else {
        grey = 0;
        // A 24-bit image has no table of its own, so the index is split into 3 bits of red, 3 of
        // green and 2 of blue, each stretched to 0-255. Index 182 is 101 101 10 in binary: red and
        // green are 5 * 255 / 7 = 182, blue is 2 * 255 / 3 = 170.
        for (int i = 0; i < 256; ++i)
            palette->entries[std::size_t(i)] = {std::uint8_t((i >> 5) * 255 / 7),
                                                std::uint8_t(((i >> 2) & 7) * 255 / 7),
                                                std::uint8_t((i & 3) * 255 / 3), 0};
    }
}

// Sets only the handle; width, height, depth and loaded are the caller's to fill in.
void Image::MakeBlank(int blankWidth, int blankHeight, int eightBit) {
    Release();
    // Made in memory, every pixel and colour-table entry zero.
    handle = imagelib::createBlank(blankWidth, blankHeight, eightBit ? 8 : 24);
    if (handle < 0) AfxThrowMemoryException();
}

// --- pixels and saving

int Image::Save(int format, int option) {
    // Never decodes: without pixels in memory there is nothing to write, and the result is -1.
    if (handle < 0) return -1;
    imagelib::setSaveOption(option);
    int result = imagelib::save(handle, fileName.str(), format);
    // The option stays set in the library, so it is put back to keep it out of later saves.
    imagelib::setSaveOption(95);
    return result;
}

// Works on the pixels already in memory, so the image must be loaded first; Crop, by contrast,
// fetches them itself.
void Image::SetRect(int x, int y, int w, int h) {
    int imgHandle = handle;
    VANTREL_ASSERT(imgHandle >= 0);
    if (imagelib::setRect(handle, x, y, w, h) != 0) AfxThrowMemoryException();
}

void Image::Resize(int w, int h) {
    int imgHandle = handle;
    VANTREL_ASSERT(imgHandle >= 0);
    VANTREL_ASSERT(w > 0);
    VANTREL_ASSERT(h > 0);
    // Resampling may put the pixels in another block, which would leave the cached pointers
    // dangling.
    UnlockPixels();
    if (imagelib::resample(handle, w, h) != 0) AfxThrowMemoryException();
    width = w;
    height = h;
    // The size is the new one now, whatever the file's header says.
    headerRead = 1;
    int bw = 0, bh = 0, bits = 0;
    imagelib::bitmapBlock(handle, bw, bh, bits);
    // The library may return another depth than it was given, and then the palette and grey flag
    // no longer fit.
    if (bits != bitsPerPixel) {
        bitsPerPixel = bits;
        MakePalette();
    }
}

void Image::Crop(int left, int top, int w, int h) {
    int imgHandle = GetHandle();
    VANTREL_ASSERT(imgHandle >= 0);
    UnlockPixels();
    if (imagelib::crop(handle, left, top, w, h) != 0) AfxThrowMemoryException();
    int bits = 0;
    // The size is read back from the block rather than taken from w and h, so it matches what was
    // really cut.
    imagelib::bitmapBlock(handle, width, height, bits);
    headerRead = 1;
    if (bits != bitsPerPixel) {
        bitsPerPixel = bits;
        MakePalette();
    }
}

// Copies one row, counted from the top, into out, which needs a byte for each pixel of the block's
// width. At 24 bits, channel 0, 1 or 2 picks blue, green or red; at lower depths it picks nothing
// and out receives table indices.
int Image::GetRow(int row, int channel, unsigned char* out) {
    if (channel > 2) return 0;
    int h = GetHandle();
    int w = 0, hh = 0, bits = 0;
    unsigned char* block = imagelib::bitmapBlock(h, w, hh, bits);
    if (!block || row < 0 || row >= hh) return 0;
    // One byte per pixel cannot hold all three channels, so -1 works for SetRow only.
    if (bits == 24 && channel < 0) return 0;
    const unsigned char* src = rowAddress(block, w, hh, bits, row);
    if (bits == 24) {
        for (int x = 0; x < w; ++x) out[x] = src[3 * x + channel];
    } else {
        for (int x = 0; x < w; ++x) out[x] = (unsigned char)pixelOf(src, x, bits);
    }
    return 1;
}

// The counterpart of GetRow, changing the pixels in memory and not the file. At 24 bits, channel
// -1 expects 3 bytes per pixel in blue, green, red order; otherwise in holds one byte per pixel. A
// row or channel out of range is ignored.
void Image::SetRow(int row, int channel, const unsigned char* in) {
    if (channel < -1 || channel > 2) return;
    int h = GetHandle();
    int w = 0, hh = 0, bits = 0;
    unsigned char* block = imagelib::bitmapBlock(h, w, hh, bits);
    if (!block || row < 0 || row >= hh) return;
    unsigned char* dst = rowAddress(block, w, hh, bits, row);
    if (bits == 24) {
        if (channel == -1)
            std::memcpy(dst, in, 3 * std::size_t(w));
        else
            for (int x = 0; x < w; ++x) dst[3 * x + channel] = in[x];
    } else {
        for (int x = 0; x < w; ++x) setPixelOf(dst, x, bits, in[x]);
    }
}

// Caches address, size and stride so that sampling needs no library calls. Locks are not counted:
// a second call just returns 1, and a single UnlockPixels ends them all.
int Image::LockPixels() {
    if (pixelsLocked) return 1;
    try {
        int bits = GetBitsPerPixel();
        // Tested on the known depth first, which spares a decode that could not be locked, and
        // again on the block, whose depth may differ from the header's.
        if (bits != 8 && bits != 24) return 0;
        int h = GetHandle();
        int w = 0, hh = 0, blockBits = 0;
        unsigned char* block = imagelib::bitmapBlock(h, w, hh, blockBits);
        if (!block || (blockBits != 8 && blockBits != 24)) return 0;
        pixelBlock = block;
        lockedWidth = w;
        lockedHeight = hh;
        lockedBits = blockBits;
        // At 8 bits, 256 colour entries of 4 bytes lie between header and rows.
        pixels = block + 40 + (blockBits == 8 ? 1024 : 0);
        rowStride = int(((std::size_t(w) * blockBits + 31) / 32) * 4);
        rampTable = 0;
        if (blockBits == 8) {
            // Stricter than grey: entry i must be i in all three parts, so that an index is itself
            // the level. A reversed grey table passes for grey but not here.
            rampTable = 1;
            for (int i = 0; i < 256 && rampTable; ++i) {
                const unsigned char* e = block + 40 + 4 * std::size_t(i);
                rampTable = e[0] == i && e[1] == i && e[2] == i;
            }
        }
        // Set last, so that a lock that failed on the way never counts as held.
        pixelsLocked = 1;
        return 1;
    } catch (CException&) {
        UnlockPixels();
        return 0;
    }
}

// The locked size, depth and stride keep their old values and mean nothing until the next lock.
void Image::UnlockPixels() {
    pixelBlock = nullptr;
    pixels = nullptr;
    pixelsLocked = 0;
}

#if defined(__x86_64__)
namespace {

// The four bytes at a and at b as the levels of lanes 0-3 and 4-7.
[[gnu::target("avx2")]] inline __m256 Levels(const unsigned char* a, const unsigned char* b) {
    // A pixel is three bytes but four are read, so every fourth lane holds a byte of the next
    // pixel. memcpy allows any alignment.
    int u, v;
    std::memcpy(&u, a, 4);
    std::memcpy(&v, b, 4);
    const __m128i bytes = _mm_insert_epi32(_mm_cvtsi32_si128(u), v, 1);
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Lanes of v picked by lanes.
[[gnu::target("avx2")]] inline __m256 Spread(__m128 v, __m256i lanes) {
    // The cast leaves lanes 4-7 undefined, so lanes may name 0 to 3 only.
    return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(v), lanes);
}

// Points k and k + 1 of a block, in lanes 0-3 and 4-7: their offsets and
// fractions are lanes k and k + 1 of at, fx, fy and fxy. Each stores four
// bytes, the fourth belonging to the next point.
template <int k>
[[gnu::target("avx2")]] inline void BlendPair(const unsigned char* rows, int stride, __m128i at,
                                              __m128 fx, __m128 fy, __m128 fxy,
                                              unsigned char* out) {
    const unsigned char* topA = rows + _mm_extract_epi32(at, k);
    const unsigned char* topB = rows + _mm_extract_epi32(at, k + 1);
    const unsigned char* belowA = topA - stride;  // rows are stored bottom-up
    const unsigned char* belowB = topB - stride;
    const __m256 p00 = Levels(topA, topB), p10 = Levels(topA + 3, topB + 3);
    const __m256 p01 = Levels(belowA, belowB), p11 = Levels(belowA + 3, belowB + 3);
    // For k = 2 this is 2, 2, 2, 2, 3, 3, 3, 3: each point's fraction is applied to all of its
    // channels.
    const __m256i spread = _mm256_setr_epi32(k, k, k, k, k + 1, k + 1, k + 1, k + 1);
    const __m256 vx = Spread(fx, spread), vy = Spread(fy, spread), vxy = Spread(fxy, spread);
    // The operations of Image::Blend in its order.
    __m256 v = _mm256_add_ps(p00, _mm256_mul_ps(_mm256_sub_ps(p10, p00), vx));
    // With 10 at the point, 20 to its right, 30 below and 60 diagonally, both fractions 0.5, v
    // goes 15, 25, 30, the mean of the four. A different order of additions could round
    // differently from the single-point path.
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_sub_ps(p01, p00), vy));
    v = _mm256_add_ps(
        v, _mm256_mul_ps(vxy, _mm256_sub_ps(_mm256_sub_ps(_mm256_add_ps(p00, p11), p01), p10)));
    // Truncation, and saturation where Blend clamps.
    const __m256i whole = _mm256_cvttps_epi32(v);
    // Narrowing to signed 16 bits and then to unsigned 8 does the clamping: 300 ends as 255 and -3
    // as 0.
    const __m128i words =
        _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    const __m128i bytes = _mm_packus_epi16(words, _mm_setzero_si128());
    const int a = _mm_cvtsi128_si32(bytes), b = _mm_extract_epi32(bytes, 1);
    // The second store must come last, as it overwrites the stray fourth byte of the first.
    std::memcpy(out, &a, 4);
    std::memcpy(out + 3, &b, 4);
}

// The bilinear blend of a 24-bit image's pixels at four points a time, for
// the blocks of four whose points all lie inside with their right and lower
// neighbours; any other block goes to single, and so do the last four
// points, as each point's result is stored as four bytes. rows is the
// bottom row (they are stored bottom-up). The first point not done.
template <class Single>
[[gnu::target("avx2")]] int BlendBlocks24(const unsigned char* rows, int stride, int width,
                                          int height, const float* xs, const float* ys,
                                          const unsigned char* want, int count, unsigned char* out,
                                          const Single& single) {
    const __m128 zero = _mm_setzero_ps();
    // One column tighter than the bottom limit, because four bytes are read for the right
    // neighbour too. At width 10, x must be below 8: with x0 = 7 the read of pixel 8 takes in a
    // byte of pixel 9.
    const __m128 right = _mm_set1_ps(float(width - 2)), bottom = _mm_set1_ps(float(height - 1));
    const __m128i last = _mm_set1_epi32(height - 1), pitch = _mm_set1_epi32(stride);
    int i = 0;
    // Strictly less, so that a point always follows the block and the stray byte lands in its
    // slot, not past the end of out. With 8 points, 0 to 3 are blended here and 4 to 7 are left
    // over; with 9, only the last is.
    for (; i + 4 < count; i += 4) {
        const __m128 x = _mm_loadu_ps(xs + i), y = _mm_loadu_ps(ys + i);
        int flags;
        std::memcpy(&flags, want + i, 4);
        const __m128 inside =
            _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(x, zero), _mm_cmplt_ps(x, right)),
                       _mm_and_ps(_mm_cmpge_ps(y, zero), _mm_cmplt_ps(y, bottom)));
        // Set in the lanes whose flag is zero; the andnot below turns that round, so 15 means that
        // all four points are asked for and inside. NaN fails the comparisons and goes to single.
        const __m128i wanted =
            _mm_cmpeq_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(flags)), _mm_setzero_si128());
        if (_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(wanted), inside)) != 15) {
            for (int k = i; k < i + 4; ++k) single(k);
            continue;
        }
        const __m128i x0 = _mm_cvttps_epi32(x), y0 = _mm_cvttps_epi32(y);
        const __m128 fx = _mm_sub_ps(x, _mm_cvtepi32_ps(x0));
        const __m128 fy = _mm_sub_ps(y, _mm_cvtepi32_ps(y0));
        const __m128 fxy = _mm_mul_ps(fx, fy);
        // The offset is (height - 1 - y0) * stride + 3 * x0: for height 10, stride 32, y0 = 2 and
        // x0 = 4 it is 7 * 32 + 12 = 236.
        const __m128i at = _mm_add_epi32(_mm_mullo_epi32(_mm_sub_epi32(last, y0), pitch),
                                         _mm_add_epi32(x0, _mm_add_epi32(x0, x0)));
        // Points 0 and 1 go first, as their stray byte falls into point 2's slot and is
        // overwritten by the next call.
        BlendPair<0>(rows, stride, at, fx, fy, fxy, out + 3 * std::size_t(i));
        BlendPair<2>(rows, stride, at, fx, fy, fxy, out + 3 * std::size_t(i + 2));
    }
    return i;
}

}  // namespace
#endif

// Samples count points of the locked image into out, 1 byte each at 8 bits and 3 at 24. Points
// that are not wanted or lie outside are filled with miss. Without a lock it returns 0 and leaves
// out untouched.
int Image::GetPixelRow(const float* xs, const float* ys, const unsigned char* want, int count,
                       int interpolate, unsigned char miss, unsigned char* out) {
    if (!pixelsLocked) return 0;
    const int w = lockedWidth, h = lockedHeight;
    const std::size_t bytes = lockedBits == 8 ? 1 : 3;
    const float right = float(w), bottom = float(h);
    auto single = [&](int i) {
        unsigned char* o = out + bytes * std::size_t(i);
        const float x = xs[i], y = ys[i];
        // The comparisons also turn NaN away.
        if (!want[i] || !(x >= 0.0f && y >= 0.0f && x < right && y < bottom)) {
            std::memset(o, miss, bytes);
        } else if (interpolate) {
            GetPixelInterpolated(x, y, -1, o);
        } else {
            // floor, as neither is negative
            std::memcpy(o, LockedRow(int(y)) + bytes * std::size_t(int(x)), bytes);
        }
    };
    int i = 0;
#if defined(__x86_64__)
    // The AVX2 functions are compiled in whatever processor the program runs on, so it is asked,
    // once, before they are used. Without AVX2 the loop below does all the points.
    static const bool blocks = __builtin_cpu_supports("avx2");
    // The blocks address the pixels with 32-bit offsets.
    if (blocks && interpolate && bytes == 3 && std::size_t(rowStride) * std::size_t(h) <= INT_MAX)
        i = BlendBlocks24(pixels, rowStride, w, h, xs, ys, want, count, out, single);
#endif
    for (; i < count; ++i) single(i);
    return 1;
}

// Only between two 8-bit images, whose tables are both 256 entries of 4 bytes; otherwise nothing
// changes. Either image may be decoded here, hence the const_cast.
void Image::CopyColourTableFrom(const Image* src) {
    VANTREL_ASSERT(src);
    Image* source = const_cast<Image*>(src);
    if (GetBitsPerPixel() != 8 || source->GetBitsPerPixel() != 8) return;
    if (GetHandle() < 0 || source->GetHandle() < 0) return;
    unsigned char table[1024];
    if (imagelib::getColorTable(source->handle, table) == 0) imagelib::setColorTable(handle, table);
}

void Image::AdjustContrastBrightness(int brightness, int contrast) {
    if (handle < 0) return;
    // Larger values act as the limit: 200 becomes 127.
    brightness = std::clamp(brightness, -127, 127);
    contrast = std::clamp(contrast, -127, 127);
    imagelib::adjustContrastBrightness(handle, contrast, brightness);
    MakePalette();
}

// Writes the crop into the top left corner of a binary PPM of the given size and fills the rest
// with grey 127. A crop of 100 by 50 in a file of 128 by 64 gets 28 grey pixels on the right and
// 14 grey rows below.
void Image::WritePPM(const VPathString& filename, int cropX, int cropY, int cropWidth,
                     int cropHeight, int ppmWidth, int ppmHeight) {
    VANTREL_ASSERT(!filename.str().empty());
    VANTREL_ASSERT(cropX >= 0);
    VANTREL_ASSERT(cropY >= 0);
    VANTREL_ASSERT(cropWidth > 0);
    VANTREL_ASSERT(cropHeight > 0);
    VANTREL_ASSERT(ppmWidth > 0);
    VANTREL_ASSERT(ppmHeight > 0);
    VANTREL_ASSERT(cropWidth <= ppmWidth);
    VANTREL_ASSERT(cropHeight <= ppmHeight);
    int imgHandle = GetHandle();
    VANTREL_ASSERT(imgHandle >= 0);

    // Another depth is converted in a copy: the caller's image stays as it is.
    int w = 0, h = 0, bitspix = 0;
    std::size_t size = 0;
    unsigned char* block = imagelib::bitmapBlock(imgHandle, w, h, bitspix, &size);
    // Frees the converted copy on every way out, exceptions from the writing below included.
    struct Copy {
        int handle = -1;
        ~Copy() { imagelib::release(handle); }
    } copy;
    if (bitspix != 24) {
        copy.handle = imagelib::fromPackedBitmap(block, size);
        if (copy.handle < 0 || imagelib::convertTo24(copy.handle) != 0) AfxThrowMemoryException();
        // Until now block pointed into the source's bitmap, which has the wrong depth.
        block = imagelib::bitmapBlock(copy.handle, w, h, bitspix, &size);
    }
    VANTREL_ASSERT(bitspix == 24);
    VANTREL_ASSERT(cropX + cropWidth <= w);
    VANTREL_ASSERT(cropY + cropHeight <= h);
    imagelib::BitmapInfoHeader lpbi;
    std::memcpy(&lpbi, block, sizeof lpbi);
    VANTREL_ASSERT(lpbi.biWidth == w);
    VANTREL_ASSERT(lpbi.biHeight == h);
    VANTREL_ASSERT(lpbi.biBitCount == bitspix);
    VANTREL_ASSERT(lpbi.biPlanes == 1);
    VANTREL_ASSERT(lpbi.biCompression == imagelib::kUncompressed);
    VANTREL_ASSERT(lpbi.biClrUsed == 0);
    std::size_t stride = ((std::size_t(w) * 24 + 31) / 32) * 4;
    const unsigned char* rows = block + 40;

    Progress task(ids::kTexturesTask, 1, cropHeight);

    // Written next to the target and renamed over it at the end, so that a
    // failure leaves any previous file as it was.
    std::string target = filename.str();
    // In the same directory, so that rename stays within one file system and replaces the target
    // in one step.
    std::string temp = target + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        int err = errno;
        AfxThrowFileException(err == EACCES || err == EPERM || err == EROFS
                                  ? CFileException::accessDenied
                                  : CFileException::badPath,
                              err, target.c_str());
    }
    try {
        auto fail = [&] { AfxThrowFileException(CFileException::diskFull, errno, target.c_str()); };
        if (std::fprintf(f, "P6\n") < 0 || std::fprintf(f, "%d %d\n", ppmWidth, ppmHeight) < 0 ||
            std::fprintf(f, "%d\n", 255) < 0)
            fail();
        // Starts out grey; the crop overwrites only its own pixels, so the margin on the right
        // stays grey in every row.
        std::vector<unsigned char> line(3 * std::size_t(ppmWidth), 127);
        int written = 0;
        for (int r = 0; r < cropHeight; ++r) {
            // Flips the row number, as the rows are stored bottom-up: with h = 100 and cropY = 10,
            // the first row written is stored row 89.
            const unsigned char* src =
                rows + stride * std::size_t(h - (cropY + r) - 1) + 3 * std::size_t(cropX);
            for (int x = 0; x < cropWidth; ++x) {
                // The bitmap stores blue, green, red, while PPM wants red first.
                line[3 * std::size_t(x)] = src[3 * x + 2];
                line[3 * std::size_t(x) + 1] = src[3 * x + 1];
                line[3 * std::size_t(x) + 2] = src[3 * std::size_t(x)];
            }
            if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) fail();
            task.Step(++written);
        }
        // Clears the last crop row out of the line before the rows below are written.
        std::fill(line.begin(), line.end(), 127);
        for (int r = cropHeight; r < ppmHeight; ++r) {
            if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) fail();
            task.Step(++written);
        }
    } catch (...) {
        // Reached by write errors and by an exception from Step alike; the half-written file goes
        // and the target is untouched.
        std::fclose(f);
        std::remove(temp.c_str());
        throw;
    }
    // Buffered data may reach the disk only at fclose, so its result counts as a write, and a
    // failure there skips the rename.
    if (std::fclose(f) != 0 || std::rename(temp.c_str(), target.c_str()) != 0) {
        // Saved first, as remove may change errno.
        int err = errno;
        std::remove(temp.c_str());
        AfxThrowFileException(CFileException::diskFull, err, target.c_str());
    }
    VANTREL_ASSERT(filename.exists());
}

// An estimate from the header, without decoding: 3 bytes per pixel at 24 bits and 1 at other
// depths, with no padding or table. Computed in 64 bits and capped, so 30000 by 30000 at 24 bits,
// 2.7 billion bytes, gives INT_MAX.
int Image::GetMemorySize(int& bytes) {
    int w = 0, h = 0;
    GetSize(w, h);
    long long n = (long long)w * h * (GetBitsPerPixel() == 24 ? 3 : 1);
    bytes = int(std::min<long long>(n, INT_MAX));
    return 0;
}
