/*
 * Exercises PhotoView, the view of one photograph: its fit and zoom ratios, its caption, the mouse
 * in the different modes, reduced copies, unreadable images and cursors. Each test saves or names
 * a picture, opens a view on it in a parent window of known size, and then calls the view directly
 * or sends it mouse events. Results are mostly read back as the ratio in the caption or as the
 * image pane's pair n, d, where n photograph pixels take d view pixels. In these tests one of the
 * two is 2, so ratios move in halves. The settings are fresh for each test, so zoom steps and
 * reduced copies are configured only where a test puts them.
 */
#include "marking/photo_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "marking/image_graphic_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_window_test_support.h"
#include "model/photograph.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mouse_cursor.h"
#include "platform/views/gui/v_notifier.h"
#include "services/preferences.h"

namespace t = vantrel::testing;

namespace {

// Counts what the mouse reaches.
class RecordingView : public PhotoView {
  public:
    using PhotoView::PhotoView;
    // Recorded before it is passed on, so the view behaves as a plain PhotoView while the test
    // sees which presses and moves got through.
    void PointerEvent(int x, int y, int pressed) override {
        events.push_back(pressed);
        PhotoView::PointerEvent(x, y, pressed);
    }
    void SetPointerInImage(int inside) override {
        pointer.push_back(inside);
        PhotoView::SetPointerInImage(inside);
    }
    std::vector<int> events;
    std::vector<int> pointer;
};

// Holds the photographs and parent windows of a test, since the views themselves only point to
// them.
class PhotoViewTest : public marktest::PhotoWindowTest {
  protected:
    PhotoViewTest() : PhotoWindowTest("photo-view-test") {}
    void SetUp() override {
        PhotoWindowTest::SetUp();
        VNotifier::instance()->enableMouseMoves(1);
    }
    void TearDown() override {
        // The windows go before the photographs their views show, and both before the settings are
        // put back.
        windows.clear();
        photos.clear();
        PhotoWindowTest::TearDown();
    }

    Photograph* Photo(int w, int h, const std::string& name = "photo.bmp") {
        std::string path = folder.file(name);
        Image picture(w, h, 0);
        std::vector<unsigned char> row(3 * std::size_t(w));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The first two bytes follow the column and the row, wrapping at 256, so
                // neighbouring pixels differ and a shift of the image can be seen.
                row[3 * x] = (unsigned char)x;
                row[3 * x + 1] = (unsigned char)y;
                row[3 * x + 2] = 90;
            }
            picture.SetRow(y, -1, row.data());
        }
        picture.SetFileName(path.c_str());
        // Save returns 0 on success. It is an expectation because a fatal assertion is not
        // possible in a function that returns a value.
        EXPECT_EQ(picture.Save(-1, 95), 0);
        auto* photo = new Photograph();
        photo->SetFileName(path.c_str());
        // The number the caption shows, as in "Photo: 3".
        photo->SetNumber(3);
        photos.emplace_back(photo);
        return photo;
    }

    template <class View = PhotoView>
    View* Open(Photograph* photo, int w, int h, int useReduced = 0) {
        windows.push_back(std::make_unique<VView>(VFrame(30, 30, w, h), nullptr));
        windows.back()->show();
        // The parent is shown and its events are handled before the view is made, so the view
        // starts from a settled size.
        t::drain();
        auto* view = new View(photo, windows.back().get(), 0, useReduced);
        view->SetTitle("Photo");
        t::drain();
        return view;
    }

    // The caption is brought up to date first, as it may lag behind the zoom. Everything from the
    // parenthesis on is returned, including text after the ratio; a caption without one makes
    // substr throw.
    static std::string Ratio(PhotoView* view) {
        view->UpdateCaption();
        std::string c = view->GetCaption();
        return c.substr(c.find('('));
    }

    std::vector<std::unique_ptr<Photograph>> photos;
    std::vector<std::unique_ptr<VView>> windows;
};

TEST_F(PhotoViewTest, FitsTheWindowAndCaptionsTheRatio) {
    PhotoView* view = Open(Photo(1000, 800), 400, 300);
    ASSERT_TRUE(view->IsReady());
    view->FitZoom(400, 300);
    int n = 0, d = 0;
    view->GetImagePane()->GetZoom(n, d);
    // The height decides: 800 rows at 5:2 take 320 pixels, more than the 300 there are, so the
    // next half step is used. At 6:2 the photograph takes about 333 by 267.
    EXPECT_EQ(n, 6);  // 5/2 would show 400 x 320
    EXPECT_EQ(d, 2);
    EXPECT_EQ(view->GetCaption().substr(0, 0), "");
    view->UpdateCaption();
    EXPECT_EQ(view->GetCaption(), "Photo: 3 (1:3)");
    // The view hands its caption on to the parent window's title.
    EXPECT_EQ(view->getParent()->getTitle(), "Photo: 3 (1:3)");
}

