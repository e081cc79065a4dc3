/*
 * Writes small files into the test's directory and checks the copy's size and colour, and the
 * exception for files that give no image.
 */
#include "app/image_thumbnails.h"

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/v_color.h"

namespace {

using apptest::AppTest;

TEST_F(AppTest, ThumbnailFitsItsBoxKeepsProportionsAndRefusesNonImages) {
    ImageThumbnails source;
    apptest::WriteBmp(dir / "wide.bmp", 40, 20, 60);
    std::unique_ptr<VBitMap> copy = source.SmallCopy((dir / "wide.bmp").string());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 96);
    // 96 / 40 = 2.4 is the tighter ratio, and 20 * 2.4 = 48.
    EXPECT_EQ(copy->height(), 48);
    // The middle pixel shows that the image was really drawn.
    VColor c = copy->pixel(48, 24);
    EXPECT_EQ(c.red(), 60);
    EXPECT_EQ(c.blue(), 60);
    std::ofstream(dir / "text.bmp") << "no image";
    EXPECT_THROW(source.SmallCopy((dir / "text.bmp").string()), CFileException);
    EXPECT_THROW(source.SmallCopy((dir / "missing.bmp").string()), CFileException);
}

}  // namespace
