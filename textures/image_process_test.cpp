/*
 * Checks the enhancement dialog on a grey ramp where a pixel's column number is its level, so
 * expected results can be worked out by hand. The fixture saves the ramp to a file and opens a
 * photograph window on it; the tests then move bars and press buttons through a scripted handler
 * while Run holds the modal dialog. They compare both pixel levels and image pointers, since who
 * holds which image after OK or Cancel matters as much as how it looks.
 */
#include "textures/image_process.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging/image.h"
#include "marking/image_graphic_view.h"
#include "marking/photo_view.h"
#include "model/photograph.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_view.h"

namespace t = vantrel::testing;

namespace {

// A photograph window on a grey ramp: pixel x of every row has level x.
class ImageProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string path = folder.file("ramp.bmp");
        Image ramp(256, 8, 0);
        std::vector<unsigned char> row(3 * 256);
        // Three equal channels make a grey pixel, and the width of 256 gives one column to each
        // level from 0 to 255.
        for (int x = 0; x < 256; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = x;
        for (int y = 0; y < 8; ++y) ramp.SetRow(y, -1, row.data());
        ramp.SetFileName(path.c_str());
        // The file has to exist before the photograph names it, and Reload later decodes it again.
        ASSERT_EQ(ramp.Save(-1, 95), 0);
        photo.SetFileName(path.c_str());
        window = std::make_unique<VView>(VFrame(30, 30, 300, 60), nullptr);
        window->show();
        t::drain();
        view = new PhotoView(&photo, window.get(), 0, 0);
        t::drain();
        source = Shown();
        ASSERT_NE(source, nullptr);
    }
    // Destroys the view along with its window while the photograph it refers to is still alive.
    void TearDown() override { window.reset(); }
    Image* Shown() const { return view->GetImagePane()->GetImage(); }
    // Reads one row in the middle of the image; the rows are alike, so any would do. The buffer
    // has one byte per column, so x must lie within 0 to 255.
    static int Level(Image* image, int x) {
        std::vector<unsigned char> row(256);
        EXPECT_TRUE(image->GetRow(3, 2, row.data()));
        return row[static_cast<std::size_t>(x)];
    }
    void Run() { ImageProcess dialog(nullptr, view); }

    t::ScriptedUser user;
    testsupport::TempFolder folder{"image-process-test"};
    Photograph photo;
    std::unique_ptr<VView> window;
    PhotoView* view = nullptr;  // owned by the window
    Image* source = nullptr;
};

TEST_F(ImageProcessTest, EachPreviewStartsFromTheSourceAndCancelRestoresIt) {
    // The program's contrast table: levels stretched about the middle grey
    // by (128 + c) / (128 - c), rounded, then the brightness added.
    struct Case {
        int contrast, brightness;
        int level[4][2];
    };
    // The values turn about 127.5. For contrast 64 the factor is 192 / 64 = 3, so level 100
    // becomes 127.5 - 27.5 * 3 = 45, and 200 would be 345 and is cut to 255. For -64 the factor is
    // 1/3: level 0 becomes 85, and brightness -10 makes it 75.
    const Case cases[] = {
        {0, 20, {{0, 20}, {100, 120}, {250, 255}, {128, 148}}},
        {64, 0, {{100, 45}, {127, 126}, {200, 255}, {50, 0}}},
        {-64, -10, {{0, 75}, {255, 160}, {128, 118}, {127, 117}}},
    };
    user.onDialog("IMAGEPROCESS", [&](t::DialogDriver& d) {
        d.screenshot("imageprocess");
        // The cases share one dialog to show that previews do not add up: applied to the first
        // case's 120, the second would give 105 instead of 45 for level 100.
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.contrast << " " << c.brightness);
            d.setScrollPosition(300, c.contrast);
            d.setScrollPosition(301, c.brightness);
            d.press(102);
            ASSERT_NE(Shown(), source);
            for (const auto& l : c.level) EXPECT_EQ(Level(Shown(), l[0]), l[1]) << l[0];
        }
        EXPECT_EQ(Level(source, 100), 100);
        d.press(104);
    });
    Run();
    EXPECT_EQ(Shown(), source);
    EXPECT_EQ(Level(Shown(), 100), 100);
    EXPECT_EQ(photo.GetImage(), source);
}

TEST_F(ImageProcessTest, OkHandsTheCopyToThePhotographOnlyAfterAChange) {
    // With the bars untouched no copy is made, so OK has nothing to hand over.
    user.onDialog("IMAGEPROCESS", [](t::DialogDriver& d) { d.press(103); });
    Run();
    EXPECT_EQ(Shown(), source);
    EXPECT_EQ(photo.GetImage(), source);

    user.onDialog("IMAGEPROCESS", [](t::DialogDriver& d) {
        d.setScrollPosition(301, 30);
        d.press(103);
    });
    Run();
    // The pane shows the image at full size, so the copy goes to the photograph itself, and window
    // and photograph end up with the same object.
    Image* enhanced = photo.GetImage();
    ASSERT_NE(enhanced, nullptr);
    EXPECT_EQ(Shown(), enhanced);
    EXPECT_EQ(Level(enhanced, 100), 130);
    source = enhanced;

    // Reload decodes the file again and puts the bars back.
    user.onDialog("IMAGEPROCESS", [&](t::DialogDriver& d) {
        d.press(101);
        // The photograph's image now has 130 here, but OK did not write the file, so decoding it
        // again brings back 100.
        EXPECT_EQ(Level(Shown(), 100), 100);
        // If the reload had left the change mark set, this would copy the source again and show
        // 130.
        d.press(102);  // nothing moved since the reload
        EXPECT_EQ(Level(Shown(), 100), 100);
        d.press(103);
    });
    Run();
    EXPECT_EQ(Level(photo.GetImage(), 100), 100);
}

}  // namespace
