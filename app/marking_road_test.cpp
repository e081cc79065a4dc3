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
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "fitting/cylinder.h"
#include "marking/display_cylinder.h"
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
    // Both photographs of the new project opened in their windows.
    void OpenBoth(XqView& v, std::vector<MdiPhotoView*>& windows) {
        ASSERT_NE(v.GetProject(), nullptr);
        if (v.GetPhotographsDialog()) v.GetPhotographsDialog()->hide();
        Fire(ids::kCmdOpenAllPhotos);
        t::drain();
        for (VMdiView* child : v.Frame()->mdiChildren())
            if (auto* w = dynamic_cast<MdiPhotoView*>(child)) windows.push_back(w);
        ASSERT_EQ(windows.size(), 2u);
    }
    // The project saved under the name, the program left, and started again
    // with the file.
    void SaveExitAndOpen(XqView& v, const char* name, XqView*& again) {
        const std::string file = (dir / name).string();
        fileAnswers.push_back(file);
        Fire(ids::kCmdSaveProjectAs);
        Fire(ids::kCmdExit);
        ASSERT_TRUE(v.IsClosed());
        again = &Make();
        ASSERT_EQ(again->OpenStartupArgument(file.c_str()), 1);
    }
    // The same four presses in Mark Cylinders on each photograph.
    void MarkACylinderOnEach(const std::vector<MdiPhotoView*>& windows) {
        Fire(ids::kCmdMarkCylinders);
        for (MdiPhotoView* window : windows) {
            view->Frame()->activate(window);
            t::drain();
            for (auto [x, y] : {std::pair{40, 20}, {40, 100}, {90, 20}, {90, 100}})
                t::click(window->GetMarkPhotoView(), x, y);
            t::drain();
        }
    }
    // Each window draws one cylinder, the one its photograph's mark belongs to.
    static void EachWindowDrawsItsCylinder(const std::vector<MdiPhotoView*>& windows) {
        for (MdiPhotoView* window : windows) {
            MarkPhotoView* photoView = window->GetMarkPhotoView();
            ASSERT_EQ(photoView->GetDisplayList()->CylinderItems().size(), 1u);
            auto* drawn = static_cast<Cylinder*>(
                photoView->GetDisplayList()->CylinderItems()[0]->GetFeature());
            EXPECT_NE(photoView->GetPhotograph()->FindCylinderMark(drawn), nullptr);
        }
    }
    // The first window becomes the reference window with all its marks
    // selected, and the second is activated by a press, which does nothing
    // more; it is then ready to reference the first point.
    void ReferenceEverythingOfTheFirst(const std::vector<MdiPhotoView*>& windows,
                                       PhotoViewMode first = PhotoViewMode::ReferencePoint) {
        view->Frame()->activate(windows[0]);
        t::drain();
        Fire(ids::kCmdReferenceMode);
        t::drain();
        Fire(ids::kCmdSelectAll);
        t::drain();
        view->Frame()->activate(windows[1]);
        t::drain();
        t::click(windows[1]->GetMarkPhotoView(), 400, 20);
        EXPECT_EQ(windows[1]->GetMarkPhotoView()->GetMode(), first);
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
    // As a person clicks on the photo window before each command: under a
    // window manager the main window is made active some time after it is
    // shown, and may lose it again to the manager's own moves meanwhile.
    auto activate = [&] {
        v.Frame()->bringToTop();
        return t::waitUntil([&] {
            if (v.Frame()->activeChild() != window) v.Frame()->activate(window);
            return v.Frame()->activeChild() == window && Enabled(ids::kCmdSelectItems);
        });
    };
    ASSERT_TRUE(activate());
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

    ASSERT_TRUE(activate());
    Fire(ids::kCmdSelectItems);
    t::mouseDown(photoView, 250, 230);
    for (const auto& p : path) t::mouseMove(photoView, p[0], p[1], true);
    t::mouseMove(photoView, 40, 50, true);
    t::saveWindowPng(window, "app-marking-selection-band");
    t::mouseUp(photoView, 40, 50);
    t::drain();
    EXPECT_EQ(TrailPixels(pane), 0) << "selection band";
}

