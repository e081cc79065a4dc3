/*
 * Runs real panes inside a shown window and checks that held repaints merge into one paint, that
 * the source rectangle follows zoom, scroll and centring, and that the painted pixels match an
 * independent scaling. A counting subclass shows how often and where painting happened, and
 * draining the messages lets queued paints run before a check. The last test needs ImageMagick's
 * convert and compare commands.
 */
#include "marking/image_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "numerics/point_2d_double.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_notifier.h"

namespace t = vantrel::testing;

namespace {

// A pane that counts its paints and keeps the area of the last one.
class CountingPane : public ImageView {
  public:
    using ImageView::ImageView;
    int paint() override {
        if (auto r = VNotifier::instance()->paintRect()) last = *r;
        ++paints;
        return ImageView::paint();
    }
    int paints = 0;
    VRect last;
};

// A 24-bit picture of distinct pixels: blue = 5x, green = 7y, red = x ^ y.
Image* MakePicture(int w, int h) {
    auto* picture = new Image(w, h, 0);
    std::vector<unsigned char> row(3 * std::size_t(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The cast keeps the low byte, so column 60 gives 300, stored as 44.
            row[3 * x] = (unsigned char)(5 * x);
            row[3 * x + 1] = (unsigned char)(7 * y);
            row[3 * x + 2] = (unsigned char)((x ^ y) * 9);
        }
        picture->SetRow(y, -1, row.data());
    }
    return picture;
}

struct Window {
    explicit Window(int w = 200, int h = 150) : top(VFrame(50, 50, w, h), nullptr) { top.show(); }
    VView top;
};

TEST(ImageView, HeldRepaintsGatherIntoOnePaint) {
    Window window;
    std::unique_ptr<Image> picture(MakePicture(64, 64));
    auto* pane = new CountingPane(VFrame(0, 0, 60, 60), &window.top, 0, picture.get());
    t::drain();
    ASSERT_TRUE(pane->IsHoldingUpdates());  // a new pane starts held
    pane->paints = 0;
    pane->RepaintRect(VRect::fromSize(0, 0, 10, 10), 1);
    pane->RepaintRect(VRect::fromSize(20, 20, 10, 10), 1);
    pane->RepaintRect(VRect::fromSize(40, 40, 0, 10), 1);  // empty: ignored
    t::drain();
    EXPECT_EQ(pane->paints, 0);
    ASSERT_NE(pane->GetPendingRect(), nullptr);
    // The box spans both rectangles and the gap between them. Had the empty one counted, it would
    // reach 40 to the right and 50 down.
    EXPECT_EQ(*pane->GetPendingRect(), VRect(0, 0, 30, 30));
    pane->SetHoldUpdates(0);
    t::drain();
    EXPECT_EQ(pane->paints, 1);
    EXPECT_EQ(pane->last, VRect(0, 0, 30, 30));
    EXPECT_EQ(pane->GetPendingRect(), nullptr);
    // Not held: a width of 0 is still ignored, a rectangle painted at once.
    pane->RepaintRect(VRect::fromSize(5, 5, 0, 4), 1);
    pane->RepaintRect(VRect::fromSize(5, 5, 4, 4), 1);
    EXPECT_EQ(pane->paints, 2);
}

TEST(ImageView, SourceRectangleFollowsZoomAndStaysInsideTheImage) {
    Window window;
    std::unique_ptr<Image> picture(MakePicture(100, 80));
    auto* pane = new ImageView(VFrame(0, 0, 41, 30), &window.top, 0, picture.get());
    pane->SetFullSize(1000, 800);  // a reduced copy of a photograph ten times larger
    struct Case {
        int n, d, w, h;
    } cases[] = {
        {2, 4, 20, 15},   // 20.5 rounds down
        {5, 2, 100, 75},  // 102.5 is limited to the image
        {3, 2, 61, 45},   // 61.5 rounds down
        {7, 2, 100, 80},
    };
    for (const Case& c : cases) {
        // The room offered equals the pane, so SetZoom does not take the whole image. At 7 to 2
        // the pane would need 143 by 105 pixels and is limited to 100 by 80.
        pane->SetZoom(c.n, c.d, 41, 30);
        ASSERT_NE(pane->GetSourceRect(), nullptr);
        EXPECT_EQ(pane->GetSourceRect()->width(), c.w) << c.n << "/" << c.d;
        EXPECT_EQ(pane->GetSourceRect()->height(), c.h) << c.n << "/" << c.d;
    }
    // Near the right and bottom edge the origin is pulled back in.
    pane->SetZoom(2, 2, 41, 30);
    // With 41 by 30 pixels shown, the largest origin is 100 - 41 = 59 and 80 - 30 = 50.
    pane->ScrollTo(90, 70);
    int x = 0, y = 0;
    pane->GetOrigin(x, y);
    EXPECT_EQ(x, 59);
    EXPECT_EQ(y, 50);
    pane->ScrollTo(-5, -5);
    pane->GetOrigin(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    pane->CenterOn(99, 2);
    pane->GetOrigin(x, y);
    EXPECT_EQ(x, 60);  // centre moved left to 80: the rectangle ends at 101
    EXPECT_EQ(y, 0);
    // The centre is pushed in to 20 and 65, which puts the origin at 0 and 50.
    pane->CenterOn(1, 79);
    pane->GetOrigin(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 50);

    // View pixels, image pixels and photo units.
    pane->ScrollTo(10, 20);
    Point2DDouble image(0, 0), photo(0, 0);
    // At zoom 2 to 2 a view pixel is one image pixel, so 4 and 6 land at 14 and 26 from the origin
    // 10, 20; ten photo units per pixel make that 140 and 260.
    pane->ViewToImage(Point2DDouble(4, 6), image);
    pane->ViewToPhoto(Point2DDouble(4, 6), photo);
    EXPECT_DOUBLE_EQ(image.x(), 14);
    EXPECT_DOUBLE_EQ(image.y(), 26);
    EXPECT_DOUBLE_EQ(photo.x(), 140);
    EXPECT_DOUBLE_EQ(photo.y(), 260);
    pane->PhotoToView(photo);
    EXPECT_DOUBLE_EQ(photo.x(), 4);
    EXPECT_DOUBLE_EQ(photo.y(), 6);
    EXPECT_EQ(pane->IsCropped(), 1);
}

TEST(ImageView, AScrollToTheSamePlaceRequestsNoRepaint) {
    Window window;
    std::unique_ptr<Image> picture(MakePicture(100, 80));
    auto* pane = new CountingPane(VFrame(0, 0, 50, 40), &window.top, 0, picture.get());
    pane->SetHoldUpdates(0);
    t::drain();
    pane->HorizontalScroll(5, 10);
    int x = 0, y = 0;
    pane->GetOrigin(x, y);
    EXPECT_EQ(x, 25);
    int paints = pane->paints;
    // Both calls work out the place already shown, 25 and 0, and return before RepaintAll.
    pane->HorizontalScroll(5, 10);
    pane->VerticalScroll(0, 10);
    EXPECT_EQ(pane->paints, paints);
    pane->VerticalScroll(10, 10);
    pane->GetOrigin(x, y);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(pane->paints, paints + 1);
}

// The pane at a zoom shows what ImageMagick's -sample makes of the same
// source rectangle.
TEST(ImageView, PaintEqualsSampledSourceRectangle) {
    testsupport::TempFolder folder("image-view-test");
    std::unique_ptr<Image> picture(MakePicture(48, 36));
    std::string source = folder.file("source.bmp");
    picture->SetFileName(source.c_str());
    ASSERT_EQ(picture->Save(-1, 95), 0);
    // The cases enlarge twofold, reduce by half, and use an uneven ratio where 50 by 35 view
    // pixels show 33 by 23 image pixels.
    struct Case {
        int n, d, paneW, paneH, x, y;
    } cases[] = {{2, 4, 60, 40, 5, 3}, {4, 2, 20, 15, 2, 1}, {2, 3, 50, 35, 7, 4}};
    for (const Case& c : cases) {
        Window window;
        auto* pane = new ImageView(VFrame(0, 0, c.paneW, c.paneH), &window.top, 0, picture.get());
        pane->SetZoom(c.n, c.d, c.paneW, c.paneH);
        pane->ScrollTo(c.x, c.y);
        pane->SetHoldUpdates(0);
        // ScrollTo asks for no repaint, so one is requested after the hold has ended.
        pane->RepaintAll();
        t::drain();
        const VRect& r = *pane->GetSourceRect();
        std::string name = "pane-" + std::to_string(c.n) + "-" + std::to_string(c.d);
        std::string shot = t::saveWindowPng(pane, name);
        std::string expected = folder.file(name + "-expected.png");
        char geometry[128];
        // The third case gives 33x23+7+4 +repage -sample 50x35!, where the exclamation mark forces
        // that size whatever the proportions.
        std::snprintf(geometry, sizeof geometry, "%dx%d+%d+%d +repage -sample %dx%d!", r.width(),
                      r.height(), r.left, r.top, c.paneW, c.paneH);
        ASSERT_EQ(
            std::system(("convert '" + source + "' -crop " + geometry + " PNG24:'" + expected + "'")
                            .c_str()),
            0);
        std::string metric = folder.file("metric.txt");
        // compare writes its count to the error stream, hence the redirection; its exit status is
        // not used, being nonzero when the pictures differ.
        std::system(
            ("compare -metric AE '" + shot + "' '" + expected + "' null: 2>'" + metric + "'")
                .c_str());
        t::PngPixels got = t::readPng(shot), want = t::readPng(expected);
        // Equal sizes must hold first, because the loop below indexes both buffers by the length
        // of one.
        ASSERT_EQ(got.width, want.width) << name;
        ASSERT_EQ(got.height, want.height) << name;
        int differ = 0;
        for (std::size_t i = 0; i < got.rgb.size(); ++i) differ += got.rgb[i] != want.rgb[i];
        EXPECT_EQ(differ, 0) << name;
        FILE* f = std::fopen(metric.c_str(), "r");
        // Starts empty, so a metric file that cannot be opened fails the comparison with 0.
        char text[64] = {};
        if (f) {
            std::fgets(text, sizeof text, f);
            std::fclose(f);
        }
        EXPECT_STREQ(text, "0") << name;
    }
}

}  // namespace
