#include "platform/imagelib/imagelib.h"

#include <Magick++.h>
#include <malloc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/imagelib/ilbm.h"
#include "platform/imagelib/lib_image.h"
#include "platform/imagelib/magickpolicy.h"
#include "platform/win32/file_stamp.h"

using namespace imagelib::detail;
namespace mc = MagickCore;

namespace {

// --- library state

std::vector<std::unique_ptr<LibImage>>& images() {
    static std::vector<std::unique_ptr<LibImage>> table;
    return table;
}

struct Settings {
    void* rowContext = nullptr;
    imagelib::RowCallback rowCallback = nullptr;
    int decodeWidth = 0;
    int decodeHeight = 0;
    int saveOption = 95;
    std::string saveComment;
    long decodes = 0;
    std::map<std::string, long> decodesOfFile;
};
Settings& settings() {
    static Settings s;
    return s;
}

int adopt(std::unique_ptr<LibImage> image) {
    auto& table = images();
    image->rx = image->ry = 0;
    image->rw = image->width;
    image->rh = image->height;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (!table[i]) {
            table[i] = std::move(image);
            return int(i);
        }
    table.push_back(std::move(image));
    return int(table.size() - 1);
}

// Images larger than this many bytes are refused as out of memory before
// anything is allocated.
constexpr std::size_t kMaxBlock = std::size_t(1) << 36;
constexpr int kMaxSide = 1 << 20;

// A new image of the size and depth with an uninitialised block (zeroed
// when asked); null when it cannot be had.
std::unique_ptr<LibImage> makeImage(int width, int height, int bits, bool zero) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return nullptr;
    std::size_t stride = rowStride(width, bits);
    if (stride > kMaxBlock / std::size_t(height)) return nullptr;
    std::size_t size = pixelOffset(bits) + stride * std::size_t(height);
    if (size > kMaxBlock) return nullptr;
    auto image = std::make_unique<LibImage>();
    image->block.reset(zero ? new (std::nothrow) unsigned char[size]()
                            : new (std::nothrow) unsigned char[size]);
    if (!image->block) return nullptr;
    image->width = width;
    image->height = height;
    image->bits = bits;
    image->size = size;
    imagelib::BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bits);
    h.biSizeImage = uint32_t(std::min<std::size_t>(stride * std::size_t(height), 0xFFFFFFFFu));
    std::memcpy(image->block.get(), &h, sizeof h);
    if (!zero) std::memset(image->table(), 0, 4 * std::size_t(tableEntries(bits)));
    return image;
}

// --- ImageMagick set-up

// Our policy goes first on ImageMagick's configuration path, so that its
// resource limits hold (the system's would refuse large photographs) and
// only the coders of the formats we read and write can run. It is read once
// at start-up; the file is removed afterwards.
void initialize() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string folder;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-magick-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) {
        folder = buf.data();
        std::string file = folder + "/policy.xml";
        if (FILE* f = std::fopen(file.c_str(), "w")) {
            std::fputs(imagelib::detail::kMagickPolicy, f);
            std::fclose(f);
        }
        std::string path = folder;
        if (const char* old = std::getenv("MAGICK_CONFIGURE_PATH"); old && *old)
            path += std::string(":") + old;
        setenv("MAGICK_CONFIGURE_PATH", path.c_str(), 1);
    }
    Magick::InitializeMagick(nullptr);
    // Make ImageMagick read its policies now, while the file is there.
    mc::ExceptionInfo* ex = mc::AcquireExceptionInfo();
    std::size_t n = 0;
    char** names = mc::GetPolicyList("*", &n, ex);
    for (std::size_t i = 0; i < n; ++i) mc::RelinquishMagickMemory(names[i]);
    mc::RelinquishMagickMemory(names);
    mc::DestroyExceptionInfo(ex);
    if (!folder.empty()) {
        std::remove((folder + "/policy.xml").c_str());
        rmdir(folder.c_str());
    }
}

// Makes the pages of a large new block resident on a thread of its own, in
// the order in which they are about to be written (a decoder fills a bitmap
// from its top row, at the block's end; a read fills a buffer from its
// start), so that the writer does not stop at the first touch of every
// page. The kernel leaves the pages already there as they are: the two
// never write the same bytes. Only blocks of a mapping of their own (the
// size at which the allocator gives every block one) are touched, so that
// the decodes ahead, which keep the cores busy with smaller photographs, are
// not made to share them further; they are put in large pages where the
// system offers them for the asking: fewer pages to touch, and fewer to let
// go when the block is freed.
class PageToucher {
  public:
    PageToucher(unsigned char* begin, std::size_t size, bool fromTheEnd) {
#if defined(MADV_POPULATE_WRITE)
        if (size < kMinSize) return;
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        if (page == 0 || kChunk % page != 0) return;
        const std::uintptr_t first = (std::uintptr_t(begin) + page - 1) / page * page;
        const std::uintptr_t end = (std::uintptr_t(begin) + size) / page * page;
        if (end <= first) return;
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
        try {
            thread_ =
                std::thread([this, first, end, fromTheEnd] { touch(first, end, fromTheEnd); });
        } catch (const std::exception&) {
            // The writer touches the pages itself.
        }
#else
        (void)begin;
        (void)size;
        (void)fromTheEnd;
#endif
    }
    ~PageToucher() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    PageToucher(const PageToucher&) = delete;
    PageToucher& operator=(const PageToucher&) = delete;

  private:
    static constexpr std::size_t kMinSize = std::size_t(32) << 20;
    static constexpr std::uintptr_t kChunk = std::uintptr_t(1) << 20;

    void touch(std::uintptr_t first, std::uintptr_t end, bool fromTheEnd) {
#if defined(MADV_POPULATE_WRITE)
        for (std::uintptr_t done = 0; done < end - first && !stop_;) {
            const std::uintptr_t n = std::min(kChunk, end - first - done);
            const std::uintptr_t at = fromTheEnd ? end - done - n : first + done;
            // A kernel without it refuses; the writer then touches the rest.
            if (madvise(reinterpret_cast<void*>(at), n, MADV_POPULATE_WRITE) != 0) return;
            done += n;
        }
#else
        (void)first;
        (void)end;
        (void)fromTheEnd;
#endif
    }

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A file's bytes, read into a block that is not cleared first.
class Bytes {
  public:
    // False when the memory cannot be had.
    bool allocate(std::size_t size) {
        data_.reset(new (std::nothrow) unsigned char[size]);
        size_ = data_ ? size : 0;
        return data_ != nullptr;
    }
    unsigned char* data() { return data_.get(); }
    const unsigned char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }

  private:
    std::unique_ptr<unsigned char[]> data_;
    std::size_t size_ = 0;
};

// ImageMagick's objects, freed on every way out.
struct Info {
    mc::ImageInfo* info = mc::CloneImageInfo(nullptr);
    mc::ExceptionInfo* ex = mc::AcquireExceptionInfo();
    // The file's bytes when ImageMagick reads them from memory.
    std::shared_ptr<const Bytes> bytes;
    ~Info() {
        mc::DestroyImageInfo(info);
        mc::DestroyExceptionInfo(ex);
    }
    Info() = default;
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;
};
struct ImageList {
    mc::Image* image = nullptr;
    ~ImageList() {
        if (image) mc::DestroyImageList(image);
    }
};