// Marks made on one photograph are referenced on the other through the
// referencing mode: the reference window selects them, the other window is
// walked through them, each press references the next one, and one undo
// takes back one reference.
TEST_F(MarkingRoadTest, ReferencingWalksTheSelectedPointsAndUndoTakesBackOneAtATime) {
    XqView& v = NewProjectOfThePair();
    std::vector<MdiPhotoView*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenBoth(v, windows));
    MarkPhotoView* first = windows[0]->GetMarkPhotoView();
    MarkPhotoView* second = windows[1]->GetMarkPhotoView();

    Fire(ids::kCmdMarkPoints);
    v.Frame()->activate(windows[0]);
    t::drain();
    const int spots[3][2] = {{40, 40}, {120, 60}, {200, 90}};
    for (const auto& spot : spots) t::click(first, spot[0], spot[1]);
    ASSERT_EQ(v.GetProject()->GetObjectPoints()->count(), 3);

    ReferenceEverythingOfTheFirst(windows);
    EXPECT_EQ(second->GetPhotograph()->GetMarkedPoints()->count(), 0);
    for (const auto& spot : spots) t::click(second, spot[0] + 5, spot[1] + 5);
    t::drain();
    EXPECT_EQ(second->GetPhotograph()->GetMarkedPoints()->count(), 3);
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 3);
    EXPECT_EQ(second->GetMode(), PhotoViewMode::None);
    t::saveWindowPng(v.Frame(), "app-marking-road-referenced");

    Fire(ids::kCmdUndo);
    t::drain();
    EXPECT_EQ(second->GetPhotograph()->GetMarkedPoints()->count(), 2);
    EXPECT_EQ(first->GetPhotograph()->GetMarkedPoints()->count(), 3);
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 3);
}

// A line marked on one photograph is referenced on the other: the second
// end is referenced with a rubber line from the first, and each reference
// is its own undo step.
TEST_F(MarkingRoadTest, ReferencingALineRunsARubberLineAndUndoesOneEndAtATime) {
    XqView& v = NewProjectOfThePair();
    std::vector<MdiPhotoView*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenBoth(v, windows));
    MarkPhotoView* first = windows[0]->GetMarkPhotoView();
    MarkPhotoView* second = windows[1]->GetMarkPhotoView();

    Fire(ids::kCmdMarkLines);
    v.Frame()->activate(windows[0]);
    t::drain();
    t::click(first, 60, 300);
    t::click(first, 250, 280);
    v.FinishOperation();
    ASSERT_EQ(v.GetProject()->GetFeatures()->count(), 1);

    ReferenceEverythingOfTheFirst(windows);
    t::click(second, 70, 305);
    t::drain();
    EXPECT_EQ(second->GetMode(), PhotoViewMode::ReferenceLinked);
    EXPECT_EQ(second->GetDisplayList()->LineItems().size(), 0u);
    t::click(second, 260, 285);
    t::drain();
    EXPECT_EQ(second->GetPhotograph()->GetMarkedPoints()->count(), 2);
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 2);
    EXPECT_EQ(second->GetDisplayList()->LineItems().size(), 1u);
    t::saveWindowPng(v.Frame(), "app-marking-road-line-referenced");

    Fire(ids::kCmdUndo);
    t::drain();
    EXPECT_EQ(second->GetPhotograph()->GetMarkedPoints()->count(), 1);
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 2);
}

