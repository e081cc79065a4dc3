// A person's road through marking a real pair of photographs: a new
// project, the two photographs imported and opened, points marked on each,
// the project saved and opened again with every mark where it was put.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "marking/display_list.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "numerics/point_2d_random.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "projectui/photo_control.h"
#include "services/changable_collection.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

using apptest::AppTest;
namespace fs = std::filesystem;

struct Placed {
    std::string file;
    double x, y;
};

std::vector<Placed> MarksOf(Project* project) {
    std::vector<Placed> out;
    for (VObject* p : *project->GetPhotoCollection()->GetPhotographs()) {
        auto* photo = static_cast<Photograph*>(p);
        for (VObject* m : *photo->GetMarkedPoints()) {
            Point2DRandom at;
            static_cast<MarkedPoint*>(m)->GetPosition(at);
            out.push_back({fs::path(photo->GetFileName().str()).filename().string(),
                           at.x().getValue(), at.y().getValue()});
        }
    }
    return out;
}

class MarkingRoadTest : public AppTest {
  protected:
    // A new project of the real pair of photographs, in a frame on the screen.
    XqView& NewProjectOfThePair() {
        fs::create_directories(dir / "pair");
        for (const char* name : {"100_7101.jpg", "100_7102.jpg"})
            fs::copy_file(fs::path(VANTREL_APP_TESTDATA) / "sceaux_castle" / name,
                          dir / "pair" / name);
        fileAnswers.push_back((dir / "pair" / "100_7101.jpg").string());
        XqView& v = Make();
        v.Frame()->resize(1100, 800);
        v.Frame()->show();
        apptest::ScriptNewProject(User(), "Sceaux castle", "Castle camera", 2);
        Fire(ids::kCmdNewProject);
        return v;
    }
};

TEST_F(MarkingRoadTest, MarkARealPairSaveAndOpenAgainWithEveryMarkInPlace) {
    XqView& v = NewProjectOfThePair();
    ASSERT_NE(v.GetProject(), nullptr);
    ASSERT_EQ(v.GetProject()->GetPhotoCollection()->GetPhotographs()->count(), 2);
    if (v.GetPhotographsDialog()) v.GetPhotographsDialog()->hide();

    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    std::vector<MdiPhotoView*> windows;
    for (VMdiView* child : v.Frame()->mdiChildren())
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) windows.push_back(w);
    ASSERT_EQ(windows.size(), 2u);
    Fire(ids::kCmdMarkPoints);
    const int spots[8][2] = {{40, 40},   {120, 60}, {200, 90},  {90, 150},
                             {160, 200}, {60, 230}, {230, 170}, {140, 120}};
    std::vector<Placed> expected;
    for (MdiPhotoView* window : windows) {
        v.Frame()->activate(window);
        t::drain();
        MarkPhotoView* photoView = window->GetMarkPhotoView();
        ASSERT_NE(photoView, nullptr);
        for (const auto& spot : spots) {
            t::click(photoView, spot[0], spot[1]);
            Point2DDouble q(0, 0);
            photoView->GetImagePane()->ViewToPhoto(Point2DDouble(spot[0], spot[1]), q);
            expected.push_back(
                {fs::path(photoView->GetPhotograph()->GetFileName().str()).filename().string(),
                 q.x(), q.y()});
        }
        // And a line: two presses in Mark Lines, then Escape ends it.
        Fire(ids::kCmdMarkLines);
        for (const auto& spot : {std::array<int, 2>{60, 300}, std::array<int, 2>{250, 280}}) {
            t::click(photoView, spot[0], spot[1]);
            Point2DDouble q(0, 0);
            photoView->GetImagePane()->ViewToPhoto(Point2DDouble(spot[0], spot[1]), q);
            expected.push_back(
                {fs::path(photoView->GetPhotograph()->GetFileName().str()).filename().string(),
                 q.x(), q.y()});
        }
        v.FinishOperation();
        Fire(ids::kCmdMarkPoints);
        t::drain();
        EXPECT_EQ(photoView->GetPhotograph()->GetMarkedPoints()->count(), 10);
    }
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 20);
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 2);
    t::saveWindowPng(v.Frame(), "app-marking-road-marked");
    const std::vector<Placed> marked = MarksOf(v.GetProject());
    ASSERT_EQ(marked.size(), expected.size());
    for (std::size_t i = 0; i < marked.size(); ++i) {
        EXPECT_EQ(marked[i].file, expected[i].file);
        EXPECT_NEAR(marked[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(marked[i].y, expected[i].y, 1e-9) << i;
    }

    const std::string file = (dir / "castle.zvr").string();
    fileAnswers.push_back(file);
    Fire(ids::kCmdSaveProjectAs);
    EXPECT_FALSE(v.IsModified());
    Fire(ids::kCmdExit);
    ASSERT_TRUE(v.IsClosed());

    XqView& again = Make();
    ASSERT_EQ(again.OpenStartupArgument(file.c_str()), 1);
    const std::vector<Placed> read = MarksOf(again.GetProject());
    EXPECT_EQ(again.GetProject()->GetFeatures()->count(), 2);
    ASSERT_EQ(read.size(), marked.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].file, marked[i].file);
        EXPECT_NEAR(read[i].x, marked[i].x, 1e-9) << i;
        EXPECT_NEAR(read[i].y, marked[i].y, 1e-9) << i;
    }
    // Opened again, the windows draw every mark.
    again.Frame()->resize(1100, 800);
    again.Frame()->show();
    again.RunCommand(ids::kCmdOpenAllPhotos);
    t::drain();
    ASSERT_EQ(again.Frame()->mdiChildren().size(), 2u);
    t::saveWindowPng(again.Frame(), "app-marking-road-reopened");
    for (VMdiView* child : again.Frame()->mdiChildren()) {
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) {
            EXPECT_EQ(w->GetMarkPhotoView()->GetDisplayList()->PointItems().size(), 10u);
            EXPECT_EQ(w->GetMarkPhotoView()->GetDisplayList()->LineItems().size(), 1u);
        }
    }
}