// Paths go to ImageMagick absolute, so that no part of them reads as a
// format prefix ("name:"); false when the path does not fit.
bool setFileName(mc::ImageInfo* info, const std::string& path) {
    std::string full = path;
    if (!full.empty() && full[0] != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return false;
        full = std::string(cwd) + "/" + full;
    }
    if (full.size() + 1 > sizeof info->filename) return false;
    std::strcpy(info->filename, full.c_str());
    return true;
}

// What one reading of a file tells: whether it is a PhotoCD file, and a
// JPEG's whole bytes, from which its header and pixels are read. Opening a
// photograph asks for its type, its header and its pixels one after another:
// the answers are kept while the file's stamp stays the same, so that the
// file is opened once; the bytes only for the few files read last.
struct FileFacts {
    bool photoCD = false;
    std::shared_ptr<const Bytes> jpeg;
};

constexpr off_t kMaxKeptJpeg = off_t(1) << 28;
constexpr std::size_t kKeptJpegs = 2;

FileFacts readFacts(const std::string& path, bool withBytes) {
    FileFacts f;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return f;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    char magic[7] = {};
    f.photoCD = pread(fd, magic, 7, 2048) == 7 && std::memcmp(magic, "PCD_IPI", 7) == 0;
    struct stat st {};
    unsigned char soi[3] = {};
    if (!withBytes || f.photoCD || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxKeptJpeg || pread(fd, soi, 3, 0) != 3 || soi[0] != 0xFF ||
        soi[1] != 0xD8 || soi[2] != 0xFF)
        return f;
    auto bytes = std::make_shared<Bytes>();
    if (!bytes->allocate(std::size_t(st.st_size))) return f;
    PageToucher toucher(bytes->data(), bytes->size(), false);
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t n = pread(fd, bytes->data() + done, bytes->size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return f;  // read as a file by ImageMagick
        done += std::size_t(n);
    }
    f.jpeg = std::move(bytes);
    return f;
}

std::mutex factsMutex;

// The facts one decode of a file works from, so that its header and its
// pixels come from one reading even when the file changed too recently for
// the facts to be kept.
struct HeldFacts {
    const std::string& path;
    std::optional<FileFacts> facts;
};
thread_local HeldFacts* heldFacts = nullptr;

struct HoldFacts {
    HeldFacts held;
    HeldFacts* outer = heldFacts;
    explicit HoldFacts(const std::string& path) : held{path, std::nullopt} { heldFacts = &held; }
    ~HoldFacts() { heldFacts = outer; }
    HoldFacts(const HoldFacts&) = delete;
    HoldFacts& operator=(const HoldFacts&) = delete;
};

FileFacts facts(const std::string& path) {
    struct Kept {
        win32::FileStamp stamp;
        FileFacts facts;
        long used = 0;
    };
    static std::map<std::string, Kept> kept;
    static long clock = 0;
    HeldFacts* held = heldFacts && heldFacts->path == path ? heldFacts : nullptr;
    if (held && held->facts) return *held->facts;
    const std::optional<win32::FileStamp> stamp = win32::FileStamp::of(path);
    if (!stamp) return {};
    {
        std::lock_guard<std::mutex> lock(factsMutex);
        auto it = kept.find(path);
        if (it != kept.end() && it->second.stamp == *stamp) {
            it->second.used = ++clock;
            if (held) held->facts = it->second.facts;
            return it->second.facts;
        }
    }
    // The bytes of a file that changed too recently to be kept serve only
    // the decode that holds them: a header read alone reads the header.
    const bool recent = stamp->isRecent();
    FileFacts f = readFacts(path, held || !recent);
    if (held) held->facts = f;
    if (recent) return f;
    std::lock_guard<std::mutex> lock(factsMutex);
    if (kept.size() >= 4096) kept.clear();
    Kept& k = kept[path];
    k.stamp = *stamp;
    k.facts = f;
    k.used = ++clock;
    // The bytes of all but the files read last are let go.
    std::vector<std::pair<long, Kept*>> holding;
    for (auto& [name, entry] : kept)
        if (entry.facts.jpeg) holding.emplace_back(entry.used, &entry);
    if (holding.size() > kKeptJpegs) {
        std::sort(holding.begin(), holding.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = kKeptJpegs; i < holding.size(); ++i)
            holding[i].second->facts.jpeg.reset();
    }
    return f;
}

bool isPhotoCD(const std::string& path) {
    return facts(path).photoCD;
}

// Points ImageMagick at the file: at its bytes in memory when they were
// read already, else at its absolute path. False when the path does not
// fit.
bool setSource(Info& in, const std::string& path) {
    if (!setFileName(in.info, path)) return false;
    if ((in.bytes = facts(path).jpeg))
        mc::SetImageInfoBlob(in.info, in.bytes->data(), in.bytes->size());
    return true;
}

// ImageMagick's scene of a page: PhotoCD files number their resolutions
// from the smallest (1 = Base/16); our pages start at Base.
std::size_t sceneOf(const std::string& path, int page) {
    if (page < 0) page = 0;
    if (isPhotoCD(path)) {
        static const int scenes[] = {3, 2, 1, 4, 5};
        return std::size_t(page < 5 ? scenes[page] : 3);
    }
    return std::size_t(page);
}

bool isGreyColorspace(mc::ColorspaceType c) {
    return c == mc::GRAYColorspace || c == mc::Rec601LumaColorspace ||
           c == mc::Rec709LumaColorspace;
}

// The depth we hold an image in: its colour map decides for mapped images
// (1, 4 or 8 bits), grey images get 8 bits and a grey table, the rest 24.
// A pinged image has the size of its colour map but not always the map.
int bitsOf(const mc::Image* im, bool pinged = false) {
    if (im->storage_class == mc::PseudoClass && im->colors > 0 && im->colors <= 256 &&
        (im->colormap || pinged))
        return im->colors <= 2 ? 1 : im->colors <= 16 ? 4 : 8;
    if (isGreyColorspace(im->colorspace)) return 8;
    return 24;
}

// Reads the page (pinged: the header only). Null when unreadable, with the
// severity left in the exception.
mc::Image* readPage(Info& in, const std::string& path, int page, bool ping) {
    if (!setSource(in, path)) return nullptr;
    std::size_t scene = sceneOf(path, page);
    // A ping of one scene loses what some coders tell of their colour maps:
    // pings go through every page and keep the one asked for. PhotoCD
    // scenes are resolutions, asked for by number.
    if (!ping || isPhotoCD(path)) {
        in.info->scene = scene;
        in.info->number_scenes = 1;
    }
    in.info->ping = ping ? mc::MagickTrue : mc::MagickFalse;
    mc::Image* im = ping ? mc::PingImage(in.info, in.ex) : mc::ReadImage(in.info, in.ex);
    if (im && in.ex->severity >= mc::ErrorException) {
        mc::DestroyImageList(im);
        im = nullptr;
    }
    if (!im || !mc::GetNextImageInList(im)) return im;
    // Some coders hand back the pages they skipped as empty images: keep the
    // page asked for.
    mc::Image* chosen = nullptr;
    if (in.info->number_scenes == 0) {
        chosen = mc::GetImageFromList(im, ::ssize_t(scene));
    } else {
        for (mc::Image* p = im; p; p = mc::GetNextImageInList(p)) {
            if (p->columns == 0 || p->rows == 0) continue;
            if (!chosen || p->scene == scene) chosen = p;
            if (p->scene == scene) break;
        }
    }
    mc::Image* result = chosen ? mc::CloneImage(chosen, 0, 0, mc::MagickTrue, in.ex) : nullptr;
    mc::DestroyImageList(im);
    return result;
}

