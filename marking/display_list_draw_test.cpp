/*
 * Checks what a display list paints by reading pixels back from a real window over a plain grey
 * photograph. A test marks points on the photograph, calls Show to build the window and the list,
 * changes the list or draws a line that inverts pixels, and then judges the pixels read back. They
 * are held against known colours, an earlier reading, a whole repaint or a stored picture. List,
 * pane and window point at each other, so they are taken down in a fixed order, by TearDown or
 * within a loop that calls Show again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "features/feature_collection.h"
#include "features/geom_point.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/display_sel.h"
#include "marking/display_list.h"
#include "marking/epipolar_line.h"
#include "marking/image_graphic_view.h"
#include "marking/photo_view.h"
#include "marking/photo_window_test_support.h"
#include "model/photograph.h"
#include "numerics/point_2d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_port.h"
#include "services/preferences.h"

namespace t = vantrel::testing;

namespace {

// A grey photograph in a window at 1:1 with a display list drawn over it.
class DisplayListDrawTest : public marktest::MarkedPhotoTest {
  protected:
    DisplayListDrawTest() : MarkedPhotoTest("display-list-draw-test") {}
    void SetUp() override {
        MarkedPhotoTest::SetUp();
        const std::string path = folder.file("grey.bmp");
        ASSERT_TRUE(marktest::SaveGreyPicture(path, kW, kH));
        photo->SetFileName(path.c_str());
        photo->SetNumber(1);
    }
    // The pane lets go of the list before the list is destroyed, and the list goes before the
    // window whose pane it draws in. The base comes last, because the list was built on its
    // photograph and features.
    void TearDown() override {
        if (view) view->GetImagePane()->SetDisplayList(nullptr);
        list.reset();
        window.reset();
        MarkedPhotoTest::TearDown();
    }

    // Converter and pane are set before Rebuild makes the items, and the pane gets the list only
    // once it is filled. To call this twice in one test, first detach and reset the list and the
    // window: replacing the window alone would leave the old list pointing at a pane that is gone.
    DisplayList& Show() {
        window = std::make_unique<VView>(VFrame(30, 30, kW + 20, kH + 20), nullptr);
        window->show();
        EXPECT_TRUE(t::waitShown(window.get()));
        view = new PhotoView(photo.get(), window.get(), 0, 0);
        t::drain();
        view->FitZoom(kW + 1, kH + 1);
        ImageGraphicView* pane = view->GetImagePane();
        list = std::make_unique<DisplayList>(photo.get(), features.get());
        list->SetConverter([](ImageView* v, Point2DDouble& p) { v->PhotoToView(p); }, pane);
        list->SetView(pane);
        list->Rebuild();
        pane->SetDisplayList(list.get());
        pane->RepaintAll();
        t::drain();
        return *list;
    }
    // Reads row by row, so pixel (x, y) is at index y * kW + x, 26400 entries in all. The result
    // is empty when the port does not open.
    std::vector<unsigned> Pixels() {
        VPort port(view->GetImagePane());
        std::vector<unsigned> out;
        if (!port.open()) return out;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) out.push_back(port.pixel(x, y).rgb());
        port.close();
        return out;
    }

    static constexpr int kW = 220, kH = 120;
    // Handed to SetControl as a bare pointer, so the fixture keeps it beyond the test body, until
    // TearDown has run.
    std::unique_ptr<GeomPoint> control;
    std::unique_ptr<VView> window;
    // Made with the window as its parent and not deleted here. Null until Show runs; code that
    // resets the window in mid-test must null it too, or TearDown would use a stale pointer.
    PhotoView* view = nullptr;
};

TEST_F(DisplayListDrawTest, SelectedMarkIsARedCrossInABlackBorder) {
    ObjectPoint* op = Point(1);
    Mark(op, 40, 30);
    DisplayList& dl = Show();
    dl.SetVisible(kShowIds, 0);
    // No repaint follows, so the pixels below show that setting the flag draws the mark at once.
    dl.SetMarkFlag(op, kItemSelected);
    VPort port(view->GetImagePane());
    ASSERT_TRUE(port.open());
    // Symbol pixel (2, 2) is the cross, (1, 2) the black border, (0, 0) the
    // photograph (mask 1 bits); the symbol's (4, 4) is the mark.
    EXPECT_EQ(port.pixel(40 - 2, 30 - 2), VColor(255, 0, 0));
    EXPECT_EQ(port.pixel(40, 30), VColor(255, 0, 0));
    // Symbol pixel (x, y) lands at (40 + x - 4, 30 + y - 4), so border pixel (1, 2) is read at
    // (37, 28).
    EXPECT_EQ(port.pixel(40 - 3, 30 - 2), VColor(0, 0, 0));
    EXPECT_EQ(port.pixel(40 - 4, 30 - 4), VColor(128, 128, 128));
    port.close();
}

TEST_F(DisplayListDrawTest, RubberLineDrawnTwiceLeavesTheImage) {
    MarkedPoint* mark = Mark(Point(1), 20, 20);
    DisplayList& dl = Show();
    std::vector<unsigned> before = Pixels();
    dl.StartRubberLine(mark);
    dl.MoveRubberLines(Point2DDouble(140, 100));
    std::vector<unsigned> during = Pixels();
    EXPECT_NE(during, before);
    // This move has to take off the line to (140, 100) before drawing the one to (30, 110), and
    // EndRubberLines takes off the second. A line inverted an odd number of times would remain in
    // the final reading.
    dl.MoveRubberLines(Point2DDouble(30, 110));
    dl.EndRubberLines();
    EXPECT_EQ(Pixels(), before);
}

// A line added between marks already drawn is drawn under them, as a
// whole repaint draws it, whichever way it comes in.
TEST_F(DisplayListDrawTest, ALineAddedLeavesItsMarksDrawnOverIt) {
    for (bool byPoint : {false, true}) {
        SCOPED_TRACE(byPoint);
        ObjectPoint *a = Point(byPoint ? 3 : 1), *b = Point(byPoint ? 4 : 2);
        Mark(a, 30, 40);
        Mark(b, 170, 90);
        DisplayList& dl = Show();
        // Made after Show has built the list, so its item can come only from the add call being
        // tested.
        Line* line = NewLine(a, b);
        if (byPoint)
            dl.AddFeaturesOfPoint(b);
        else
            dl.AddFeature(line);
        // Read before the repaint, so this holds what the add call alone drew.
        const std::vector<unsigned> added = Pixels();
        view->GetImagePane()->RepaintAll();
        t::drain();
        EXPECT_EQ(added, Pixels());
        // Same order as in TearDown, needed here because the next pass calls Show again.
        view->GetImagePane()->SetDisplayList(nullptr);
        list.reset();
        window.reset();
        view = nullptr;
    }
}

TEST_F(DisplayListDrawTest, EpipolarLineDrawnTwiceLeavesTheImage) {
    Show();
    std::vector<unsigned> before = Pixels();
    Point2DDouble tick(80, 60);
    // The constructor already draws the line, so the Draw call below is the second inversion and
    // takes it off.
    EpipolarLine line(view->GetImagePane(), Point2DDouble(5, 10), Point2DDouble(150, 110), &tick);
    std::vector<unsigned> drawn = Pixels();
    EXPECT_NE(drawn, before);
    line.Draw();
    // The tick crosses the line 12 pixels to each side: some 19 pixels more.
    auto changed = [&before](const std::vector<unsigned>& now) {
        int n = 0;
        for (size_t i = 0; i < now.size(); ++i) n += now[i] != before[i];
        return n;
    };
    // Same end points without a tick, so the difference between the two counts is the tick alone.
    EpipolarLine bare(view->GetImagePane(), Point2DDouble(5, 10), Point2DDouble(150, 110), nullptr);
    int withoutTick = changed(Pixels());
    bare.Draw();
    // The line runs (145, 100), about 176 long, so a tick reaching 12 across it spans 12 * 145 /
    // 176, or about 10 rows, each way. That makes some 20 pixels, less what it shares with the
    // line.
    EXPECT_GE(changed(drawn) - withoutTick, 18);
    EXPECT_EQ(Pixels(), before);
    // Without length there is no tick to draw, and nothing breaks.
    EpipolarLine dot(view->GetImagePane(), Point2DDouble(40, 40), Point2DDouble(40, 40), &tick);
    dot.Draw();
    EXPECT_EQ(Pixels(), before);
}

// A mark drawn again while the epipolar line or a rubber line runs through
// it: taking the line off leaves the mark as a whole repaint draws it.
TEST_F(DisplayListDrawTest, AMarkRedrawnUnderAnInvertedLineKeepsItsPixels) {
    for (bool epipolar : {true, false}) {
        SCOPED_TRACE(epipolar);
        ObjectPoint* op = Point(epipolar ? 1 : 2);
        // Point (60, 60) lies on the diagonal from (10, 10) to (110, 110) that both kinds of line
        // follow, so the line crosses the symbol.
        Mark(op, 60, 60);
        MarkedPoint* anchor = Mark(Point(epipolar ? 3 : 4), 10, 10);
        DisplayList& dl = Show();
        ImageGraphicView* pane = view->GetImagePane();
        std::unique_ptr<EpipolarLine> line;
        if (epipolar) {
            line = std::make_unique<EpipolarLine>(pane, Point2DDouble(10, 10),
                                                  Point2DDouble(110, 110), nullptr);
            // The list inverts the pane's epipolar line around an item it redraws, so the pane
            // must know the line and show it before the flag is set.
            pane->SetEpipolarLine(line.get());
            pane->SetShowEpipolar(1);
        } else {
            dl.StartRubberLine(anchor);
            dl.MoveRubberLines(Point2DDouble(110, 110));
        }
        // Redraws the mark while the line is on screen. If the line were not inverted before and
        // after, the new pixels would lie over it, and taking the line off would invert them
        // instead of restoring them.
        dl.SetMarkFlag(op, kItemSelected);
        if (epipolar) {
            // Taken off the screen first, then withdrawn from the pane, so that the repaint below
            // does not draw it again and the pane keeps no pointer to it when it is destroyed at
            // the end of the pass.
            line->Draw();
            pane->SetShowEpipolar(0);
            pane->SetEpipolarLine(nullptr);
        } else {
            dl.EndRubberLines();
        }
        const std::vector<unsigned> shown = Pixels();
        pane->RepaintAll();
        t::drain();
        EXPECT_EQ(shown, Pixels());
        pane->SetDisplayList(nullptr);
        list.reset();
        window.reset();
        view = nullptr;
    }
}

// The golden picture: marks of each kind and colour, both kinds of line and
// a tinted surface. VANTREL_WRITE_GOLDEN=1 writes it anew.
TEST_F(DisplayListDrawTest, DrawsTheGoldenPicture) {
    ObjectPoint *normal = Point(1), *ctl = Point(2), *sel = Point(3), *ref = Point(4),
                *scale = Point(5);
    control = std::make_unique<GeomPoint>();
    ctl->SetControl(1, control.get());
    Mark(normal, 20, 20);
    Mark(ctl, 60, 20);
    Mark(sel, 100, 20);
    Mark(ref, 140, 20);
    Mark(scale, 20, 60);
    Mark(Point(6), 60, 60, MarkedPoint::EpipolarMark);
    Mark(Point(7), 100, 60, MarkedPoint::SurfaceMark);
    photo->AddFiducialMark(Point2DDouble(140, 60), nullptr);
    ObjectPoint *a = Point(8), *b = Point(9), *c = Point(10);
    Mark(a, 15, 105);
    Mark(b, 75, 80);
    Mark(c, 75, 110);
    NewLine(a, b, 0);
    NewLine(b, c, 1);
    ObjectPoint *d = Point(11), *e = Point(12), *f = Point(13);
    Mark(d, 95, 80);
    Mark(e, 150, 80);
    Mark(f, 120, 115);
    auto* element = new SurfaceElement();
    element->AddObjectPoint(d);
    element->AddObjectPoint(e);
    element->AddObjectPoint(f);
    // All three corners are marked on the photograph, which a feature needs to get an item in the
    // list.
    features->add(element);
    auto* cylinder = new Cylinder();
    features->add(cylinder);
    auto* cylinderMark = new CylinderMark();
    cylinderMark->SetCylinder(cylinder);
    // Two edge points near the top, then two near the bottom, the left one first in each pair.
    const double edges[4][2] = {{170, 15}, {205, 20}, {172, 95}, {208, 100}};
    for (int i = 0; i < 4; ++i)
        cylinderMark->SetPoint(i, new CylinderPoint(Point2DRandom(RandomVariable(edges[i][0]),
                                                                  RandomVariable(edges[i][1])),
                                                    nullptr));
    photo->AddCylinderMark(cylinderMark);
    // Fixed before anything is drawn, so the tint does not hang on a default; 2 tints one pixel in
    // four.
    prefs->PutString("SelPatternOpacity", "2", "General");
    DisplayList& dl = Show();
    ASSERT_EQ(dl.CylinderItems().size(), 1u);
    dl.SetVisible(kShowIds, 0);
    dl.SetMarkFlag(sel, kItemSelected);
    dl.SetMarkFlag(ref, kItemReference);
    dl.SetMarkFlag(scale, kItemScale);
    view->GetImagePane()->RepaintAll();
    t::drain();
    std::string shot = t::saveWindowPng(view->GetImagePane(), "display_list_golden.png");
    std::string golden = std::string(VANTREL_MARKING_TESTDATA) + "/display_list_golden.png";
    // Only the variable's presence counts, whatever its value. The new picture is copied first, so
    // the comparison below then reads the same image twice.
    if (std::getenv("VANTREL_WRITE_GOLDEN")) {
        ASSERT_EQ(std::system(("cp " + shot + " " + golden).c_str()), 0);
    }
    t::PngPixels got = t::readPng(shot), want = t::readPng(golden);
    ASSERT_FALSE(want.empty());
    // Sizes must agree before the loop, which indexes the golden pixels by the length of the new
    // ones.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int differing = 0;
    for (size_t i = 0; i < got.rgb.size(); ++i) differing += got.rgb[i] != want.rgb[i];
    EXPECT_EQ(differing, 0) << shot;
}

// Each opacity tints its share of the triangle: all, one in four, one in
// sixteen, one in sixty-four; none a cross hatch.
TEST_F(DisplayListDrawTest, SurfaceTintDensityFollowsTheSetting) {
    ObjectPoint *a = Point(1), *b = Point(2), *c = Point(3);
    Mark(a, 10, 10);
    Mark(b, 210, 10);
    Mark(c, 10, 110);
    auto* element = new SurfaceElement();
    element->AddObjectPoint(a);
    element->AddObjectPoint(b);
    element->AddObjectPoint(c);
    features->add(element);
    DisplayList& dl = Show();
    int counts[5] = {};
    for (int opacity = 0; opacity <= 4; ++opacity) {
        // The bare photograph, then the surface alone at this opacity.
        dl.SetVisibleBits(0);
        view->GetImagePane()->RepaintAll();
        t::drain();
        dl.SetVisibleBits(kShowSurfaces);
        // Changed after the item was made, so the drawing has to follow the setting as it stands
        // now.
        prefs->PutString("SelPatternOpacity", std::to_string(opacity).c_str(), "General");
        std::vector<unsigned> before = Pixels();
        dl.DrawFeatureItem(dl.SurfaceItems()[0]);
        std::vector<unsigned> after = Pixels();
        for (size_t i = 0; i < after.size(); ++i) counts[opacity] += after[i] != before[i];
    }
    EXPECT_GT(counts[1], 7000);  // about 200 x 100 / 2 within the pane
    for (int k = 2; k <= 4; ++k) {
        // Each step should tint a quarter as much, roughly 10000, 2500, 625 and 156 pixels; ratios
        // from 3.2 to 4.8 pass, which leaves room for the triangle's edges.
        EXPECT_NEAR(double(counts[k - 1]) / counts[k], 4, 0.8) << k;
    }
    EXPECT_GT(counts[0], 0);  // the cross hatch
    EXPECT_LT(counts[0], counts[1]);
}

}  // namespace