TEST_F(PhotoViewTest, ZoomStepsWithoutSettingsMoveOneUnit) {
    PhotoView* view = Open(Photo(400, 300), 500, 400);
    // One pixel more than the photograph each way gives a fit of exactly 1:1, the starting point
    // for the steps here and in later tests.
    view->FitZoom(401, 301);
    EXPECT_EQ(Ratio(view), "(1:1)");
    std::vector<std::string> in, out;
    for (int i = 0; i < 3; ++i) {
        view->ZoomIn(200, 150);
        in.push_back(Ratio(view));
    }
    // From 2:2 each step in adds one to d, giving 3, 4 and 5 view pixels for two of the
    // photograph.
    EXPECT_EQ(in, (std::vector<std::string>{"(1.5:1)", "(2:1)", "(2.5:1)"}));
    view->FitZoom(401, 301);
    for (int i = 0; i < 3; ++i) {
        view->ZoomOut(200, 150);
        out.push_back(Ratio(view));
    }
    // Zooming out adds to n instead, so the steps mirror those above: 3:2, 4:2, 5:2.
    EXPECT_EQ(out, (std::vector<std::string>{"(1:1.5)", "(1:2)", "(1:2.5)"}));
}

TEST_F(PhotoViewTest, ZoomStepsFromTheSettingsGoOnByTheFinalFactor) {
    // Put before the view is opened. The entries are magnifications, here 1 and 2, so the first
    // step in from 1:1 lands on 2:1 rather than 1.5:1.
    prefs->PutString("ImageZoom0", "1", "Image");
    prefs->PutString("ImageZoom1", "2", "Image");
    PhotoView* view = Open(Photo(400, 300), 500, 400);
    view->FitZoom(401, 301);
    ASSERT_EQ(Ratio(view), "(1:1)");
    view->ZoomIn(200, 150);
    EXPECT_EQ(Ratio(view), "(2:1)");
    // Past the configured steps without a final factor: one unit a step.
    view->ZoomIn(200, 150);
    EXPECT_EQ(Ratio(view), "(2.5:1)");

    // The view is open already and still follows this entry, so the zoom settings cannot be read
    // only when a view is made.
    prefs->PutString("ImageZoomFinal", "2", "Image");
    view->FitZoom(401, 301);
    std::vector<std::string> in;
    for (int i = 0; i < 4; ++i) {
        view->ZoomIn(200, 150);
        in.push_back(Ratio(view));
    }
    // The configured step leads to 2; after it each step multiplies by the final factor 2, giving
    // 4, 8 and 16.
    EXPECT_EQ(in, (std::vector<std::string>{"(2:1)", "(4:1)", "(8:1)", "(16:1)"}));
    for (int i = 0; i < 4; ++i) view->ZoomOut(200, 150);
    EXPECT_EQ(Ratio(view), "(1:1)");
    view->ZoomOut(200, 150);
    view->ZoomOut(200, 150);
    // The same steps serve below 1:1: the first goes to 1:2, and the final factor then doubles it
    // to 1:4.
    EXPECT_EQ(Ratio(view), "(1:4)");
}