// A facet made of three marked points takes surface points marked inside
// it; they are saved and read back on their facet.
TEST_F(MarkingRoadTest, SurfacePointsMarkedOnAFacetAreSavedOnIt) {
    XqView& v = NewProjectOfThePair();
    std::vector<MdiPhotoView*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenBoth(v, windows));
    MdiPhotoView* window = windows[0];
    MarkPhotoView* photoView = window->GetMarkPhotoView();
    v.Frame()->activate(window);
    t::drain();

    Fire(ids::kCmdMarkPoints);
    const int corners[3][2] = {{30, 30}, {250, 30}, {140, 250}};
    for (const auto& c : corners) t::click(photoView, c[0], c[1]);
    Fire(ids::kCmdCreateSurfaces);
    for (const auto& c : corners) t::click(photoView, c[0], c[1]);
    t::drain();
    ASSERT_EQ(v.GetProject()->GetFeatures()->count(), 1);
    // The same three corners again, in another order, make no second facet.
    for (const auto& c : {corners[2], corners[0], corners[1]}) t::click(photoView, c[0], c[1]);
    t::drain();
    ASSERT_EQ(v.GetProject()->GetFeatures()->count(), 1);
    EXPECT_EQ(photoView->GetDisplayList()->SurfaceItems().size(), 1u);
    Fire(ids::kCmdMarkSurfacePoints);
    t::click(photoView, 140, 80);
    t::click(photoView, 150, 120);
    // Outside the facet: it joins the facet of the sequence, unplaced.
    t::click(photoView, 400, 300);
    v.FinishOperation();
    t::drain();
    EXPECT_EQ(BoxCount(ids::kFirstSurfacePointOutside), 0);
    ASSERT_EQ(v.GetProject()->GetSurfacePoints()->count(), 3);
    auto* facet = static_cast<SurfaceElement*>(v.GetProject()->GetFeatures()->idAt(0));
    std::vector<int> placed;
    for (VObject* o : *v.GetProject()->GetSurfacePoints()) {
        auto* point = static_cast<SurfacePoint*>(o);
        EXPECT_EQ(point->GetSurfaceElement(), facet);
        placed.push_back(point->IsPlaced());
    }
    EXPECT_EQ(placed, (std::vector<int>{1, 1, 0}));
    const int features = v.GetProject()->GetFeatures()->count();
    t::saveWindowPng(v.Frame(), "app-marking-road-surface-points");

    XqView* reopened = nullptr;
    ASSERT_NO_FATAL_FAILURE(SaveExitAndOpen(v, "surface.zvr", reopened));
    XqView& again = *reopened;
    ASSERT_EQ(again.GetProject()->GetSurfacePoints()->count(), 3);
    ASSERT_EQ(again.GetProject()->GetFeatures()->count(), features);
    std::vector<int> read;
    for (VObject* o : *again.GetProject()->GetSurfacePoints()) {
        auto* point = static_cast<SurfacePoint*>(o);
        EXPECT_EQ(point->GetSurfaceElement(), again.GetProject()->GetFeatures()->idAt(0));
        read.push_back(point->IsPlaced());
    }
    EXPECT_EQ(read, placed);
}

// A referenced point is split again from the menu, and a mark deleted from
// the menu goes with nothing else.
TEST_F(MarkingRoadTest, UnreferenceAndDeleteFromTheMenusActOnTheSelectedMark) {
    XqView& v = NewProjectOfThePair();
    std::vector<MdiPhotoView*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenBoth(v, windows));
    MarkPhotoView* first = windows[0]->GetMarkPhotoView();
    MarkPhotoView* second = windows[1]->GetMarkPhotoView();
    Fire(ids::kCmdMarkPoints);
    v.Frame()->activate(windows[0]);
    t::drain();
    t::click(first, 40, 40);
    t::click(first, 120, 60);
    ReferenceEverythingOfTheFirst(windows);
    t::click(second, 45, 45);
    t::click(second, 125, 65);
    t::drain();
    ASSERT_EQ(v.GetProject()->GetObjectPoints()->count(), 2);

    Fire(ids::kCmdSelectItems);
    v.Frame()->activate(windows[1]);
    t::drain();
    t::click(second, 45, 45);
    t::drain();
    ASSERT_TRUE(second->HasSelection());
    Fire(ids::kCmdUnreferenceSelected);
    t::drain();
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 3);
    EXPECT_EQ(second->GetPhotograph()->GetMarkedPoints()->count(), 2);

    t::click(second, 125, 65);
    t::drain();
    ASSERT_TRUE(second->HasSelection());
    Fire(ids::kCmdDelete);
    t::drain();
    EXPECT_EQ(second->GetPhotograph()->GetMarkedPoints()->count(), 1);
    EXPECT_EQ(first->GetPhotograph()->GetMarkedPoints()->count(), 2);
    EXPECT_EQ(v.GetProject()->GetObjectPoints()->count(), 3);
    Fire(ids::kCmdUndo);
    t::drain();
    EXPECT_EQ(second->GetPhotograph()->GetMarkedPoints()->count(), 2);
}

