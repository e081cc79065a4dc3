// The manual orientation window on one photograph of the fixture layout:
// the scale lock, a relocation undone, a new project without the
// photograph.
#include "planning/manual_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "imaging/image.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/random_variable.h"
#include "planning/camera_layout_edit_view.h"
#include "planning/edit_world_object.h"
#include "planning/image_wireframe_view.h"
#include "planning/man_cam_comp.h"
#include "planning/man_cs_comp.h"
#include "planning/planner_test_support.h"
#include "planning/wire_photo_view.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/win32/current_directory.h"
#include "services/change_agent.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

// Measures from the station's position to its target using the plain values. For the station built
// in SetUp the offsets are 400, -350 and 200, which gives about 567.9.
double Distance(CameraStation* s) {
    const Point3DRandom p = s->GetPosition();
    const Point3DDouble q = s->GetTarget();
    return std::hypot(p.x().Value() - q.x(), p.y().Value() - q.y(), p.z().Value() - q.z());
}

// Reads with the same flag value, 1, that SetUp passes when it stores the 50.0, so both refer to
// the same setting.
double Focal(Camera* c) {
    RandomVariable f;
    c->GetFocalLength(f, 1);
    return f.Value();
}

// Holds a project with one camera, one photograph numbered 3 and one station linked to it. The
// window is not opened by SetUp, so a test can first swap the photograph or change the project and
// then call Open.
class ManualViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(VANTREL_PLANNING_DATA "/camera.plg", folder.file("camera.plg"));
        // The old directory has to be read before the next line replaces it, because TearDown puts
        // it back.
        previous = win32::currentDirectory();
        win32::setCurrentDirectory(folder.path());
        // Switched on for the length of one test; TearDown switches it off again, since the
        // notifier is shared by the whole process.
        VNotifier::instance()->enableMouseMoves(1);
        frame.show();
        project.SetChangeAgent(&agent);
        layout = project.GetCameraLayout();
        layout->SetChangeAgent(&agent);
        layout->SetWorldObject(new EditWorldObject(VANTREL_PLANNING_TESTDATA "/block.plg", &agent));
        camera = new Camera();
        camera->SetFocalLength(RandomVariable(50.0), 1);
        camera->SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
        project.AddProjectCamera(camera);
        photo = NewPhoto(project, 3);
        station = layout->NewStation(camera);
        station->SetPositionAndTarget(Point3DRandom(500.0, -300.0, 250.0),
                                      Point3DDouble(100, 50, 50));
        // The link is set from both ends, here on the station and on the next line on the
        // photograph, so that either object leads to the other.
        station->SetPhotograph(photo);
        photo->SetCameraStation(station, 0);
        // Commits the set-up itself, so that a later check for pending changes speaks about what
        // the test did and not about these objects.
        agent.Commit();
    }
    // The order matters: the window goes first, while the project, agent and frame it was given
    // still exist. What it left pending is then committed, and the directory is restored before
    // the temporary folder's member is destroyed.
    void TearDown() override {
        // Deleting null does nothing, which is what the test whose window closes itself relies on.
        delete window;
        window = nullptr;
        agent.Commit();
        win32::setCurrentDirectory(previous);
        VNotifier::instance()->enableMouseMoves(0);
    }
    // Writes a small 300 by 200 picture to disk first, because the photograph refers to its image
    // by file name. The number is part of that name, so two photographs in one test need different
    // numbers. The fixture's camera must exist before the call.
    Photograph* NewPhoto(Project& owner, int number) {
        const std::string path = folder.file("photo" + std::to_string(number) + ".png");
        Image picture(300, 200, 0);
        picture.SetFileName(path.c_str());
        EXPECT_EQ(picture.Save(-1, 95), 0);
        auto* p = new Photograph();
        p->SetFileName(path.c_str());
        p->SetNumber(number);
        p->SetCamera(camera, 0);
        owner.GetPhotoCollection()->AddPhotograph(p);
        return p;
    }
    // Opens the window on whatever photo points to at that moment, and drains the event queue so
    // that the test sees it laid out. The pointer is kept in window for TearDown to delete.
    ManualView* Open() {
        window = new ManualView(&frame, &agent, photo, &project);
        window->resize(860, 560);
        window->show();
        t::drain();
        return window;
    }

    // Declared first, so the test's own preferences are installed before the members below are
    // built and stay until those are gone.
    plannertest::ScopedSettings settings;
    testsupport::TempFolder folder;
    std::string previous;
    VMdiAppView frame{VFrame(0, 0, 900, 640)};
    // Declared before the project, and therefore destroyed after it: the project and its layout
    // hold a pointer to this agent.
    ChangeAgent agent;
    Project project;
    CameraLayout* layout = nullptr;
    Camera* camera = nullptr;
    Photograph* photo = nullptr;
    CameraStation* station = nullptr;
    ManualView* window = nullptr;
    t::ScriptedUser user;
};

