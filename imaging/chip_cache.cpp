#include "imaging/chip_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "imaging/image.h"
#include "platform/imagelib/imagelib.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/win32/resources.h"
#include "services/debug_output.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/user_terminated_exception.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_CLASS(ChipCache, VObject)

namespace {

constexpr int kChipSaveOption = 95;

int swallowInput = 0;
int writeWarningShown = 0;
int testFileCounter = 0;

std::string ImageSection() {
    return win32::loadString(ids::kImageSection);
}

std::string FolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? std::string(".") : folder;
}

// Sets the swallow flag for the making of one chip and restores the chip's
// file name, on every way out.
class MakingChip {
  public:
    MakingChip(Image* image, const VString& photoPath) : image_(image), photoPath_(photoPath) {
        swallowInput = 1;
    }
    ~MakingChip() {
        image_->SetFileName(photoPath_);
        imagelib::setSaveComment(std::string());
        swallowInput = 0;
    }
    MakingChip(const MakingChip&) = delete;
    MakingChip& operator=(const MakingChip&) = delete;

  private:
    Image* image_;
    VString photoPath_;
};

}  // namespace

ChipCache::~ChipCache() = default;

void ChipCache::SetImageFile(const VString& file) {
    if (!imageFile) imageFile = std::make_unique<VString>();
    *imageFile = file;
}

const VString& ChipCache::File() {
    if (!imageFile) imageFile = std::make_unique<VString>();
    return *imageFile;
}

int ChipCache::GetLevelCount() {
    return Preferences::Global().GetInt("ImageResolutions", 0, ImageSection().c_str());
}

void ChipCache::GetLevelSize(int level, int& width, int& height) {
    std::string section = ImageSection();
    char key[32];
    std::snprintf(key, sizeof key, "ImageWRes%d", level);
    width = Preferences::Global().GetInt(key, -1, section.c_str());
    std::snprintf(key, sizeof key, "ImageHRes%d", level);
    height = Preferences::Global().GetInt(key, -1, section.c_str());
    // A side of 0 is no size a chip can have (and would divide by zero when
    // fitted to the photograph): such a level takes the built-in size too.
    if (width > 0 && height > 0) return;
    switch (level) {
        case 2:
            width = 320;
            height = 240;
            break;
        case 3:
            width = 640;
            height = 480;
            break;
        default:
            width = 80;
            height = 60;
            break;
    }
}

Image* ChipCache::GetChip(int level) {
    int count = GetLevelCount();
    if (count != 0 && count < level) return nullptr;
    int w = 0, h = 0;
    GetLevelSize(level, w, h);
    FitToAspect(w, h);
    if (IsPhotoCD()) return new Image(File(), GetPhotoCDPage(w), w, h);
    if (Image* found = FindChip(w, h)) return found;
    auto chip = std::make_unique<Image>(File(), 0, w, h);
    MakeChip(chip.get());
    return chip.release();
}

void ChipCache::FitToAspect(int& w, int& h) {
    int iw = 0, ih = 0;
    try {
        Image photo(File(), 0);
        photo.GetSize(iw, ih);
    } catch (const CFileException&) {
        iw = ih = 0;
    }
    if (iw <= 0 || ih <= 0) AfxThrowFileException(CFileException::invalidFile, -1, File().gs());
    if (double(iw) / double(ih) >= double(w) / double(h))
        h = std::max(1, int(double(ih) * w / iw));
    else
        w = std::max(1, int(double(iw) * h / ih));
}

int ChipCache::GetPhotoCDPage(int w) {
    if (w <= 192) return 2;
    if (w <= 384) return 1;
    if (w <= 768) return 0;
    if (w <= 1536) return 3;
    // Wider than 4Base: the largest page, 16Base.
    return 4;
}

int ChipCache::IsPhotoCD() {
    Image photo(File(), 0);
    return photo.IsPhotoCD();
}

