// The main view's photograph windows: opening, arranging, the modes they
// take, the selection the rest of the program reads, the menus they enable
// and the swap of the project after processing.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/conversation_link.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "marking/display_list.h"
#include "marking/display_marked_point.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/image_graphic_view.h"
#include "marking/photo_view_manager.h"
#include "marking/point_manager.h"
#include "marking/visibility_dlg.h"
#include "model/camera.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_rect.h"
#include "platform/views/v_ord_collect.h"
#include "projectui/measure.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"

namespace t = vantrel::testing;

namespace {

using apptest::AppTest;
namespace fs = std::filesystem;

class PhotoWindowsTest : public AppTest {
  protected:
    XqView& Open(int photographs, int withFiducials = 0) {
        XqView& v = Make();
        v.Frame()->resize(1000, 700);
        v.Frame()->show();
        Project* project = NewProjectWithCamera();
        v.SetProject(project);
        auto* camera = static_cast<Camera*>(project->GetCameras()->idAt(0));
        if (withFiducials) {
            auto* other = new Camera();
            other->SetHasFiducials(1);
            project->AddProjectCamera(other);
        }
        for (int i = 0; i < photographs; ++i) {
            fs::path image = dir / ("p" + std::to_string(i) + ".bmp");
            apptest::WriteBmp(image, 160, 120, static_cast<unsigned char>(50 + 30 * i));
            auto* photo = new Photograph(image.c_str());
            project->GetPhotoCollection()->AddPhotograph(photo);
            photo->SetCamera(withFiducials && i == 0
                                 ? static_cast<Camera*>(project->GetCameras()->idAt(1))
                                 : camera,
                             0);
        }
        v.CommitChanges();
        t::drain();
        return v;
    }
    Photograph* Photo(int i) {
        return static_cast<Photograph*>(
            view->GetProject()->GetPhotoCollection()->GetPhotographs()->idAt(i));
    }
    std::vector<MdiPhotoView*> Windows() {
        std::vector<MdiPhotoView*> out;
        for (VMdiView* child : view->Frame()->mdiChildren())
            if (auto* w = dynamic_cast<MdiPhotoView*>(child)) out.push_back(w);
        return out;
    }
    static VRect Place(VWindow* w) {
        int x = 0, y = 0, width = 0, height = 0;
        w->getRel(x, y, width, height);
        return VRect(x, y, x + width, y + height);
    }
    UIManager* Ui() { return view->GetUIManager()->GetUIManager(); }
    void Fire(int command) { Ui()->FindItem(command)->fire(); }
    bool On(int command) { return Ui()->IsItemEnabled(command); }
};

TEST_F(PhotoWindowsTest, OpenAllTilesThePhotographsAndTileAndCascadeArrangeThem) {
    XqView& v = Open(5);
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    std::vector<MdiPhotoView*> windows = Windows();
    ASSERT_EQ(windows.size(), 5u);
    int cx = 0, cy = 0, w = 0, h = 0;
    v.Frame()->getMdiClientRect(cx, cy, w, h);
    for (int n = 5; n >= 1; --n) {
        // Tile arranges the windows that are not minimised, in the
        // client's order.
        for (int i = 0; i < 5; ++i)
            if (i < n)
                windows[i]->restore();
            else
                windows[i]->minimize();
        // The active window must not be iconic for Tile to be usable.
        v.Frame()->activate(windows[0]);
        t::drain();
        Fire(ids::kCmdTile);
        t::drain();
        const PhotoViewManager::Grid grid = PhotoViewManager::TileGrid(n, w, h);
        for (int i = 0; i < n; ++i) {
            const VRect cell = grid.Cell(i);
            const VRect at = Place(windows[i]);
            EXPECT_EQ(at.left, cell.left) << n << " windows, #" << i;
            EXPECT_EQ(at.top, cell.top) << n << " windows, #" << i;
            EXPECT_EQ(at.width(), cell.width()) << n << " windows, #" << i;
            EXPECT_EQ(at.height(), cell.height()) << n << " windows, #" << i;
        }
        // Resizing the others does not make them the marking window.
        EXPECT_EQ(v.GetPointManager()->GetActiveView(), windows[0]) << n;
        if (n == 5) t::saveWindowPng(v.Frame(), "app-photo-windows-tiled");
    }
    for (MdiPhotoView* window : windows) window->restore();
    t::drain();
    Fire(ids::kCmdCascade);
    t::drain();
    // Cascaded: each one a step further down and right, all of one size,
    // a good part of the client and inside it, so that the photographs can
    // still be marked.
    for (std::size_t i = 1; i < windows.size(); ++i) {
        const VRect a = Place(windows[i - 1]), b = Place(windows[i]);
        EXPECT_GT(b.left, a.left);
        EXPECT_GT(b.top, a.top);
        EXPECT_EQ(a.width(), b.width());
        EXPECT_EQ(a.height(), b.height());
    }
    for (MdiPhotoView* window : windows) {
        const VRect at = Place(window);
        EXPECT_GE(at.width(), w / 2);
        EXPECT_GE(at.height(), h / 2);
        EXPECT_LE(at.bottom, h);
    }
    // The window that was active stays active, on top.
    EXPECT_EQ(v.Frame()->topChild(), v.Frame()->activeChild());
    t::saveWindowPng(v.Frame(), "app-photo-windows-cascaded");
    Fire(ids::kCmdIconizeAll);
    t::drain();
    for (MdiPhotoView* window : windows) EXPECT_TRUE(window->isIconic());
    // An iconic child switches the child window items off.
    EXPECT_FALSE(On(ids::kCmdTile));
    EXPECT_FALSE(On(ids::kCmdMarkPoints));
    Fire(ids::kCmdArrangeIcons);
}

TEST_F(PhotoWindowsTest, WindowsOpenedOneByOneStepDownTheClientAndStartAgainAtTheTop) {
    XqView& v = Open(1);
    int cx = 0, cy = 0, w = 0, h = 0;
    v.Frame()->getMdiClientRect(cx, cy, w, h);
    const int caption = v.Frame()->childCaptionHeight();
    ASSERT_GT(caption, 0);
    const int steps = (h - static_cast<int>(h * 0.8)) / caption + 1;
    for (int i = 0; i <= steps; ++i) {
        v.OpenPhotoWindow(Photo(0));
        t::drain();
        ASSERT_EQ(Windows().size(), 1u);
        const VRect at = Place(Windows().front());
        // The open window is raised in place: only the first call places it.
        EXPECT_EQ(at.left, 0);
        EXPECT_EQ(at.height(), static_cast<int>(h * 0.8));
    }
    EXPECT_EQ(Windows().front()->GetPhotoView()->GetMode(), PhotoViewMode::Select);
    // A photograph whose file is gone opens nothing and says nothing.
    auto* missing = new Photograph((dir / "gone.bmp").c_str());
    v.GetProject()->GetPhotoCollection()->AddPhotograph(missing);
    v.OpenPhotoWindow(missing);
    EXPECT_EQ(Windows().size(), 1u);
    EXPECT_TRUE(Boxes().shown().empty());
}

// A window made smaller, as by dragging its corner, leaves nothing of
// itself on the screen: the part of the client it left shows the client.
TEST_F(PhotoWindowsTest, AWindowMadeSmallerLeavesNothingOfItselfOnTheScreen) {
    XqView& v = Open(1);
    v.OpenPhotoWindow(Photo(0));
    t::drain();
    ASSERT_EQ(Windows().size(), 1u);
    MdiPhotoView* window = Windows().front();
    int cx = 0, cy = 0, w = 0, h = 0;
    v.Frame()->getMdiClientRect(cx, cy, w, h);
    ASSERT_GT(Place(window).width(), 500);
    for (const auto& size : {std::array<int, 2>{500, 400}, {400, 300}, {200, 150}}) {
        window->moveResize(0, 0, size[0], size[1]);
        t::drain();
    }
    const t::PngPixels shown = t::shownPixels(v.Frame());
    ASSERT_FALSE(shown.empty());
    const unsigned client = shown.at(cx + w - 5, cy + h - 5);  // never covered
    for (const auto& p : {std::array<int, 2>{450, 350}, {300, 100}, {100, 250}})
        EXPECT_EQ(shown.at(cx + p[0], cy + p[1]), client) << p[0] << "," << p[1];
}

TEST_F(PhotoWindowsTest, MarksSelectedInTheWindowsAreTheSelectionOfTheProgram) {
    XqView& v = Open(2);
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    std::vector<MdiPhotoView*> windows = Windows();
    ASSERT_EQ(windows.size(), 2u);
    Fire(ids::kCmdMarkPoints);
    for (MdiPhotoView* window : windows)
        EXPECT_EQ(window->GetPhotoView()->GetMode(), PhotoViewMode::MarkPoints);
    MarkPhotoView* first = windows[0]->GetMarkPhotoView();
    MarkPhotoView* second = windows[1]->GetMarkPhotoView();
    v.Frame()->activate(windows[0]);
    t::click(first, 20, 20);
    t::click(first, 60, 40);
    v.Frame()->activate(windows[1]);
    t::click(second, 30, 30);
    t::drain();
    ASSERT_EQ(v.GetProject()->GetObjectPoints()->count(), 3);
    // Select All in one window; the other's selection goes.
    Fire(ids::kCmdSelectItems);
    v.Frame()->activate(windows[1]);
    Fire(ids::kCmdSelectAll);
    v.Frame()->activate(windows[0]);
    Fire(ids::kCmdSelectAll);
    t::drain();
    EXPECT_FALSE(second->HasSelection());
    std::vector<long> ids = v.GetFlaggedPointIds(0);
    ASSERT_EQ(ids.size(), 2u);
    std::vector<ObjectPoint*> conversed = v.GetConversation()->GetSelection()->GetSelectedPoints();
    ASSERT_EQ(conversed.size(), 2u);
    EXPECT_EQ(conversed[0]->GetId(), ids[0]);
    EXPECT_TRUE(On(ids::kCmdDelete));
    EXPECT_TRUE(On(ids::kCmdTagSelected));
    // Tags follow the selection.
    Fire(ids::kCmdTagSelected);
    EXPECT_TRUE(conversed[1]->IsTagged());
    Fire(ids::kCmdClearAllTags);
    EXPECT_FALSE(conversed[1]->IsTagged());
    // Measure takes the selection when it changes.
    Fire(ids::kCmdMeasure);
    ASSERT_NE(v.GetMeasureDialog(), nullptr);
    Boxes().clear();
    Fire(ids::kCmdSelectAll);
    t::drain();
    // Points not yet processed cannot be measured: the dialog said so for
    // each of the two, once, though the other window's selection was
    // cleared on the way.
    EXPECT_EQ(BoxCount(ids::kCannotMeasure), 2);
    // Delete takes the selected marks away, undoably.
    Fire(ids::kCmdSelectItems);
    Fire(ids::kCmdSelectAll);
    Fire(ids::kCmdDelete);
    EXPECT_EQ(first->GetPhotograph()->GetMarkedPoints()->count(), 0);
    EXPECT_FALSE(On(ids::kCmdDelete));
    Fire(ids::kCmdUndo);
    EXPECT_EQ(first->GetPhotograph()->GetMarkedPoints()->count(), 2);
    EXPECT_EQ(first->GetDisplayList()->PointItems().size(), 2u);
    // A point referenced on both photographs, unreferenced from one.
    MarkedPoint* there =
        static_cast<MarkedPoint*>(second->GetPhotograph()->GetMarkedPoints()->idAt(0));
    ObjectPoint* shared =
        first->GetDisplayList()->PointItems().empty()
            ? nullptr
            : static_cast<MarkedPoint*>(first->GetPhotograph()->GetMarkedPoints()->idAt(0))
                  ->GetObjectPoint();
    ASSERT_NE(shared, nullptr);
    there->SetObjectPoint(shared);
    v.CommitChanges();
    EXPECT_TRUE(shared->IsReferenced());
    Fire(ids::kCmdSelectItems);
    v.Frame()->activate(windows[1]);
    Fire(ids::kCmdSelectAll);
    EXPECT_TRUE(On(ids::kCmdUnreferenceSelected));
    Fire(ids::kCmdUnreferenceSelected);
    EXPECT_FALSE(shared->IsReferenced());
    EXPECT_NE(there->GetObjectPoint(), shared);
    v.Frame()->activate(windows[0]);
    // Other programs' point flags reach the windows it is marked on.
    ObjectPoint* point = v.GetProject()->FindObjectPoint(static_cast<int>(ids[0]));
    ASSERT_NE(point, nullptr);
    v.SetPointDisplayFlag(point, 1, 8);
    DisplayMarkedPoint* item = first->GetDisplayList()->FindPointItem(point);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->HasFlag(8));
}