TEST_F(ManualViewTest, TheScaleLockKeepsDistanceOverFocalLength) {
    Open();
    ASSERT_EQ(window->GetStation(), station);
    t::saveWindowPng(window, "manual_view");
    // The panel is shown before the lock is set, because hiding it clears the lock.
    window->ShowCameraPanel(1);
    window->SetScaleLock(1);
    // At the start this is about 567.9 / 50 = 11.36, so a focal length of 70 calls for a distance
    // of about 795.0.
    const double ratio = Distance(station) / Focal(camera);
    // Zooming the lens dollies the camera.
    window->SetFocalLength(70.0, 0);
    EXPECT_NEAR(Focal(camera), 70.0, 1e-9);
    EXPECT_NEAR(Distance(station) / Focal(camera), ratio, 1e-9);
    // Moving the camera zooms the lens.
    window->SetDistance(Distance(station) * 0.5, 0);
    EXPECT_NEAR(Distance(station) / Focal(camera), ratio, 1e-9);
    // Hiding the camera panel switches the lock off.
    window->ShowCameraPanel(0);
    EXPECT_EQ(window->IsScaleLocked(), 0);
    const double before = Distance(station);
    window->SetFocalLength(35.0, 0);
    EXPECT_NEAR(Distance(station), before, 1e-9);
}

TEST_F(ManualViewTest, UndoingARelocationThatCreatedTheStationLeavesNoStation) {
    // A photograph without a station: the relocation creates one.
    Photograph* bare = NewPhoto(project, 4);
    // Settles the new photograph now, so that the pending count checked at the end covers the
    // relocation alone.
    agent.Commit();
    // Open uses this member, so it has to be replaced before the window is made.
    photo = bare;
    Open();
    EXPECT_EQ(window->GetStation(), nullptr);
    // Counted before the relocation, to show that the placement adds exactly one station and the
    // undo removes it again.
    const int stations = layout->GetStations()->count();
    window->GetRelocateButton()->press();
    // In mode 6 the window waits for a placement; nothing has been created yet.
    EXPECT_EQ(window->GetMode(), 6);
    EXPECT_EQ(window->GetRelocateButton()->getText(), "Cancel Locate");
    // A click on empty space in the top view places the station.
    CameraLayoutEditView* top = window->GetEditViews()[0];
    t::click(top, 40, 40);
    t::drain();
    EXPECT_EQ(window->GetMode(), 7);
    // Fatal on failure, since the steps after it undo a station that must exist by now.
    ASSERT_NE(bare->GetCameraStation(), nullptr);
    EXPECT_EQ(layout->GetStations()->count(), stations + 1);
    // Relocate Station in mode 7 undoes the placement, as one committed
    // change.
    window->GetRelocateButton()->press();
    EXPECT_EQ(bare->GetCameraStation(), nullptr);
    EXPECT_EQ(layout->GetStations()->count(), stations);
    EXPECT_EQ(window->GetStation(), nullptr);
    EXPECT_EQ(window->GetRelocateButton()->getText(), "Relocate Station");
    // The undo must not leave half of itself waiting in the agent for some later commit to pick
    // up.
    EXPECT_EQ(agent.PendingCount(), 0);
}

TEST_F(ManualViewTest, UndoingARelocationOfTheOwnStationPutsItBack) {
    Open();
    // A copy of the position, taken before the click moves the station.
    const Point3DRandom before = station->GetPosition();
    window->GetRelocateButton()->press();
    CameraLayoutEditView* top = window->GetEditViews()[0];
    t::click(top, 40, 40);
    t::drain();
    ASSERT_EQ(window->GetMode(), 7);
    // Shows that the click really moved the station; without this the comparisons after the undo
    // would pass even if nothing had happened.
    EXPECT_NE(station->GetPosition().x().Value(), before.x().Value());
    window->GetRelocateButton()->press();
    // Compared without a tolerance: the undo has to bring back the very same values, not a
    // recomputed position close to them.
    EXPECT_EQ(station->GetPosition().x().Value(), before.x().Value());
    EXPECT_EQ(station->GetPosition().y().Value(), before.y().Value());
    // The photograph keeps the same station object, in contrast to the case where the relocation
    // created it.
    EXPECT_EQ(photo->GetCameraStation(), station);
}

TEST_F(ManualViewTest, ANewProjectWithoutThePhotographClosesTheWindow) {
    Open();
    Project other;
    other.GetPhotoCollection();  // no photograph 3 in it
    window->SetProject(&other);
    // The window closes (hidden now, deleted by the loop) instead of failing
    // on the missing photograph.
    EXPECT_TRUE(window->isHidden());
    // The event loop deletes the window, so the pointer is dropped here; TearDown would otherwise
    // delete it a second time.
    window = nullptr;
    // Runs the deletion while the other project, a local of this test, is still alive.
    t::drain();
}

}  // namespace