// The number of pixels where the screen shows the pane otherwise than a
// fresh paint of it does: what a rubber line or band left behind, or a
// mark drawn over since.
int TrailPixels(VWindow* pane) {
    const t::PngPixels shown = t::shownPixels(pane);
    pane->invalidate();
    pane->updateNow();
    const t::PngPixels fresh = t::shownPixels(pane);
    if (shown.empty() || shown.width != fresh.width || shown.height != fresh.height) return -1;
    int differ = 0;
    for (std::size_t i = 0; i < shown.rgb.size(); ++i) differ += shown.rgb[i] != fresh.rgb[i];
    return differ;
}

// A line marked with its rubber line following the pointer, then a band
// dragged out in Select mode: both are drawn by inverting pixels and go
// away without a repaint, leaving no trail on the screen.
TEST_F(MarkingRoadTest, RubberLinesAndTheSelectionBandLeaveNoTrail) {
    XqView& v = NewProjectOfThePair();
    ASSERT_NE(v.GetProject(), nullptr);
    if (v.GetPhotographsDialog()) v.GetPhotographsDialog()->hide();
    Fire(ids::kCmdOpenAllPhotos);
    ASSERT_TRUE(t::waitShown(v.Frame()));
    t::drain();
    MdiPhotoView* window = nullptr;
    for (VMdiView* child : v.Frame()->mdiChildren())
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) window = w;
    ASSERT_NE(window, nullptr);
    v.Frame()->activate(window);
    t::drain();
    MarkPhotoView* photoView = window->GetMarkPhotoView();
    VWindow* pane = photoView->GetImagePane();
    ASSERT_EQ(TrailPixels(pane), 0) << "before anything is drawn";

    Fire(ids::kCmdMarkLines);
    const int path[][2] = {{90, 120}, {140, 90}, {200, 160}, {230, 60}, {120, 200}};
    t::click(photoView, 60, 100);
    for (const auto& p : path) t::mouseMove(photoView, p[0], p[1]);
    t::saveWindowPng(window, "app-marking-rubber-line");
    t::click(photoView, 180, 140);
    for (const auto& p : path) t::mouseMove(photoView, p[1] + 40, p[0]);
    v.FinishOperation();
    t::drain();
    EXPECT_EQ(photoView->GetPhotograph()->GetMarkedPoints()->count(), 2);
    EXPECT_EQ(TrailPixels(pane), 0) << "rubber lines, and the line under its marks";

    Fire(ids::kCmdSelectItems);
    t::mouseDown(photoView, 250, 230);
    for (const auto& p : path) t::mouseMove(photoView, p[0], p[1], true);
    t::mouseMove(photoView, 40, 50, true);
    t::saveWindowPng(window, "app-marking-selection-band");
    t::mouseUp(photoView, 40, 50);
    t::drain();
    EXPECT_EQ(TrailPixels(pane), 0) << "selection band";
}

}  // namespace