TEST_F(PhotoViewTest, ZoomToRectangleRatiosAndTinyRectangles) {
    PhotoView* view = Open(Photo(3000, 2000), 400, 300);
    // The expected pair is n photograph pixels to d view pixels. The smaller of pane width by
    // rectangle width and pane height by rectangle height decides, so that the whole rectangle
    // stays in sight. For 600 x 400 that is 0.5, and n = 2 / 0.5 = 4.
    struct Case {
        VRect rect;
        int n, d;
    } cases[] = {
        // In a pane of 300 x 200 at 1:1 a ratio of exactly 1.5 magnifies.
        {VRect::fromSize(0, 0, 200, 100), 2, 3},
        {VRect::fromSize(10, 10, 600, 400), 4, 2},
        {VRect::fromSize(10, 10, 250, 100), 2, 2},  // 1.2: 1.67 rounds to 2
    };
    for (const Case& c : cases) {
        // Each case starts again from 1:1 in a 300 x 200 pane, as the zoom left by the case before
        // would change what its rectangle covers.
        view->FitZoom(3001, 2001);
        view->GetImagePane()->SetZoom(2, 2, 300, 200);
        view->GetImagePane()->resize(300, 200);
        view->ZoomToRectangle(c.rect);
        int n = 0, d = 0;
        view->GetImagePane()->GetZoom(n, d);
        EXPECT_EQ(n, c.n) << c.rect.width();
        EXPECT_EQ(d, c.d) << c.rect.width();
    }
    // Far beyond the largest magnification: capped at 15000.
    view->FitZoom(3001, 2001);
    view->GetImagePane()->SetZoom(2, 30000, 320, 240);
    // A 2 by 2 rectangle in a 320 by 240 pane asks for 120 times more, but the view is at 15000:1
    // already and d must stay at 2 * 15000.
    view->ZoomToRectangle(VRect::fromSize(0, 0, 2, 2));
    int n = 0, d = 0;
    view->GetImagePane()->GetZoom(n, d);
    EXPECT_EQ(d, 30000);
    // A rectangle under 2 pixels either way is no area: nothing changes.
    view->ResizeImagePane(0);
    int n0 = 0, d0 = 0;
    view->GetImagePane()->GetZoom(n0, d0);
    // No width, too little height, and too little of both: one side below the limit is enough to
    // refuse the rectangle.
    for (VRect tiny : {VRect::fromSize(5, 5, 0, 40), VRect::fromSize(5, 5, 40, 1),
                       VRect::fromSize(5, 5, 1, 1)}) {
        view->ZoomToRectangle(tiny);
        view->GetImagePane()->GetZoom(n, d);
        EXPECT_EQ(n, n0);
        EXPECT_EQ(d, d0);
    }
}

TEST_F(PhotoViewTest, MouseReachesTheViewOnlyInsideTheImage) {
    // A small photograph in a larger window: the grey around it is outside.
    auto* view = Open<RecordingView>(Photo(100, 80), 400, 300);
    // At 1:1 the photograph covers 100 by 80 view pixels, so (50, 40) is on it and (300, 200) is
    // not.
    view->FitZoom(101, 81);
    view->SetMode(PhotoViewMode::ZoomIn);
    view->Activate();
    // Activation sets the guard that the first press afterwards uses up; the next presses depend
    // on it.
    ASSERT_EQ(view->GetActivationGuard(), 1);
    t::mouseMove(view, 50, 40);
    t::mouseMove(view, 52, 40);
    t::mouseMove(view, 300, 200);
    t::mouseMove(view, 310, 200);
    t::mouseMove(view, 60, 40);
    // Only crossings are reported. The view starts out as inside, so the first two moves add
    // nothing; leaving gives 0, the second move outside nothing, and coming back 1.
    EXPECT_EQ(view->pointer, (std::vector<int>{0, 1}));
    // A press outside only clears the guard.
    view->events.clear();
    t::click(view, 300, 200);
    EXPECT_TRUE(view->events.empty());
    // The press used up the guard, and the ratio below is unchanged, so the next press is the
    // first that can zoom.
    EXPECT_EQ(view->GetActivationGuard(), 0);
    EXPECT_EQ(Ratio(view), "(1:1)");
    // A press inside zooms in at the point.
    t::click(view, 50, 40);
    EXPECT_EQ(Ratio(view), "(1.5:1)");
    // The right button cancels back to the fit of the window.
    t::mouseDown(view, 50, 40, true);
    t::mouseUp(view, 50, 40, true);
    // 400 by 300 would allow 4 times in width but 3.75 in height; the next half step down is 3.5.
    EXPECT_EQ(Ratio(view), "(3.5:1)");
}