unsigned char toByte(mc::Quantum q) {
    return mc::ScaleQuantumToChar(q);
}
static_assert(MAGICKCORE_QUANTUM_DEPTH == 16, "Debian's ImageMagick has 16-bit quanta");
mc::Quantum fromByte(unsigned char v) {
    return mc::Quantum(v * 257);
}

// Packs one row of colour-map indices.
void packRow(unsigned char* dst, const mc::IndexPacket* idx, int width, int bits) {
    if (bits == 8) {
        for (int x = 0; x < width; ++x) dst[x] = (unsigned char)idx[x];
        return;
    }
    int perByte = 8 / bits;
    int mask = (1 << bits) - 1;
    std::memset(dst, 0, rowStride(width, bits));
    for (int x = 0; x < width; ++x) {
        int shift = 8 - bits * (x % perByte + 1);
        dst[x / perByte] |= (unsigned char)((int(idx[x]) & mask) << shift);
    }
}

// Copies the pixels into the rows of the bitmap, bottom-up, padding zeroed.
// Large images are shared out among a few threads (each reads through its
// own cache view, which ImageMagick allows); the caller sees one call.
bool exportRows(const mc::Image* im, LibImage& out, const char* map, int bytesPerPixel) {
    int w = out.width, h = out.height;
    std::size_t used = std::size_t(bytesPerPixel) * std::size_t(w);
    std::size_t pad = out.stride() - used;
    auto work = [&](int first, int last, int* ok) {
        mc::ExceptionInfo* ex = mc::AcquireExceptionInfo();
        for (int y = first; y < last && *ok; ++y) {
            unsigned char* dst = out.row(y);
            if (!mc::ExportImagePixels(im, 0, y, std::size_t(w), 1, map, mc::CharPixel, dst, ex))
                *ok = 0;
            std::memset(dst + used, 0, pad);
        }
        mc::DestroyExceptionInfo(ex);
    };
    int threads = 1;
    if (std::size_t(w) * std::size_t(h) >= (std::size_t(1) << 20))
        threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    std::vector<int> ok(std::size_t(threads), 1);
    std::vector<std::thread> pool;
    int chunk = (h + threads - 1) / threads;
    for (int t = 1; t < threads; ++t) {
        int first = t * chunk, last = std::min(h, first + chunk);
        if (first >= last) break;
        try {
            pool.emplace_back(work, first, last, &ok[std::size_t(t)]);
        } catch (const std::system_error&) {
            work(first, last, &ok[std::size_t(t)]);
        }
    }
    work(0, std::min(h, chunk), &ok[0]);
    for (std::thread& t : pool) t.join();
    for (int k : ok)
        if (!k) return false;
    return true;
}

// Copies a decoded image into a new library image; null when memory runs
// out.
std::unique_ptr<LibImage> fromMagick(mc::Image* im, mc::ExceptionInfo* ex) {
    int bits = bitsOf(im, false);
    if (bits == 24 && im->colorspace != mc::sRGBColorspace && im->colorspace != mc::RGBColorspace)
        mc::TransformImageColorspace(im, mc::sRGBColorspace);
    int w = int(im->columns), h = int(im->rows);
    auto out = makeImage(w, h, bits, false);
    if (!out) return nullptr;
    unsigned char* table = out->table();
    std::size_t stride = out->stride();
    if (bits == 24) {
        return exportRows(im, *out, "BGR", 3) ? std::move(out) : nullptr;
    }
    if (im->storage_class == mc::PseudoClass && im->colormap) {
        for (std::size_t i = 0; i < im->colors && i < std::size_t(tableEntries(bits)); ++i) {
            table[4 * i] = toByte(im->colormap[i].blue);
            table[4 * i + 1] = toByte(im->colormap[i].green);
            table[4 * i + 2] = toByte(im->colormap[i].red);
        }
        for (int y = 0; y < h; ++y) {
            const mc::PixelPacket* p = mc::GetVirtualPixels(im, 0, y, std::size_t(w), 1, ex);
            const mc::IndexPacket* idx = mc::GetVirtualIndexQueue(im);
            if (!p || !idx) return nullptr;
            unsigned char* dst = out->row(y);
            std::memset(dst, 0, stride);
            packRow(dst, idx, w, bits);
        }
        return out;
    }
    // Grey: the table is the grey ramp, the pixels the levels.
    for (int i = 0; i < 256; ++i)
        table[4 * std::size_t(i)] = table[4 * std::size_t(i) + 1] = table[4 * std::size_t(i) + 2] =
            (unsigned char)i;
    return exportRows(im, *out, "R", 1) ? std::move(out) : nullptr;
}

struct DecodeState {
    mc::MagickSizeType rows = 0;  // rows reported to the callback
    bool aborted = false;
};

// Report rows to the caller's callback up to `upTo`; false once it aborts.
bool reportRows(DecodeState& s, mc::MagickSizeType upTo) {
    Settings& set = settings();
    while (s.rows < upTo) {
        ++s.rows;
        if (set.rowCallback && set.rowCallback(set.rowContext) == -1) {
            s.aborted = true;
            return false;
        }
    }
    return true;
}

mc::MagickBooleanType monitor(const char* tag, const mc::MagickOffsetType offset,
                              const mc::MagickSizeType span, void* client) {
    auto* s = static_cast<DecodeState*>(client);
    if (s->aborted) return mc::MagickFalse;
    // Coders report their rows under this tag, once per row.
    if (std::strcmp(tag, "Load/Image") != 0 || offset < 0) return mc::MagickTrue;
    mc::MagickSizeType upTo = std::min<mc::MagickSizeType>(mc::MagickSizeType(offset) + 1, span);
    return reportRows(*s, upTo) ? mc::MagickTrue : mc::MagickFalse;
}

}  // namespace

std::unique_ptr<imagelib::detail::LibImage> imagelib::detail::readPackedBitmap(
    const std::string& path, imagelib::BitmapInfoHeader* header) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < 40 || std::size_t(st.st_size) > kMaxBlock)
        return nullptr;
    imagelib::BitmapInfoHeader h;
    if (pread(fd, &h, sizeof h, 0) != ssize_t(sizeof h)) return nullptr;
    int bits = h.biBitCount;
    // In 64 bits: the height of INT_MIN has no negation in an int.
    const std::int64_t height64 = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    if (height64 > kMaxSide) return nullptr;
    int height = int(height64);
    int fullTable = tableEntries(bits);
    if (h.biSize != 40 || h.biPlanes != 1 || h.biCompression != imagelib::kUncompressed ||
        h.biWidth <= 0 || h.biWidth > kMaxSide || height <= 0 || height > kMaxSide ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24) || h.biClrUsed > uint32_t(fullTable))
        return nullptr;
    std::size_t entries = bits == 24 ? 0 : h.biClrUsed ? h.biClrUsed : std::size_t(fullTable);
    std::size_t stride = rowStride(h.biWidth, bits);
    std::size_t offset = 40 + 4 * entries;
    if (std::size_t(st.st_size) < offset + stride * std::size_t(height)) return nullptr;
    if (header) {
        *header = h;
        header->biHeight = height;
        return std::make_unique<LibImage>();
    }
    auto out = makeImage(h.biWidth, height, bits, true);
    if (!out) return nullptr;
    std::vector<unsigned char> bytes(offset + stride * std::size_t(height));
    if (pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) return nullptr;
    std::memcpy(out->table(), bytes.data() + 40, 4 * entries);
    for (int y = 0; y < height; ++y) {
        // Stored bottom-up unless the height is negative.
        int stored = h.biHeight < 0 ? y : height - 1 - y;
        std::memcpy(out->row(y), bytes.data() + offset + stride * std::size_t(stored), stride);
    }
    return out;
}

