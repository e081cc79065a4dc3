/*
 * Checks SmallCopy on generated files: the size it computes, the colour it carries over and the
 * exception for a file that is no image or does not exist.
 */
#include "windows/image_button.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "imaging/image_test_support.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/v_color.h"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with it.
struct Folder {
    // The process id keeps test programs running at the same time out of each other's folder.
    Folder() : path(fs::temp_directory_path() / ("image-button-" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code e;
        // This overload reports through e, so a failed removal does not throw out of the
        // destructor.
        fs::remove_all(path, e);
    }
    std::string File(const char* name) const { return (path / name).string(); }
    fs::path path;
};

TEST(ImageButton, TheSmallCopyFitsItsBoxKeepsProportionsAndRefusesNonImages) {
    Folder dir;
    imagetest::WriteColourFile(dir.File("wide.ppm"), 40, 20, 60, 90, 120);
    std::unique_ptr<VBitMap> copy = ImageButton::SmallCopy(dir.File("wide.ppm"));
    ASSERT_TRUE(copy);
    // The width is the limit here: 96 / 40 = 2.4, and 20 * 2.4 = 48.
    EXPECT_EQ(copy->width(), 96);
    EXPECT_EQ(copy->height(), 48);
    VColor c = copy->pixel(48, 24);
    EXPECT_EQ(c.red(), 60);
    EXPECT_EQ(c.green(), 90);
    EXPECT_EQ(c.blue(), 120);
    imagetest::WriteColourFile(dir.File("tall.ppm"), 10, 30, 0, 0, 0);
    copy = ImageButton::SmallCopy(dir.File("tall.ppm"));
    // Now the height is the limit: 72 / 30 = 2.4, and 10 * 2.4 = 24.
    EXPECT_EQ(copy->width(), 24);
    EXPECT_EQ(copy->height(), 72);
    std::ofstream(dir.File("text.ppm")) << "no image";
    EXPECT_THROW(ImageButton::SmallCopy(dir.File("text.ppm")), CFileException);
    EXPECT_THROW(ImageButton::SmallCopy(dir.File("missing.ppm")), CFileException);
}

}  // namespace