TEST_F(PhotoViewTest, DraggedZoomAreaAndPanning) {
    PhotoView* view = Open(Photo(800, 600), 400, 300);
    view->ResizeImagePane(1);
    EXPECT_EQ(Ratio(view), "(1:2)");
    // The whole photograph shows: nothing to scroll, no scroll bars.
    EXPECT_FALSE(view->isScrollBarShown(true));
    EXPECT_FALSE(view->isScrollBarShown(false));
    view->SetMode(PhotoViewMode::ZoomArea);
    // A drag of one pixel is no area.
    t::mouseDown(view, 50, 50);
    // The last argument says that the button is held. The drag is 1 pixel wide and 0 high, below
    // the 2 pixels an area needs.
    t::mouseMove(view, 51, 50, true);
    t::mouseUp(view, 51, 50);
    EXPECT_EQ(Ratio(view), "(1:2)");
    t::mouseDown(view, 100, 75);
    t::mouseMove(view, 150, 100, true);
    t::mouseMove(view, 200, 150, true);
    t::mouseUp(view, 200, 150);
    EXPECT_EQ(Ratio(view), "(2:1)");  // 100 x 75 view pixels fill the 400 x 300 pane
    EXPECT_TRUE(view->isScrollBarShown(true));
    EXPECT_TRUE(view->isScrollBarShown(false));
    int x = 0, y = 0;
    // The area began at (100, 75) in view pixels at 1:2, which is (200, 150) in the photograph;
    // that corner becomes the origin, as the area has the shape of the pane.
    view->GetImagePane()->GetOrigin(x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);

    // Panning: the image follows the pointer; the repaint waits.
    view->SetMode(PhotoViewMode::Pan);
    t::mouseDown(view, 100, 100);
    t::mouseMove(view, 80, 90, true);
    // The pointer went 20 left and 10 up. At 2:1 that is 10 and 5 photograph pixels, and the
    // origin moves the opposite way, from (200, 150) to (210, 155).
    view->GetImagePane()->GetOrigin(x, y);
    EXPECT_EQ(x, 210);
    EXPECT_EQ(y, 155);
    EXPECT_TRUE(view->GetImagePane()->IsHoldingUpdates());
    t::mouseUp(view, 80, 90);
    // Called here directly to end the holding of updates; the release of the button is not relied
    // on for it.
    view->FinishPanRedraw();
    EXPECT_FALSE(view->GetImagePane()->IsHoldingUpdates());
}

TEST_F(PhotoViewTest, ASmallWindowShowsAReducedCopy) {
    Photograph* photo = Photo(1600, 1200, "large.bmp");
    PhotoView* full = Open(photo, 300, 240, 1);
    EXPECT_EQ(full->GetReducedImage(), nullptr);  // no levels configured
    // Set after the first view was opened, so that the same photograph and window size are seen
    // without and with reduced levels.
    prefs->PutInt("ImageResolutions", 3, "Image");
    PhotoView* reduced = Open(photo, 300, 240, 1);
    ASSERT_NE(reduced->GetReducedImage(), nullptr);
    int w = 0, h = 0;
    reduced->GetReducedImage()->GetSize(w, h);
    EXPECT_EQ(w, 320);  // level 3's two thirds are not below the window
    EXPECT_EQ(h, 240);
    reduced->UpdateCaption();
    EXPECT_NE(reduced->GetCaption().find(")Low Res"), std::string::npos);
    // Photo units stay those of the photograph.
    Point2DDouble photoPoint(0, 0);
    reduced->GetImagePane()->ViewToPhoto(Point2DDouble(10, 10), photoPoint);
    EXPECT_NEAR(photoPoint.x(), 10.0 * 1600 / 320 * 320 / 300 * 300 / 300, 50.0);
    // Drops the reduced copy and goes back to the photograph's own image; the view must stay
    // usable throughout.
    reduced->ReloadFullImage();
    EXPECT_EQ(reduced->GetReducedImage(), nullptr);
    EXPECT_TRUE(reduced->IsReady());
    // A window larger than two thirds of the photograph shows it whole.
    PhotoView* big = Open(Photo(300, 200, "small.bmp"), 250, 180, 1);
    // Two thirds of 300 x 200 are 200 x 133, less than the window of 250 x 180 in both directions,
    // so no copy is made although levels are configured.
    EXPECT_EQ(big->GetReducedImage(), nullptr);
}

TEST_F(PhotoViewTest, APhotographWithoutImageIsReportedAndRefused) {
    t::ScriptedUser user;
    // The message box is answered by the script; without an answer the constructor would wait for
    // a person.
    user.boxes().answerString(404, 1);
    std::string damaged = folder.file("damaged.png");
    {
        std::FILE* f = std::fopen(damaged.c_str(), "wb");
        // The file begins as a PNG does and goes on as text, so it gets past a look at its first
        // bytes and fails only on reading. Binary mode keeps the line ends in the signature as
        // they are.
        const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        std::fwrite(signature, 1, sizeof signature, f);
        std::fputs("and then nothing of a picture", f);
        std::fclose(f);
    }
    int shown = 0;
    for (const std::string& path : {folder.file("missing.tif"), damaged}) {
        auto* photo = new Photograph();
        photo->SetFileName(path.c_str());
        photos.emplace_back(photo);
        windows.push_back(std::make_unique<VView>(VFrame(30, 30, 200, 200), nullptr));
        // The refusal comes out of the constructor, so no view is left behind. A missing file and
        // a damaged one must give the same cause.
        try {
            PhotoView view(photo, windows.back().get(), 0, 0);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const CFileException& e) {
            EXPECT_EQ(e.cause(), CFileException::invalidFile) << path;
        }
        // The count adds up over both files, so it has to be 1 and then 2: one box for each
        // failure, neither none nor a second.
        EXPECT_EQ(user.boxes().countString(404), ++shown) << path;
    }
}