// A cylinder marked on each photograph is referenced by a press on its
// outline in the other window.
TEST_F(MarkingRoadTest, ACylinderOnEachPhotographIsReferencedByAPressOnIt) {
    XqView& v = NewProjectOfThePair();
    std::vector<MdiPhotoView*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenBoth(v, windows));
    MarkACylinderOnEach(windows);
    ASSERT_EQ(v.GetProject()->GetFeatures()->count(), 2);

    ReferenceEverythingOfTheFirst(windows, PhotoViewMode::ReferenceCylinder);
    MarkPhotoView* second = windows[1]->GetMarkPhotoView();
    t::click(second, 40, 60);
    t::drain();
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 1);
    EXPECT_EQ(second->GetMode(), PhotoViewMode::None);
    EachWindowDrawsItsCylinder(windows);
    t::saveWindowPng(v.Frame(), "app-marking-road-cylinder-referenced");

    // Unreferenced again, and that undone: each window draws its own mark's
    // cylinder and nothing else.
    Fire(ids::kCmdSelectItems);
    v.Frame()->activate(windows[1]);
    t::drain();
    t::click(second, 40, 60);
    t::drain();
    ASSERT_TRUE(second->SelectionHasCylinder());
    // Deleted on the second photograph, the cylinder stays on the first;
    // undo brings its mark back on the second.
    Fire(ids::kCmdDelete);
    t::drain();
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 1);
    EXPECT_TRUE(second->GetDisplayList()->CylinderItems().empty());
    Fire(ids::kCmdUndo);
    t::drain();
    EachWindowDrawsItsCylinder(windows);
    t::click(second, 40, 60);
    t::drain();
    ASSERT_TRUE(second->SelectionHasCylinder());
    Fire(ids::kCmdUnreferenceSelected);
    t::drain();
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 2);
    EachWindowDrawsItsCylinder(windows);
    Fire(ids::kCmdUndo);
    t::drain();
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 1);
    EachWindowDrawsItsCylinder(windows);

    // Undoing the reference gives each window its own cylinder back.
    Fire(ids::kCmdUndo);
    t::drain();
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 2);
    EachWindowDrawsItsCylinder(windows);
}

// Undo in the middle of a line takes back the line so far; the next press
// starts afresh and joins nothing that is gone.
TEST_F(MarkingRoadTest, UndoWhileALineIsDrawnTakesItBackAndTheNextPressStartsAfresh) {
    XqView& v = NewProjectOfThePair();
    std::vector<MdiPhotoView*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenBoth(v, windows));
    MarkPhotoView* photoView = windows[0]->GetMarkPhotoView();
    v.Frame()->activate(windows[0]);
    t::drain();
    Fire(ids::kCmdMarkLines);
    t::click(photoView, 60, 300);
    t::click(photoView, 250, 280);
    t::mouseMove(photoView, 200, 200);
    ASSERT_EQ(v.GetProject()->GetFeatures()->count(), 1);
    Fire(ids::kCmdUndo);
    t::drain();
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 0);
    EXPECT_EQ(photoView->GetPhotograph()->GetMarkedPoints()->count(), 0);
    t::mouseMove(photoView, 210, 210);
    t::click(photoView, 100, 100);
    t::drain();
    EXPECT_EQ(photoView->GetPhotograph()->GetMarkedPoints()->count(), 1);
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 0);
    t::click(photoView, 150, 150);
    v.FinishOperation();
    t::drain();
    EXPECT_EQ(photoView->GetPhotograph()->GetMarkedPoints()->count(), 2);
    EXPECT_EQ(v.GetProject()->GetFeatures()->count(), 1);
}

// A referenced cylinder is saved with both its marks and drawn in both
// windows when the project is opened again.
TEST_F(MarkingRoadTest, AReferencedCylinderIsReadBackOnBothPhotographs) {
    XqView& v = NewProjectOfThePair();
    std::vector<MdiPhotoView*> windows;
    ASSERT_NO_FATAL_FAILURE(OpenBoth(v, windows));
    MarkACylinderOnEach(windows);
    ReferenceEverythingOfTheFirst(windows, PhotoViewMode::ReferenceCylinder);
    t::click(windows[1]->GetMarkPhotoView(), 40, 60);
    t::drain();
    ASSERT_EQ(v.GetProject()->GetFeatures()->count(), 1);
    XqView* reopened = nullptr;
    ASSERT_NO_FATAL_FAILURE(SaveExitAndOpen(v, "cylinder.zvr", reopened));
    XqView& again = *reopened;
    ASSERT_EQ(again.GetProject()->GetFeatures()->count(), 1);
    auto* cylinder = static_cast<Cylinder*>(again.GetProject()->GetFeatures()->idAt(0));
    ASSERT_NE(cylinder->GetMarks(), nullptr);
    EXPECT_EQ(cylinder->GetMarks()->count(), 2);
    again.Frame()->resize(1100, 800);
    again.Frame()->show();
    again.RunCommand(ids::kCmdOpenAllPhotos);
    t::drain();
    std::vector<MdiPhotoView*> windowsAgain;
    for (VMdiView* child : again.Frame()->mdiChildren())
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) windowsAgain.push_back(w);
    ASSERT_EQ(windowsAgain.size(), 2u);
    EachWindowDrawsItsCylinder(windowsAgain);
}

}  // namespace