namespace {

std::unique_ptr<LibImage> makeZeroed(int width, int height, int bits) {
    return makeImage(width, height, bits, true);
}

// The formats read here rather than by ImageMagick: bare packed bitmaps and
// interleaved bitmaps.
std::unique_ptr<LibImage> readOwnFormat(const std::string& path,
                                        imagelib::BitmapInfoHeader* header) {
    if (auto dib = readPackedBitmap(path, header)) return dib;
    return readIlbm(path, header, makeZeroed);
}

int typeOfMagick(const char* m);

// What a ping of a page tells, kept per file and page while the file's
// stamp stays the same: opening a photograph asks for its header, its type
// and its chips' sizes many times over, and each ping costs a read of the
// file by ImageMagick.
struct Pinged {
    bool found = false;  // ImageMagick read the page
    imagelib::BitmapInfoHeader header;
    int type = -1;
    std::string comment;
};

const Pinged& pinged(const std::string& path, int page) {
    struct Kept {
        win32::FileStamp stamp;
        Pinged pinged;
    };
    static std::map<std::pair<std::string, int>, Kept> kept;
    static Pinged fresh;
    const std::optional<win32::FileStamp> stamp = win32::FileStamp::of(path);
    const bool keep = stamp && !stamp->isRecent();
    const auto key = std::make_pair(path, page);
    if (keep) {
        auto it = kept.find(key);
        if (it != kept.end() && it->second.stamp == *stamp) return it->second.pinged;
    }
    Pinged p;
    Info in;
    ImageList list;
    list.image = readPage(in, path, page, true);
    if (list.image) {
        p.found = true;
        p.header.biWidth = int32_t(std::min<std::size_t>(list.image->columns, kMaxSide));
        p.header.biHeight = int32_t(std::min<std::size_t>(list.image->rows, kMaxSide));
        p.header.biBitCount = uint16_t(bitsOf(list.image, true));
        p.type = typeOfMagick(list.image->magick);
        if (const char* text = mc::GetImageProperty(list.image, "comment")) p.comment = text;
    }
    if (!keep) {
        kept.erase(key);
        fresh = std::move(p);
        return fresh;
    }
    if (kept.size() >= 4096) kept.clear();
    Kept& k = kept[key];
    k.stamp = *stamp;
    k.pinged = std::move(p);
    return k.pinged;
}

// One row of ImageMagick's pixels as 8-bit blue, green, red: the bytes
// ScaleQuantumToChar gives, four pixels at a time where the processor has
// the vector instructions for it.
void packetsToBgr(unsigned char* dst, const mc::PixelPacket* p, std::size_t w) {
    std::size_t x = 0;
#if defined(__SSE2__) && defined(__x86_64__) && defined(MAGICK_PIXEL_BGRA) && \
    !defined(MAGICKCORE_HDRI_SUPPORT)
    static_assert(sizeof(mc::PixelPacket) == 8);
    // (q + 128 - ((q + 128) >> 8)) >> 8 in 16 bits: the rounded average of
    // q and 127 is (q + 128) >> 1 without overflow, and q - s + 128 stays
    // below 65536.
    const __m128i bias = _mm_set1_epi16(127);
    const __m128i half = _mm_set1_epi16(128);
    const auto scale = [&](__m128i q) {
        const __m128i s = _mm_srli_epi16(_mm_avg_epu16(q, bias), 7);
        return _mm_srli_epi16(_mm_add_epi16(_mm_sub_epi16(q, s), half), 8);
    };
    // Each pair of pixels is written as 8 bytes of which the last 2 belong
    // to the next pixel: the loop stops where that would pass the row's end.
    for (; x + 5 <= w; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + 2));
        const __m128i bgra = _mm_packus_epi16(scale(a), scale(b));
        std::uint64_t lo = std::uint64_t(_mm_cvtsi128_si64(bgra));
        std::uint64_t hi = std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bgra, bgra)));
        lo = (lo & 0xFFFFFFu) | ((lo >> 8) & 0xFFFFFF000000u);
        hi = (hi & 0xFFFFFFu) | ((hi >> 8) & 0xFFFFFF000000u);
        std::memcpy(dst + 3 * x, &lo, 8);
        std::memcpy(dst + 3 * x + 6, &hi, 8);
    }
#endif
    for (; x < w; ++x) {
        dst[3 * x] = toByte(GetPixelBlue(p + x));
        dst[3 * x + 1] = toByte(GetPixelGreen(p + x));
        dst[3 * x + 2] = toByte(GetPixelRed(p + x));
    }
}

// A JPEG photograph read row by row straight into the bitmap: ImageMagick
// hands each row over as the decoder makes it, so that the whole picture is
// never held in its 16-bit pixel cache as well. The bytes are those the
// export of a whole read gives. Null when the file is not one for this way
// (not plain colour, rows missing, an error): it is then read whole.
struct RowStream {
    std::unique_ptr<LibImage> out;
    // Stopped before the bitmap is handed on or let go.
    std::unique_ptr<PageToucher> toucher;
    int rows = 0;
    bool refused = false;
};
thread_local RowStream* rowStream = nullptr;

std::size_t takeRow(const mc::Image* im, const void* pixels, const std::size_t columns) {
    RowStream& s = *rowStream;
    if (s.refused) return 0;
    if (!s.out) {
        if (bitsOf(im, false) != 24 ||
            (im->colorspace != mc::sRGBColorspace && im->colorspace != mc::RGBColorspace)) {
            s.refused = true;
            return 0;
        }
        s.out = makeImage(int(im->columns), int(im->rows), 24, false);
        if (!s.out) {
            s.refused = true;
            return 0;
        }
        // Nothing may be thrown back through ImageMagick.
        s.toucher.reset(new (std::nothrow) PageToucher(s.out->block.get(), s.out->size, true));
    }
    if (s.rows >= s.out->height || columns != std::size_t(s.out->width)) {
        s.refused = true;
        return 0;
    }
    unsigned char* dst = s.out->row(s.rows++);
    packetsToBgr(dst, static_cast<const mc::PixelPacket*>(pixels), columns);
    std::memset(dst + 3 * columns, 0, s.out->stride() - 3 * columns);
    return columns;
}