TEST_F(PhotoWindowsTest, TheMenusFollowTheActivePhotographWindow) {
    XqView& v = Open(2, 1);
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    std::vector<MdiPhotoView*> windows = Windows();
    ASSERT_EQ(windows.size(), 2u);
    for (MdiPhotoView* window : windows) {
        v.Frame()->activate(window);
        t::drain();
        const bool fiducials = window->GetPhotoView()->GetPhotograph()->HasFiducials();
        // Mark Fiducials needs its camera's fiducials (and its handler).
        EXPECT_EQ(On(ids::kCmdMarkFiducials), fiducials && v.HasCommand(ids::kCmdMarkFiducials));
        for (int command :
             {ids::kCmdMarkPoints, ids::kCmdMarkLines, ids::kCmdCreateSurfaces,
              ids::kCmdVisiblePhotoItems, ids::kCmdPan, ids::kCmdZoomToArea, ids::kCmdZoomIn,
              ids::kCmdZoomOut, ids::kCmdZoomToFit, ids::kCmdTile, ids::kCmdSelectAll})
            EXPECT_TRUE(On(command)) << command;
        EXPECT_FALSE(On(ids::kCmdDelete));
    }
    // The visibility dialog follows the mode.
    Fire(ids::kCmdVisiblePhotoItems);
    ASSERT_NE(v.GetVisibilityDialog(), nullptr);
    Fire(ids::kCmdMarkLines);
    t::DialogDriver d(v.GetVisibilityDialog());
    EXPECT_FALSE(d.isEnabled(104));
    EXPECT_TRUE(d.isChecked(104));
    d.screenshot("app-visibility-dialog");
    t::saveWindowPng(v.Frame(), "app-photo-windows-visibility");
    Fire(ids::kCmdSelectItems);
    EXPECT_TRUE(d.isEnabled(104));
    // Closing the windows greys the photograph window items.
    for (MdiPhotoView* window : windows) delete window;
    t::drain();
    EXPECT_FALSE(On(ids::kCmdMarkPoints));
    EXPECT_EQ(v.GetPhotoViewManager()->GetViews()->count(), 0);
}