namespace {

// A rectangle given by its top left corner and its size, with a name for the failure messages.
struct Box {
    const char* name;
    int x, y, w, h;
};

// The visible children of the window, as placed in its client area.
std::vector<Box> Placed(ManualView* window) {
    std::vector<Box> boxes;
    // A null or hidden child is left out, so a hidden camera panel does not count as overlapping
    // whatever takes its room.
    auto add = [&boxes](const char* name, VWindow* w) {
        if (!w || w->isHidden()) return;
        Box b{name, 0, 0, 0, 0};
        w->getRel(b.x, b.y, b.w, b.h);
        boxes.push_back(b);
    };
    // The names follow the order of GetEditViews, whose first entry is the top view. The array has
    // three entries, so a further edit view needs a name here as well.
    const char* views[3] = {"top view", "front view", "right view"};
    for (std::size_t i = 0; i < window->GetEditViews().size(); ++i)
        add(views[i], window->GetEditViews()[i]);
    add("photograph", window->GetPhotoView());
    add("station panel", window->GetStationPanel());
    add("camera panel", window->GetCameraPanel());
    add("relocate button", window->GetRelocateButton());
    return boxes;
}

}  // namespace

// The photograph's pane draws the layout's wireframe over the image as the
// photograph's station sees it, follows its scrolling, erases the
// wireframe with a quick draw after a full paint, and takes another
// photograph's image when told.
TEST_F(ManualViewTest, ThePhotographPaneDrawsTheWireframeOverTheImage) {
    Open();
    WirePhotoView* view = window->GetPhotoView();
    ASSERT_TRUE(view);
    ImageWireframeView* pane = view->GetWirePane();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->GetViewPoint());
    // Invalidates first so that the pane is painted in full, then compares what was painted by way
    // of a saved picture. The full paint also matters for the dirty flag checked below.
    auto pixels = [&](const std::string& name) {
        pane->invalidate();
        return t::readPng(t::saveWindowPng(pane, name)).rgb;
    };
    const auto drawn = pixels("wire_pane_drawn");
    EXPECT_EQ(pane->IsImageDirty(), 1);
    view->SetWireframeVisible(0);
    const auto bare = pixels("wire_pane_bare");
    EXPECT_NE(drawn, bare);
    view->SetWireframeVisible(1);
    // Switching the wireframe off and on again must give exactly the first picture, with no trace
    // of the bare one.
    EXPECT_EQ(pixels("wire_pane_again"), drawn);
    // The first quick draw after a full paint puts the image back alone.
    view->DrawWireframe();
    EXPECT_EQ(pane->IsImageDirty(), 0);

    // Scrolled by (100, 40) at half size, the wireframe is drawn from
    // (-50, -20).
    pane->SetZoom(2, 1, 60, 40);
    pane->FitToImage(60, 40);
    pane->ScrollTo(100, 40);
    int ox = 0, oy = 0;
    // The scroll position counts image pixels: at half size 100 becomes 50 and 40 becomes 20. Both
    // are negative because the image's corner has moved left and up out of the pane.
    pane->GetDrawingOrigin(ox, oy);
    EXPECT_EQ(ox, -50);
    EXPECT_EQ(oy, -20);

    // Another photograph takes the pane, once.
    Photograph* other = NewPhoto(project, 5);
    view->SetPhotograph(other);
    EXPECT_EQ(view->GetPhotograph(), other);
    EXPECT_EQ(pane->GetImage(), other->GetImage());
    // Setting the photograph already shown must leave its image in place.
    view->SetPhotograph(other);
    EXPECT_EQ(pane->GetImage(), other->GetImage());
}

TEST_F(ManualViewTest, EveryPaneKeepsItsOwnAreaAtEverySize) {
    Open();
    int minW = 0, minH = 0;
    // Read once, before the camera panel is switched, and then used with the panel both hidden and
    // shown: the minimum has to be large enough for either.
    window->GetMinimumSize(minW, minH);
    for (int cameraShown : {0, 1}) {
        window->ShowCameraPanel(cameraShown);
        for (const auto& [w, h] :
             std::vector<std::pair<int, int>>{{minW, minH}, {860, 560}, {1200, 900}, {700, 900}}) {
            window->resize(w, h);
            // Lets pending resize events run before the children are measured.
            t::drain();
            int cw = 0, ch = 0;
            window->getClientSize(cw, ch);
            const std::vector<Box> boxes = Placed(window);
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Box& a = boxes[i];
                // Names the pane, window size and panel state in any failure, since the same
                // checks run for many combinations.
                SCOPED_TRACE(std::string(a.name) + " at " + std::to_string(w) + "x" +
                             std::to_string(h) + (cameraShown ? " with the camera panel" : ""));
                EXPECT_GT(a.w, 0);
                EXPECT_GT(a.h, 0);
                EXPECT_GE(a.x, 0);
                EXPECT_GE(a.y, 0);
                EXPECT_LE(a.x + a.w, cw);
                EXPECT_LE(a.y + a.h, ch);
                // Starting after i compares each pair once and never a pane with itself.
                for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                    const Box& b = boxes[j];
                    // Two rectangles are apart if they are separated along at least one axis.
                    // Touching edges pass: a pane from 0 with width 100 and another starting at
                    // 100 satisfy 100 <= 100.
                    const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y ||
                                       b.y + b.h <= a.y;
                    EXPECT_TRUE(apart) << a.name << " overlaps " << b.name;
                }
            }
            t::saveWindowPng(window, "manual_view_" + std::to_string(w) + "x" + std::to_string(h) +
                                         (cameraShown ? "_camera" : ""));
        }
    }
}