std::unique_ptr<LibImage> streamJpeg(const std::string& path, DecodeState& state,
                                     bool withMonitor) {
    Info in;
    if (!setSource(in, path)) return nullptr;
    in.info->scene = 0;
    in.info->number_scenes = 1;
    if (withMonitor) mc::SetImageInfoProgressMonitor(in.info, monitor, &state);
    RowStream s;
    RowStream* outer = rowStream;
    rowStream = &s;
    mc::Image* im = mc::ReadStream(in.info, takeRow, in.ex);
    rowStream = outer;
    s.toucher.reset();
    const bool whole = im && !s.refused && s.out && s.rows == s.out->height &&
                       in.ex->severity < mc::ErrorException;
    if (im) mc::DestroyImageList(im);
    return whole ? std::move(s.out) : nullptr;
}

// JPEG photographs decoded ahead on a few threads, in the order they will
// be asked for, while the windows of the ones before them are made. Each
// thread reads its own file into a bitmap of its own through ImageMagick;
// the handles are made only when a decode on the caller's thread takes a
// bitmap, so the table of images is never touched here. At most a few
// bitmaps wait to be taken; one asked for before it was started is decoded
// by the asker itself.
class DecodeAhead {
  public:
    DecodeAhead() = default;
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;
    ~DecodeAhead() { stop(); }

    void start(const std::vector<std::string>& paths) {
        stop();
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
        next_ = 0;
        paths_ = paths;
        slots_.clear();
        waiting_ = 0;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const int threads = int(std::clamp(cores - 1, 1u, 6u));
        limit_ = 2 * threads;
        for (int t = 0; t < threads && t < int(paths.size()); ++t) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.clear();
        paths_.clear();
        waiting_ = 0;
    }

    // The bitmap decoded for the file, waiting for it while its decode
    // runs; null when it was not decoded ahead (or could not be). The
    // bitmaps of the files before it in the order, never taken, are let go.
    std::unique_ptr<LibImage> take(const std::string& path) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto it = std::find(paths_.begin(), paths_.end(), path);
        if (it == paths_.end()) return nullptr;
        const std::size_t index = std::size_t(it - paths_.begin());
        for (auto s = slots_.begin(); s != slots_.end() && s->first < index;) {
            if (!s->second.done) {
                ++s;
                continue;
            }
            if (s->second.image) --waiting_;
            s = slots_.erase(s);
        }
        if (index >= next_) {
            // Not started: the asker decodes it, and no thread starts it.
            paths_[index].clear();
            wake_.notify_all();
            return nullptr;
        }
        auto slot = slots_.find(index);
        if (slot == slots_.end()) return nullptr;
        done_.wait(lock, [&] { return slot->second.done; });
        std::unique_ptr<LibImage> image = std::move(slot->second.image);
        if (image) --waiting_;
        slots_.erase(slot);
        paths_[index].clear();
        wake_.notify_all();
        return image;
    }

  private:
    struct Slot {
        bool done = false;
        std::unique_ptr<LibImage> image;
    };

    void work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock,
                       [&] { return stopping_ || (next_ < paths_.size() && waiting_ < limit_); });
            if (stopping_) return;
            const std::size_t index = next_++;
            const std::string path = paths_[index];
            if (path.empty()) continue;
            slots_[index];
            lock.unlock();
            std::unique_ptr<LibImage> image;
            HoldFacts hold(path);
            if (facts(path).jpeg) {
                DecodeState state;
                try {
                    image = streamJpeg(path, state, false);
                } catch (const std::bad_alloc&) {
                    image.reset();
                }
            }
            lock.lock();
            auto slot = slots_.find(index);
            if (slot == slots_.end()) continue;
            slot->second.done = true;
            if (image) {
                slot->second.image = std::move(image);
                ++waiting_;
            }
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::string> paths_;
    std::map<std::size_t, Slot> slots_;
    std::vector<std::thread> workers_;
    std::size_t next_ = 0;
    int waiting_ = 0;
    int limit_ = 0;
    bool stopping_ = true;
};

// While photographs decode ahead, the freed working memory of the decoders
// and of the windows made meanwhile stays with the allocator, which keeps
// each thread's arena and the holes between live blocks resident: it goes
// back to the system as each photograph is taken, so that opening many holds
// little more than their pixels.
void giveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

DecodeAhead& decodeAhead() {
    static DecodeAhead ahead;
    return ahead;
}

int decodeFile(const std::string& path, int page, bool withSettings) {
    initialize();
    HoldFacts hold(path);
    Settings& set = settings();
    ++set.decodes;
    ++set.decodesOfFile[path];
    Info in;
    DecodeState state;
    int tw = withSettings ? set.decodeWidth : 0;
    int th = withSettings ? set.decodeHeight : 0;
    bool reduced = tw > 0 && th > 0;
    if (reduced) {
        char size[64];
        std::snprintf(size, sizeof size, "%dx%d", tw, th);
        mc::SetImageOption(in.info, "jpeg:size", size);
    }
    if (withSettings && set.rowCallback) mc::SetImageInfoProgressMonitor(in.info, monitor, &state);
    if (!reduced && page == 0 && pinged(path, 0).type == imagelib::kTypeJpeg) {
        std::unique_ptr<LibImage> out = decodeAhead().take(path);
        if (out) giveBackFreedMemory();
        if (!out) out = streamJpeg(path, state, withSettings && set.rowCallback);
        if (state.aborted) return imagelib::kAborted;
        if (out) {
            if (withSettings && set.rowCallback && !reportRows(state, out->height))
                return imagelib::kAborted;
            return adopt(std::move(out));
        }
        // Read whole; the rows already reported are not reported again.
    }
    ImageList list;
    list.image = readPage(in, path, page, false);
    if (state.aborted) return imagelib::kAborted;
    if (!list.image && page == 0 && in.ex->severity != mc::ResourceLimitError) {
        if (auto dib = readOwnFormat(path, nullptr)) {
            if (withSettings && set.rowCallback && !reportRows(state, dib->height))
                return imagelib::kAborted;
            int handle = adopt(std::move(dib));
            if (reduced && imagelib::resample(handle, tw, th) != 0) {
                imagelib::release(handle);
                return imagelib::kOutOfMemory;
            }
            return handle;
        }
    }
    if (!list.image)
        return in.ex->severity == mc::ResourceLimitError ? imagelib::kOutOfMemory
                                                         : imagelib::kInvalidFile;
    mc::Image* im = list.image;
    if (withSettings && set.rowCallback && !reportRows(state, im->rows)) return imagelib::kAborted;
    if (reduced && (int(im->columns) != tw || int(im->rows) != th)) {
        mc::Image* small =
            mc::ResizeImage(im, std::size_t(tw), std::size_t(th), mc::TriangleFilter, 1.0, in.ex);
        if (!small) return imagelib::kOutOfMemory;
        mc::DestroyImageList(list.image);
        list.image = im = small;
    }
    auto out = fromMagick(im, in.ex);
    if (!out) return imagelib::kOutOfMemory;
    return adopt(std::move(out));
}

int typeOfMagick(const char* m) {
    std::string s = m;
    if (s == "TIFF" || s == "TIFF64" || s == "PTIF") return imagelib::kTypeTiff;
    if (s == "BMP" || s == "BMP2" || s == "BMP3") return imagelib::kTypeBmp;
    if (s == "PCX") return imagelib::kTypePcx;
    if (s == "TGA") return imagelib::kTypeTarga;
    if (s == "GIF" || s == "GIF87") return imagelib::kTypeGif;
    if (s == "WPG") return imagelib::kTypeWpg;
    if (s == "WMF") return imagelib::kTypeWmf;
    if (s == "DCX") return imagelib::kTypeDcx;
    if (s == "JPEG") return imagelib::kTypeJpeg;
    if (s == "EPS" || s == "PS" || s == "EPT") return imagelib::kTypeEps;
    if (s == "PICT") return imagelib::kTypePict;
    if (s == "PCD") return imagelib::kTypePhotoCD;
    if (s == "PSD") return imagelib::kTypePhotoshop;
    return imagelib::kTypeOther;
}