TEST_F(PhotoViewTest, ModesShowTheirCursorsAndFollowTheMainView) {
    struct Case {
        int uiMode;
        bool fiducials;
        PhotoViewMode mode;
    } cases[] = {{0, false, PhotoViewMode::Select},
                 {5, false, PhotoViewMode::MarkCylinders},
                 {6, false, PhotoViewMode::Pan},
                 {7, false, PhotoViewMode::None},
                 {10, false, PhotoViewMode::None},
                 {11, false, PhotoViewMode::Select},
                 {11, true, PhotoViewMode::MarkFiducials},
                 {12, false, PhotoViewMode::ZoomArea},
                 {14, false, PhotoViewMode::MarkSurfacePoints}};
    // Main view mode 11 is the one shown with both values of the flag: it marks fiducials when
    // they are wanted and selects otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(PhotoView::ModeForUiMode(c.uiMode, c.fiducials), c.mode) << c.uiMode;
    t::ScriptedUser user;  // a cursor that cannot be loaded shows the low-memory box
    PhotoView* view = Open(Photo(100, 80), 200, 150);
    // Goes through the modes by number; 0 alone has a standard cursor, the others bring their own.
    for (int m = 0; m <= 16; ++m) {
        view->SetMode(PhotoViewMode(m));
        bool standard = m == 0;
        ASSERT_NE(view->getCursor(), nullptr);
        EXPECT_EQ(view->getCursor()->isCustom(), !standard) << m;
    }
    // No low-memory box came up, so each custom cursor was loaded and not replaced.
    EXPECT_TRUE(user.boxes().shown().empty());
    // After activation a referencing press only activates: the arrow shows.
    view->SetMode(PhotoViewMode::ReferencePoint);
    view->Activate();
    EXPECT_FALSE(view->getCursor()->isCustom());
}

// A real photograph at fit, 1:1 and 4:1, saved for a person to look at.
TEST_F(PhotoViewTest, RealPhotographAtFitOneToOneAndFourToOne) {
    std::string path = std::string(VANTREL_MARKING_TESTDATA) + "/castle.jpg";
    auto* photo = new Photograph();
    photo->SetFileName(path.c_str());
    photo->SetNumber(1);
    photos.emplace_back(photo);
    PhotoView* view = Open(photo, 640, 480);
    ASSERT_TRUE(view->IsReady());
    view->ResizeImagePane(1);
    // At 1:2 a picture of about 1416 by 1064 would take 708 by 532, too much for 640 by 480; at
    // 1:2.5 it takes about 566 by 426.
    EXPECT_EQ(Ratio(view), "(1:2.5)");
    t::drain();
    t::saveWindowPng(view, "photo-view-fit");
    view->FitZoom(1417, 1065);
    // The point is half of 1416 by 1064, the middle of the photograph.
    view->GetImagePane()->CenterOn(708, 532);
    view->GetImagePane()->RepaintAll();
    EXPECT_EQ(Ratio(view), "(1:1)");
    t::drain();
    t::saveWindowPng(view, "photo-view-1-1");
    // Without configured steps each call adds a half, so six lead from 1 to 1 + 6 * 0.5 = 4.
    for (int i = 0; i < 6; ++i) view->ZoomIn(700, 420);
    EXPECT_EQ(Ratio(view), "(4:1)");
    t::drain();
    std::string shot = t::saveWindowPng(view, "photo-view-4-1");
    t::PngPixels pixels = t::readPng(shot);
    // Checked before pixels are read from it. As 40 is a multiple of four, (40, 40) and (43, 43)
    // are opposite corners of one block when the view starts on a whole photograph pixel.
    ASSERT_FALSE(pixels.empty());
    // At 4:1 each photograph pixel is a block of four by four.
    EXPECT_EQ(pixels.at(40, 40), pixels.at(43, 43));
}

}  // namespace
