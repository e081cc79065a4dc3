// Reads arbitrary bytes as the chip file beside a photograph: each chip size
// asked for is found or not, a damaged file is removed to be made again,
// never a crash. The photograph is made once with a fixed time, so that
// chip files made by one run (the seeds) carry the stamp every run expects.
// With VANTREL_FUZZ_SEEDS=<folder> set, writes a seed chip file and exits.

#include "imaging/chip_cache.h"
#include "imaging/image.h"
#include "platform/mfc/c_exception.h"
#include "platform/win32/message_box.h"
#include "services/preferences.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_file.h"

namespace {

std::string photo;

void MakePhoto() {
    photo = fuzzing::Folder() + "/photo.bmp";
    Image picture(64, 48, 0);
    std::vector<unsigned char> row(3 * 64);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            row[3 * std::size_t(x)] = static_cast<unsigned char>(4 * x);
            row[3 * std::size_t(x) + 1] = static_cast<unsigned char>(5 * y);
            row[3 * std::size_t(x) + 2] = 90;
        }
        picture.SetRow(y, -1, row.data());
    }
    picture.SetFileName(photo.c_str());
    if (picture.Save(-1, 95) != 0) std::abort();
    const timespec fixed[2] = {{1000000000, 0}, {1000000000, 0}};
    if (utimensat(AT_FDCWD, photo.c_str(), fixed, 0) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Preferences prefs((fuzzing::Folder() + "/settings.ini").c_str());
    Preferences::Install(&prefs);
    // Small chips, so that a chip file of two stays a small seed.
    prefs.PutInt("ImageWRes1", 16, "Image");
    prefs.PutInt("ImageHRes1", 12, "Image");
    prefs.PutInt("ImageWRes2", 32, "Image");
    prefs.PutInt("ImageHRes2", 24, "Image");
    MakePhoto();
    if (const char* seeds = std::getenv("VANTREL_FUZZ_SEEDS")) {
        win32::ScopedScriptedMessageBox boxes;
        Image image(photo.c_str(), 0);
        delete image.GetChip(1);
        delete image.GetChip(2);
        std::filesystem::copy_file(photo + ".cch", std::string(seeds) + "/two-chips.cch",
                                   std::filesystem::copy_options::overwrite_existing);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    win32::ScopedScriptedMessageBox boxes;
    fuzzing::WriteInput("photo.bmp.cch", data, size);
    ChipCache cache;
    cache.SetImageFile(photo.c_str());
    for (int level : {1, 2}) {
        int w = 0, h = 0;
        cache.GetLevelSize(level, w, h);
        cache.FitToAspect(w, h);
        try {
            std::unique_ptr<Image> chip(cache.FindChip(w, h));
            if (chip) chip->GetHandle();
        } catch (const CException&) {
            // An unreadable chip is the photograph's to decode again.
        }
    }
    return 0;
}