TEST_F(PhotoWindowsTest, AfterProcessingEachWindowShowsItsPhotographOfTheSolvedProject) {
    XqView& v = Open(2);
    Fire(ids::kCmdOpenAllPhotos);
    t::drain();
    std::vector<MdiPhotoView*> windows = Windows();
    ASSERT_EQ(windows.size(), 2u);
    Fire(ids::kCmdMarkPoints);
    v.Frame()->activate(windows[1]);
    t::click(windows[1]->GetPhotoView(), 40, 30);
    t::click(windows[1]->GetPhotoView(), 70, 50);
    t::drain();
    v.CommitChanges();
    Project* old = v.GetProject();
    Project* solved = old->DeepCopy();
    ASSERT_NE(solved, nullptr);
    v.InstallProject(solved);
    t::drain();
    ASSERT_EQ(Windows().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        PhotoView* photoView = windows[i]->GetPhotoView();
        EXPECT_EQ(photoView->GetPhotograph(), Photo(i));
        EXPECT_EQ(windows[i]->GetMarkPhotoView()->GetDisplayList()->PointItems().size(),
                  static_cast<std::size_t>(Photo(i)->GetMarkedPoints()->count()));
    }
    EXPECT_EQ(Photo(1)->GetMarkedPoints()->count(), 2);
    // Marking goes on in the new project, and undo follows it.
    t::click(windows[1]->GetPhotoView(), 100, 60);
    t::drain();
    EXPECT_EQ(Photo(1)->GetMarkedPoints()->count(), 3);
    EXPECT_EQ(windows[1]->GetMarkPhotoView()->GetDisplayList()->PointItems().size(), 3u);
    Fire(ids::kCmdUndo);
    EXPECT_EQ(Photo(1)->GetMarkedPoints()->count(), 2);
}

}  // namespace