// --- saving

// The coder that writes a format code, or null when none can.
const char* coderOfFormat(int format) {
    switch (format) {
        case 1:
        case 12:
            return "BMP3";
        case 2:
            return "PCX";
        case 3:
            return "TGA";
        case 4:
            return "GIF";
        case 11:
            return "DCX";
        case 13:
            return "JPEG";
        case 15:
            return "PICT";
        case 41:
            return "PSD";
        case 5:   // WPG: ImageMagick reads it only
        case 6:   // WMF: the same
        case 14:  // EPS: ImageMagick's system policy forbids it
            return nullptr;
        default:
            if (format == 0 || (format >= 7 && format <= 10) || (format >= 16 && format <= 40))
                return "TIFF";
            return nullptr;
    }
}

const char* coderOfExtension(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = char(std::tolower((unsigned char)c));
    static const struct {
        const char* ext;
        const char* coder;
    } table[] = {{"tif", "TIFF"},  {"tiff", "TIFF"}, {"bmp", "BMP3"}, {"dib", "BMP3"},
                 {"pcx", "PCX"},   {"dcx", "DCX"},   {"tga", "TGA"},  {"gif", "GIF"},
                 {"jpg", "JPEG"},  {"jpeg", "JPEG"}, {"jpe", "JPEG"}, {"pct", "PICT"},
                 {"pict", "PICT"}, {"psd", "PSD"},   {"ppm", "PPM"},  {"png", "PNG"}};
    for (const auto& e : table)
        if (ext == e.ext) return e.coder;
    return nullptr;
}