VString ChipCache::GetChipPath() const {
    // The whole name, so that "a.tif" and "a.jpg" beside it keep their own.
    std::string path = imageFile ? imageFile->str() : std::string();
    return VString(path + ".cch");
}

std::string ChipCache::SourceStamp() const {
    struct stat st {};
    if (!imageFile || ::stat(imageFile->gs(), &st) != 0) return std::string();
    char text[96];
    std::snprintf(text, sizeof text, "vantrel chip of %lld bytes, modified %lld.%09ld",
                  static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec));
    return text;
}

Image* ChipCache::FindChip(int w, int h) {
    VString chipPath = GetChipPath();
    std::error_code ec;
    if (!std::filesystem::exists(chipPath.str(), ec)) return nullptr;
    std::string stamp = SourceStamp();
    if (stamp.empty() || imagelib::pageComment(chipPath.str(), 0) != stamp) {
        // Made from another version of the photograph (or damaged): it is
        // made again from the photograph as it is now.
        std::filesystem::remove(chipPath.str(), ec);
        return nullptr;
    }
    try {
        auto chip = std::make_unique<Image>(chipPath, 0);
        // The sizes of all pages from one reading: a ping per page read
        // every page each time, quadratic in the chip file's pages.
        const std::vector<std::pair<int, int>> sizes = imagelib::pageSizes(chipPath.str());
        for (std::size_t page = 0; page < sizes.size(); ++page) {
            if (sizes[page] != std::pair<int, int>(w, h)) continue;
            chip->SetPage(int(page));
            int pw = 0, ph = 0;
            chip->GetSize(pw, ph);  // the header of the page taken, once
            if (pw != w || ph != h || chip->GetHandle() < 0) break;
            chip->SetFileName(File());
            chip->SetTargetSize(w, h);
            return chip.release();
        }
    } catch (const UserTerminatedException&) {
        throw;
    } catch (const CException&) {
        // A page that cannot be read: the chip file is made again.
        std::filesystem::remove(chipPath.str(), ec);
    }
    return nullptr;
}

void ChipCache::MakeChip(Image* image) {
    VString chipPath = GetChipPath();
    MakingChip making(image, File());
    try {
        image->GetHandle();
        image->SetFileName(chipPath);
        if (WriteTestFails()) return;
        if (!HasDiskSpace(image)) return;
        imagelib::setSaveComment(SourceStamp());
        if (image->Save(0, kChipSaveOption) != 0) {
            std::error_code ec;
            std::filesystem::remove(chipPath.str(), ec);
        }
    } catch (const UserTerminatedException&) {
        throw;
    } catch (const CException&) {
        // The chip is shown without being kept.
    }
}

int ChipCache::HasDiskSpace(Image* image) {
    int w = 0, h = 0;
    image->GetSize(w, h);
    int64_t need = int64_t(w) * int64_t(h);
    if (image->GetBitsPerPixel() > 8) need *= 3;
    need += 4096;
    double freeBytes = FreeDiskSpace(FolderOf(GetChipPath().str()).c_str());
    return double(need) < freeBytes ? 1 : 0;
}

int ChipCache::WriteTestFails() {
    std::string folder = FolderOf(GetChipPath().str());
    int fd = -1;
    std::string testPath;
    // A name already taken is some other file's: never opened, tried anew.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "%2.2d%2.2d.tmp", int(std::time(nullptr) % 100),
                      testFileCounter++ % 100);
        testPath = folder + "/" + name;
        fd = ::open(testPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (!writeWarningShown) {
            writeWarningShown = 1;
            ShowStringMessage(ids::kChipWriteFails);
        }
        return 1;
    }
    ::close(fd);
    ::unlink(testPath.c_str());
    return 0;
}

int ChipCache::IsSwallowingInput() {
    return swallowInput;
}

void ChipCache::ResetWriteWarning() {
    writeWarningShown = 0;
}