// The current rectangle of the image as a new ImageMagick image.
mc::Image* toMagick(const LibImage& li, mc::ImageInfo* info, mc::ExceptionInfo* ex) {
    mc::Image* im = mc::AcquireImage(info);
    if (!im) return nullptr;
    if (!mc::SetImageExtent(im, std::size_t(li.rw), std::size_t(li.rh))) {
        mc::DestroyImage(im);
        return nullptr;
    }
    im->depth = 8;
    if (li.bits == 24) {
        for (int y = 0; y < li.rh; ++y) {
            const unsigned char* src = li.row(li.ry + y) + 3 * std::size_t(li.rx);
            if (!mc::ImportImagePixels(im, 0, y, std::size_t(li.rw), 1, "BGR", mc::CharPixel,
                                       src)) {
                mc::DestroyImage(im);
                return nullptr;
            }
        }
        return im;
    }
    int entries = tableEntries(li.bits);
    if (!mc::AcquireImageColormap(im, std::size_t(entries))) {
        mc::DestroyImage(im);
        return nullptr;
    }
    const unsigned char* table = li.table();
    bool grey = true;
    for (int i = 0; i < entries; ++i) {
        im->colormap[i].blue = fromByte(table[4 * std::size_t(i)]);
        im->colormap[i].green = fromByte(table[4 * i + 1]);
        im->colormap[i].red = fromByte(table[4 * i + 2]);
        im->colormap[i].opacity = 0;
        grey = grey && table[4 * std::size_t(i)] == table[4 * std::size_t(i) + 1] &&
               table[4 * std::size_t(i)] == table[4 * std::size_t(i) + 2];
    }
    int perByte = 8 / li.bits;
    int mask = (1 << li.bits) - 1;
    for (int y = 0; y < li.rh; ++y) {
        if (!mc::QueueAuthenticPixels(im, 0, y, std::size_t(li.rw), 1, ex)) {
            mc::DestroyImage(im);
            return nullptr;
        }
        mc::IndexPacket* idx = mc::GetAuthenticIndexQueue(im);
        const unsigned char* src = li.row(li.ry + y);
        for (int x = 0; x < li.rw; ++x) {
            int sx = li.rx + x;
            int v = li.bits == 8 ? src[sx]
                                 : (src[sx / perByte] >> (8 - li.bits * (sx % perByte + 1))) & mask;
            idx[x] = mc::IndexPacket(v);
        }
        if (!mc::SyncAuthenticPixels(im, ex)) {
            mc::DestroyImage(im);
            return nullptr;
        }
    }
    mc::SyncImage(im);
    if (grey) im->type = mc::GrayscaleType;
    return im;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Writes the bytes next to the target and renames them over it.
bool replaceFile(const std::string& path, const unsigned char* data, std::size_t size) {
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string pattern = dir + (slash == std::string::npos ? "/" : "") + ".vtrl-save-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return false;
    struct stat st {};
    mode_t mode = 0666;
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = writeAll(fd, data, size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(buf.data(), path.c_str()) == 0;
    if (!ok) std::remove(buf.data());
    return ok;
}

}  // namespace

namespace imagelib {

LibImage* detail::find(int handle) {
    auto& table = images();
    if (handle < 0 || std::size_t(handle) >= table.size()) return nullptr;
    return table[std::size_t(handle)].get();
}

int open(const std::string& path) {
    return decodeFile(path, 0, false);
}

int readHeader(const std::string& path, int page, HeaderCallback callback, void* context) {
    initialize();
    const Pinged& p = pinged(path, page);
    BitmapInfoHeader h;
    if (!p.found && page == 0 && readOwnFormat(path, &h)) {
        // A format of our own reading: its own header.
    } else if (!p.found || p.header.biWidth == 0 || p.header.biHeight == 0) {
        return kUnreadable;
    } else {
        h = p.header;
    }
    int r = callback ? callback(context, h) : 0;
    if (r < 0) return r;
    int handle = decodeFile(path, page, false);
    return handle >= 0 ? handle : kUnreadable;
}

void setRowCallback(void* context, RowCallback callback) {
    settings().rowContext = callback ? context : nullptr;
    settings().rowCallback = callback;
}

void setDecodeSize(int width, int height) {
    settings().decodeWidth = std::max(0, width);
    settings().decodeHeight = std::max(0, height);
}

int decode(const std::string& path, int page) {
    return decodeFile(path, page, true);
}

void decodeAhead(const std::vector<std::string>& paths) {
    initialize();
    ::decodeAhead().start(paths);
}

void endDecodeAhead() {
    ::decodeAhead().stop();
}

int fileType(const std::string& path) {
    if (isPhotoCD(path)) return kTypePhotoCD;
    initialize();
    const Pinged& p = pinged(path, 0);
    if (p.found) return p.type;
    BitmapInfoHeader h;
    return readOwnFormat(path, &h) ? kTypeOther : -1;
}

int pageCount(const std::string& path) {
    return int(pageSizes(path).size());
}

std::vector<std::pair<int, int>> pageSizes(const std::string& path) {
    initialize();
    Info in;
    if (!setFileName(in.info, path)) return {};
    in.info->ping = mc::MagickTrue;
    ImageList list;
    list.image = mc::PingImage(in.info, in.ex);
    if (!list.image || in.ex->severity >= mc::ErrorException) return {};
    std::vector<std::pair<int, int>> sizes;
    for (const mc::Image* p = list.image; p; p = mc::GetNextImageInList(p))
        sizes.emplace_back(int(std::min<std::size_t>(p->columns, kMaxSide)),
                           int(std::min<std::size_t>(p->rows, kMaxSide)));
    return sizes;
}

void release(int handle) {
    if (find(handle)) images()[std::size_t(handle)].reset();
}

unsigned char* bitmapBlock(int handle, int& width, int& height, int& bits, std::size_t* blockSize) {
    LibImage* li = find(handle);
    if (!li) return nullptr;
    width = li->width;
    height = li->height;
    bits = li->bits;
    if (blockSize) *blockSize = li->size;
    return li->block.get();
}

int fromPackedBitmap(const unsigned char* block, std::size_t size) {
    if (!block || size < sizeof(BitmapInfoHeader)) return kInvalidFile;
    BitmapInfoHeader h;
    std::memcpy(&h, block, sizeof h);
    if (h.biSize != 40 || h.biPlanes != 1 || h.biCompression != kUncompressed || h.biHeight <= 0)
        return kInvalidFile;
    // The block must hold the pixels it declares before any is allocated.
    const int bits = h.biBitCount;
    if (h.biWidth <= 0 || h.biWidth > kMaxSide || h.biHeight > kMaxSide ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 24) || size < pixelOffset(bits) ||
        rowStride(h.biWidth, bits) > (size - pixelOffset(bits)) / std::size_t(h.biHeight))
        return kInvalidFile;
    auto li = makeImage(h.biWidth, h.biHeight, bits, false);
    if (!li) return kInvalidFile;
    if (li->size > size) return kInvalidFile;
    std::memcpy(li->block.get() + 40, block + 40, li->size - 40);
    return adopt(std::move(li));
}

int fromEncoded(const unsigned char* data, std::size_t size) {
    if (!data || size == 0) return kInvalidFile;
    initialize();
    Info in;
    ImageList list;
    list.image = mc::BlobToImage(in.info, data, size, in.ex);
    if (!list.image) return kInvalidFile;
    auto out = fromMagick(list.image, in.ex);
    if (!out) return kOutOfMemory;
    int handle = adopt(std::move(out));
    if (convertTo24(handle) != 0) {
        release(handle);
        return kOutOfMemory;
    }
    return handle;
}

int createBlank(int width, int height, int bits) {
    auto li = makeImage(width, height, bits, true);
    return li ? adopt(std::move(li)) : kOutOfMemory;
}

int bitmapInfo(int handle, BitmapInfo256& info) {
    LibImage* li = find(handle);
    if (!li) return 1;
    info = BitmapInfo256{};
    std::memcpy(&info.header, li->block.get(), sizeof info.header);
    std::memcpy(info.colors, li->table(), 4 * std::size_t(tableEntries(li->bits)));
    return 0;
}

int getColorTable(int handle, unsigned char table[1024]) {
    LibImage* li = find(handle);
    if (!li) return 1;
    std::memset(table, 0, 1024);
    std::memcpy(table, li->table(), 4 * std::size_t(tableEntries(li->bits)));
    return 0;
}

int setColorTable(int handle, const unsigned char table[1024]) {
    LibImage* li = find(handle);
    if (!li) return 1;
    std::memcpy(li->table(), table, 4 * std::size_t(tableEntries(li->bits)));
    return 0;
}

int setSize(int handle, int width, int height) {
    LibImage* li = find(handle);
    if (!li) return 1;
    auto out = makeImage(width, height, li->bits, true);
    if (!out) return 1;
    std::memcpy(out->table(), li->table(), 4 * std::size_t(tableEntries(li->bits)));
    std::size_t bytes = std::min(out->stride(), rowStride(std::min(width, li->width), li->bits));
    for (int y = 0; y < std::min(height, li->height); ++y)
        std::memcpy(out->row(y), li->row(y), bytes);
    images()[std::size_t(handle)] = std::move(out);
    LibImage* n = find(handle);
    n->rw = n->width;
    n->rh = n->height;
    return 0;
}

int convertTo24(int handle) {
    LibImage* li = find(handle);
    if (!li) return 1;
    if (li->bits == 24) return 0;
    auto out = makeImage(li->width, li->height, 24, false);
    if (!out) return 1;
    const unsigned char* table = li->table();
    int perByte = 8 / li->bits;
    int mask = (1 << li->bits) - 1;
    std::size_t pad = out->stride() - 3 * std::size_t(li->width);
    for (int y = 0; y < li->height; ++y) {
        const unsigned char* src = li->row(y);
        unsigned char* dst = out->row(y);
        for (int x = 0; x < li->width; ++x) {
            int v = li->bits == 8 ? src[x]
                                  : (src[x / perByte] >> (8 - li->bits * (x % perByte + 1))) & mask;
            std::memcpy(dst + 3 * std::size_t(x), table + 4 * std::size_t(v), 3);
        }
        std::memset(dst + 3 * std::size_t(li->width), 0, pad);
    }
    out->rx = li->rx;
    out->ry = li->ry;
    out->rw = li->rw;
    out->rh = li->rh;
    images()[std::size_t(handle)] = std::move(out);
    return 0;
}

int resample(int handle, int width, int height) {
    initialize();
    LibImage* li = find(handle);
    if (!li || width <= 0 || height <= 0) return 1;
    bool greyTable = li->bits == 8;
    for (int i = 0; greyTable && i < 256; ++i) {
        const unsigned char* e = li->table() + 4 * std::size_t(i);
        greyTable = e[0] == i && e[1] == i && e[2] == i;
    }
    if (!greyTable && li->bits != 24 && convertTo24(handle) != 0) return 1;
    li = find(handle);
    Info in;
    int rx = li->rx, ry = li->ry, rw = li->rw, rh = li->rh;
    li->rx = li->ry = 0;
    li->rw = li->width;
    li->rh = li->height;
    ImageList list;
    list.image = toMagick(*li, in.info, in.ex);
    li->rx = rx, li->ry = ry, li->rw = rw, li->rh = rh;
    if (!list.image) return 1;
    mc::Image* small = mc::ResizeImage(list.image, std::size_t(width), std::size_t(height),
                                       mc::TriangleFilter, 1.0, in.ex);
    if (!small) return 1;
    mc::DestroyImageList(list.image);
    list.image = small;
    std::unique_ptr<LibImage> out;
    if (greyTable) {
        out = makeImage(width, height, 8, false);
        if (!out) return 1;
        for (int i = 0; i < 256; ++i)
            out->table()[4 * std::size_t(i)] = out->table()[4 * std::size_t(i) + 1] =
                out->table()[4 * std::size_t(i) + 2] = (unsigned char)i;
        for (int y = 0; y < height; ++y) {
            unsigned char* dst = out->row(y);
            if (!mc::ExportImagePixels(small, 0, y, std::size_t(width), 1, "R", mc::CharPixel, dst,
                                       in.ex))
                return 1;
            std::memset(dst + width, 0, out->stride() - std::size_t(width));
        }
    } else {
        out = fromMagick(small, in.ex);
        if (!out) return 1;
    }
    images()[std::size_t(handle)] = std::move(out);
    LibImage* n = find(handle);
    n->rw = n->width;
    n->rh = n->height;
    return 0;
}

int adjustContrastBrightness(int handle, int contrast, int brightness) {
    LibImage* li = find(handle);
    if (!li) return 1;
    contrast = std::clamp(contrast, -127, 127);
    brightness = std::clamp(brightness, -127, 127);
    unsigned char lut[256];
    double factor = (128.0 + contrast) / (128.0 - contrast);
    for (int v = 0; v < 256; ++v) {
        double c = (v - 127.5) * factor + 127.5;
        double b = std::floor(c + 0.5) + brightness;
        lut[v] = (unsigned char)std::clamp(b, 0.0, 255.0);
    }
    if (li->bits == 24) {
        for (int y = 0; y < li->height; ++y) {
            unsigned char* p = li->row(y);
            for (int x = 0; x < 3 * li->width; ++x) p[x] = lut[p[x]];
        }
    } else {
        unsigned char* t = li->table();
        for (int i = 0; i < tableEntries(li->bits); ++i)
            for (int k = 0; k < 3; ++k) t[4 * i + k] = lut[t[4 * i + k]];
    }
    return 0;
}

int crop(int handle, int x, int y, int width, int height) {
    LibImage* li = find(handle);
    if (!li) return 1;
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(li->width, x + std::max(0, width));
    int y1 = std::min(li->height, y + std::max(0, height));
    if (x1 <= x0 || y1 <= y0) return 1;
    if (li->bits != 24 && li->bits != 8 && ((x0 * li->bits) % 8) != 0) {
        // Sub-byte pixels that do not start on a byte: work in 24 bits.
        if (convertTo24(handle) != 0) return 1;
        li = find(handle);
    }
    auto out = makeImage(x1 - x0, y1 - y0, li->bits, true);
    if (!out) return 1;
    std::memcpy(out->table(), li->table(), 4 * std::size_t(tableEntries(li->bits)));
    std::size_t offset = std::size_t(x0) * std::size_t(li->bits) / 8;
    std::size_t bytes = (std::size_t(x1 - x0) * std::size_t(li->bits) + 7) / 8;
    int bitsBeyond = int((std::size_t(x1 - x0) * std::size_t(li->bits)) % 8);
    for (int r = 0; r < out->height; ++r) {
        unsigned char* dst = out->row(r);
        std::memcpy(dst, li->row(y0 + r) + offset, bytes);
        // Bits past the new right edge are padding: zero.
        if (bitsBeyond) dst[bytes - 1] &= (unsigned char)(0xFF << (8 - bitsBeyond));
    }
    images()[std::size_t(handle)] = std::move(out);
    LibImage* n = find(handle);
    n->rw = n->width;
    n->rh = n->height;
    return 0;
}

int setRect(int handle, int x, int y, int width, int height) {
    LibImage* li = find(handle);
    if (!li) return 1;
    int x0 = std::clamp(x, 0, li->width), y0 = std::clamp(y, 0, li->height);
    int x1 = std::clamp(x + std::max(0, width), 0, li->width);
    int y1 = std::clamp(y + std::max(0, height), 0, li->height);
    if (x1 <= x0 || y1 <= y0) return 1;
    li->rx = x0;
    li->ry = y0;
    li->rw = x1 - x0;
    li->rh = y1 - y0;
    return 0;
}

void getRect(int handle, int& x, int& y, int& width, int& height) {
    LibImage* li = find(handle);
    x = li ? li->rx : 0;
    y = li ? li->ry : 0;
    width = li ? li->rw : 0;
    height = li ? li->rh : 0;
}

void setSaveOption(int option) {
    settings().saveOption = option;
}

bool canWrite(int format) {
    return coderOfFormat(format) != nullptr;
}

int save(int handle, const std::string& path, int format) {
    initialize();
    LibImage* li = find(handle);
    if (!li || path.empty()) return 1;
    const char* coder = format == kByExtension ? coderOfExtension(path) : coderOfFormat(format);
    if (!coder) return 2;
    Info in;
    int quality = std::clamp(settings().saveOption, 1, 100);
    in.info->quality = std::size_t(quality);
    ImageList list;
    list.image = toMagick(*li, in.info, in.ex);
    if (!list.image) return 3;
    // ImageMagick cannot read back the colour-mapped Photoshop files it
    // writes: those go out in 24 bits.
    if (std::strcmp(coder, "PSD") == 0) mc::SetImageStorageClass(list.image, mc::DirectClass);
    list.image->quality = std::size_t(quality);
    if (!settings().saveComment.empty())
        mc::SetImageProperty(list.image, "comment", settings().saveComment.c_str());
    // Format 9 is a TIFF compressed by LZW, 12 a run-length encoded BMP, a
    // coding for 256 colours: a picture of more is reduced to them.
    if (format == 9) {
        list.image->compression = mc::LZWCompression;
        in.info->compression = mc::LZWCompression;
    } else if (format == 12) {
        mc::QuantizeInfo quantize;
        mc::GetQuantizeInfo(&quantize);
        quantize.number_colors = 256;
        quantize.dither_method = mc::NoDitherMethod;
        quantize.dither = mc::MagickFalse;
        if (!mc::QuantizeImage(&quantize, list.image)) return 3;
        mc::SetImageType(list.image, mc::PaletteType);
        list.image->compression = mc::RLECompression;
        in.info->compression = mc::RLECompression;
    }
    // A TIFF of format 0 adds its page to the pages already in the file.
    bool append = format == 0 && ::access(path.c_str(), F_OK) == 0;
    if (append) {
        Info old;
        if (setFileName(old.info, path)) {
            std::strcpy(old.info->magick, "TIFF");
            mc::Image* pages = mc::ReadImage(old.info, old.ex);
            if (!pages || old.ex->severity >= mc::ErrorException ||
                std::strcmp(pages->magick, "TIFF") != 0) {
                if (pages) mc::DestroyImageList(pages);
                return 4;
            }
            mc::AppendImageToList(&pages, list.image);
            list.image = pages;
        }
    }
    for (mc::Image* p = list.image; p; p = mc::GetNextImageInList(p)) {
        std::snprintf(p->magick, sizeof p->magick, "%s", coder);
        std::snprintf(p->filename, sizeof p->filename, "%s:", coder);
    }
    std::snprintf(in.info->magick, sizeof in.info->magick, "%s", coder);
    std::snprintf(in.info->filename, sizeof in.info->filename, "%s:", coder);
    in.info->adjoin = mc::MagickTrue;
    std::size_t length = 0;
    void* blob = mc::ImagesToBlob(in.info, list.image, &length, in.ex);
    if (!blob) return 5;
    bool ok = in.ex->severity < mc::ErrorException && length > 0 &&
              replaceFile(path, static_cast<unsigned char*>(blob), length);
    mc::RelinquishMagickMemory(blob);
    return ok ? 0 : 6;
}

void setSaveComment(const std::string& comment) {
    settings().saveComment = comment;
}

std::string pageComment(const std::string& path, int page) {
    initialize();
    return pinged(path, page).comment;
}

void viewTakesImage(int) {}

long decodeCount() {
    return settings().decodes;
}

long decodeCount(const std::string& path) {
    auto& counts = settings().decodesOfFile;
    auto it = counts.find(path);
    return it == counts.end() ? 0 : it->second;
}

}  // namespace imagelib
