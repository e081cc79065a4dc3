// The planning window as a person uses it, on the planner's fixture layout:
// stations added up to the limit, the view finder coming and going with
// the selection, drags in the edit views and the "<>" cycle.
#include "planning/planning_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/world_object.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/project.h"
#include "model/restriction_plane.h"
#include "numerics/extents.h"
#include "numerics/point_3d_random.h"
#include "planning/camera_layout_edit_view.h"
#include "planning/control_view.h"
#include "planning/edit_world_object.h"
#include "planning/layout_render_store.h"
#include "planning/planner_test_support.h"
#include "planning/render_kernel.h"
#include "planning/render_view_point.h"
#include "planning/three_d_shape_render_object.h"
#include "features/three_d_shape.h"
#include "services/unsigned32_array.h"
#include "planning/restriction_status_bar.h"
#include "planning/view_finder.h"
#include "windows/status_contents.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/current_directory.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

Point3DDouble PositionOf(const CameraStation* s) {
    const Point3DRandom p = s->GetPosition();
    return Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value());
}

class PlanningViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The station symbol is read from the data folder.
        fs::copy_file(VANTREL_PLANNING_DATA "/camera.plg", folder.file("camera.plg"));
        previous = win32::currentDirectory();
        win32::setCurrentDirectory(folder.path());
        VNotifier::instance()->enableMouseMoves(1);
        frame.show();
        project.SetChangeAgent(&agent);
        layout = project.GetCameraLayout();
        layout->SetChangeAgent(&agent);
        layout->SetWorldObject(new EditWorldObject(VANTREL_PLANNING_TESTDATA "/block.plg", &agent));
        camera = new Camera();
        camera->SetName("Body");
        project.AddProjectCamera(camera);
        for (const Point3DDouble& at :
             {Point3DDouble(500, -300, 250), Point3DDouble(-250, -350, 300)}) {
            CameraStation* s = layout->NewStation(camera);
            s->SetPositionAndTarget(Point3DRandom(at.x(), at.y(), at.z()),
                                    Point3DDouble(100, 50, 50));
        }
        plane = layout->NewRestrictionPlane(Point3DDouble(0, 0, 1));
        agent.Commit();
    }
    void TearDown() override {
        delete window;
        window = nullptr;
        agent.Commit();
        win32::setCurrentDirectory(previous);
        VNotifier::instance()->enableMouseMoves(0);
    }
    PlanningView* Open() {
        window = new PlanningView(&frame, &agent, &project);
        window->resize(800, 600);
        window->show();
        t::drain();
        return window;
    }
    CameraLayoutEditView* Top() const { return window->GetEditViews()[0]; }
    int StationCount() const { return layout->GetStations()->count(); }
    // The screen position of a model point in an edit view, in its client
    // pixels.
    void At(CameraLayoutEditView* view, const Point3DDouble& p, int& x, int& y) const {
        view->ModelToScreen(p, x, y);
        view->mapFromScreen(x, y);
    }

    plannertest::ScopedSettings settings;
    testsupport::TempFolder folder;
    std::string previous;
    VMdiAppView frame{VFrame(0, 0, 900, 700)};
    ChangeAgent agent;
    Project project;
    CameraLayout* layout = nullptr;
    Camera* camera = nullptr;
    RestrictionPlane* plane = nullptr;
    // What the window's status callback was told, in order; the window
    // tells it as it closes too.
    std::vector<std::pair<StatusContents*, int>> shown;
    PlanningView* window = nullptr;
    t::ScriptedUser user;
};

TEST_F(PlanningViewTest, TheFortyFirstStationIsRefusedAndTheLayoutStaysAsItWas) {
    Open();
    ASSERT_TRUE(window->IsBuilt());
    t::saveWindowPng(window, "planning_view");
    while (StationCount() < PlanningToolView::kMaxStations) ASSERT_EQ(window->AddStation(), 1);
    agent.Commit();
    EXPECT_EQ(window->AddStation(), 0);
    EXPECT_EQ(user.boxes().countString(ids::kTooManyStations), 1);
    EXPECT_EQ(StationCount(), PlanningToolView::kMaxStations);
}

// A film camera without fiducials serves one photograph: a station added
// while it is in use gets a copy, numbered after the station, and the user
// is told; the first station of an unused one takes it as it is.
TEST_F(PlanningViewTest, ANewStationGetsANumberedCopyOfAFilmCameraInUse) {
    camera->SetFilmWithoutFiducials(1);
    project.SetDefaultCamera(camera);
    Open();
    const int cameras = project.GetCameraList()->count();
    ASSERT_EQ(window->AddStation(), 1);
    CameraStation* added = layout->GetStation(StationCount() - 1);
    ASSERT_NE(added->GetCamera(), camera);
    EXPECT_EQ(added->GetCamera()->GetName(), "3:Body");
    EXPECT_EQ(camera->GetName(), "Body");
    EXPECT_EQ(project.GetCameraList()->count(), cameras + 1);
    EXPECT_EQ(user.boxes().countString(ids::kFilmCameraCopied), 1);
}

TEST_F(PlanningViewTest, SelectingAStationOpensTheViewFinderAndClearingItClosesIt) {
    Open();
    EXPECT_EQ(window->GetViewFinder(), nullptr);
    int x = 0, y = 0;
    CameraStation* station = layout->GetStation(0);
    At(Top(), PositionOf(station), x, y);
    t::click(Top(), x, y);
    t::drain();
    ASSERT_NE(window->GetViewFinder(), nullptr);
    EXPECT_EQ(window->GetViewFinder()->GetStation(), station);
    // The main view clearing the other windows' selections leaves the
    // planner's.
    static_cast<XqMdiView*>(window)->ClearSelection();
    t::drain();
    EXPECT_EQ(std::unique_ptr<VOrdCollect>(window->GetSelectedStations())->count(), 1);
    ASSERT_NE(window->GetViewFinder(), nullptr);
    // The finder takes the right half of the upper right quadrant.
    int fx = 0, fy = 0, fw = 0, fh = 0, px = 0, py = 0, pw = 0, ph = 0;
    window->GetViewFinder()->getRel(fx, fy, fw, fh);
    window->GetPerspectiveView()->getRel(px, py, pw, ph);
    int cw = 0, ch = 0;
    window->getClientSize(cw, ch);
    EXPECT_NEAR(fx, cw * 0.75, 2);
    EXPECT_NEAR(fw, cw * 0.25, 2);
    EXPECT_NEAR(pw, cw * 0.25, 2);
    t::saveWindowPng(window, "planning_view_finder");
    // A click on empty space clears the selection.
    t::click(Top(), 3, 3);
    t::drain();
    EXPECT_EQ(window->GetViewFinder(), nullptr);
    window->GetPerspectiveView()->getRel(px, py, pw, ph);
    EXPECT_NEAR(pw, cw * 0.5, 2);
}

TEST_F(PlanningViewTest, ADragOfTwoPixelsMovesNothingAndALongerOneMovesTheStation) {
    Open();
    CameraStation* station = layout->GetStation(0);
    const Point3DDouble before = PositionOf(station);
    int x = 0, y = 0;
    At(Top(), before, x, y);
    t::mouseDown(Top(), x, y);
    t::mouseMove(Top(), x + 2, y - 2, true);
    t::mouseUp(Top(), x + 2, y - 2);
    EXPECT_EQ(PositionOf(station).x(), before.x());
    EXPECT_EQ(PositionOf(station).y(), before.y());
    EXPECT_TRUE(Top()->IsPointerShown());

    t::mouseDown(Top(), x, y);
    EXPECT_FALSE(Top()->IsPointerShown());  // hidden during the drag
    t::mouseMove(Top(), x + 20, y, true);
    t::mouseMove(Top(), x + 40, y, true);
    t::mouseUp(Top(), x + 40, y);
    EXPECT_TRUE(Top()->IsPointerShown());
    EXPECT_GT(PositionOf(station).x(), before.x());
    EXPECT_EQ(PositionOf(station).z(), before.z());  // the top view moves x and y
    // The drag is one undoable action.
    agent.Undo();
    EXPECT_DOUBLE_EQ(PositionOf(station).x(), before.x());
}

// A station dragged with the real mouse across twice the screen's width
// keeps moving: the hidden pointer goes back to the pane's centre at every
// step instead of stopping at the screen's edge, and shows again on the
// station where the drag ends.
TEST_F(PlanningViewTest, AStationDragGoesOnPastTheScreenAndThePointerEndsOnIt) {
    namespace mouse = t::realmouse;
    if (!mouse::available()) GTEST_SKIP() << "no real mouse on this platform";
    Open();
    ASSERT_TRUE(t::waitShown(window));
    CameraStation* station = layout->GetStation(0);
    const Point3DDouble before = PositionOf(station);
    // Model units per pixel across the top view.
    int ax = 0, ay = 0, bx = 0, by = 0;
    Top()->ModelToScreen(before, ax, ay);
    Top()->ModelToScreen(Point3DDouble(before.x() + 1000, before.y(), before.z()), bx, by);
    ASSERT_GT(bx - ax, 0);
    const double perPixel = 1000.0 / (bx - ax);
    mouse::moveTo(ax, ay);
    mouse::press();
    ASSERT_TRUE(Top()->IsDragging());
    EXPECT_FALSE(Top()->IsPointerShown());
    int screenW = 0, screenH = 0;
    VNotifier::instance()->screenSize(screenW, screenH);
    // Each step has come in when the station has moved.
    auto step = [&](int dx) {
        const double x = PositionOf(station).x();
        mouse::moveBy(dx, 0, [&] { return PositionOf(station).x() != x; });
    };
    const int steps = 2 * screenW / 20;
    for (int i = 0; i < steps; ++i) step(20);
    EXPECT_GT((PositionOf(station).x() - before.x()) / perPixel, 1.5 * screenW);
    // Back to 200 pixels right of where it began, on the screen.
    for (int i = 0; i < steps - 10; ++i) step(-20);
    mouse::release();
    EXPECT_FALSE(Top()->IsDragging());
    EXPECT_TRUE(Top()->IsPointerShown());
    const Point3DDouble after = PositionOf(station);
    EXPECT_NEAR((after.x() - before.x()) / perPixel, 200, 4);
    EXPECT_NEAR(after.y(), before.y(), 2 * perPixel);
    int sx = 0, sy = 0, px = 0, py = 0;
    Top()->ModelToScreen(after, sx, sy);
    VNotifier::instance()->getCursorPos(px, py);
    EXPECT_NEAR(px, sx, 1);
    EXPECT_NEAR(py, sy, 1);
    // The whole drag is one undoable action.
    agent.Undo();
    EXPECT_DOUBLE_EQ(PositionOf(station).x(), before.x());
}

TEST_F(PlanningViewTest, ARestrictionDragKeepsOnlyTheComponentAlongItsNormal) {
    Open();
    // The front view sees the horizontal plane edge-on.
    CameraLayoutEditView* front = window->GetEditViews()[1];
    window->GetRenderStore()->SelectRestriction(plane);
    const Point3DDouble before = plane->GetPoint();
    int x = 0, y = 0;
    At(front, before, x, y);
    t::mouseDown(front, x + 30, y);
    t::mouseMove(front, x + 60, y - 30, true);
    t::mouseUp(front, x + 60, y - 30);
    const Point3DDouble after = plane->GetPoint();
    EXPECT_EQ(after.x(), before.x());
    EXPECT_EQ(after.y(), before.y());
    EXPECT_GT(after.z(), before.z());
}

// The shape's vertices as the render kernel holds them, for comparing with
// the shape's own.
std::vector<std::int32_t> KernelVertices(const ThreeDShapeRenderObject* world) {
    std::vector<std::int32_t> out;
    int vertices = 0;
    renderKernelGetObjectSize(world->GetKernelObject(), &vertices, nullptr);
    for (int i = 0; i < vertices; ++i) {
        std::int32_t x = 0, y = 0, z = 0;
        renderKernelGetVertex(world->GetKernelObject(), i, &x, &y, &z);
        out.insert(out.end(), {x, y, z});
    }
    return out;
}
std::vector<std::int32_t> ShapeVertices(const ThreeDShape* shape, double scale) {
    std::vector<std::int32_t> out;
    for (int i = 0; i < shape->GetNumVertices(); ++i) {
        std::int32_t x = 0, y = 0, z = 0;
        RenderObject::ToKernel(*shape->GetVertex(i), scale, x, y, z);
        out.insert(out.end(), {x, y, z});
    }
    return out;
}
double TopOf(const ThreeDShape* shape) {
    double top = -1e300;
    for (int i = 0; i < shape->GetNumVertices(); ++i) top = std::max(top, shape->GetVertex(i)->z());
    return top;
}

// A face of the world object dragged in the front view, then the drag
// undone: each time the shape, the kernel's copy of it and the pixels of
// the view follow.
TEST_F(PlanningViewTest, ADraggedFaceAndItsUndoAreRedrawn) {
    Open();
    auto* world = static_cast<EditWorldObject*>(layout->GetWorldObject());
    CameraLayoutEditView* front = window->GetEditViews()[1];
    ThreeDShapeRenderObject* render = window->GetRenderStore()->GetWorldRenderObject();
    const double scale = render->GetScale();
    const double top = TopOf(world->GetShape());
    const std::string before = t::saveWindowPng(front, "planning_face_before");
    // The top face is edge-on in the front view: press on its edge, then
    // drag up in the small steps of a hand's mouse, the edge under the
    // pointer all the way.
    int x = 0, y = 0;
    At(front, Point3DDouble(100, 50, top), x, y);
    t::mouseDown(front, x, y);
    std::unique_ptr<Unsigned32Array> faces(window->GetRenderStore()->GetSelectedShapeFaces());
    ASSERT_GT(faces->count(), 0);
    for (int step = 1; step <= 15; ++step) t::mouseMove(front, x, y - 3 * step, true);
    t::mouseUp(front, x, y - 45);
    t::drain();
    EXPECT_GT(TopOf(world->GetShape()), top + 1);
    EXPECT_EQ(KernelVertices(render), ShapeVertices(world->GetShape(), scale));
    const std::string dragged = t::saveWindowPng(front, "planning_face_dragged");
    EXPECT_NE(t::readPng(before).rgb, t::readPng(dragged).rgb);

    agent.Undo();
    t::drain();
    EXPECT_DOUBLE_EQ(TopOf(world->GetShape()), top);
    EXPECT_EQ(KernelVertices(render), ShapeVertices(world->GetShape(), scale));
    const std::string undone = t::saveWindowPng(front, "planning_face_undone");
    EXPECT_EQ(t::readPng(before).rgb, t::readPng(undone).rgb);
}

// A click on empty space deselects the faces too: a drag that follows it
// moves nothing.
TEST_F(PlanningViewTest, AClickOnEmptySpaceDeselectsTheFaces) {
    Open();
    auto* world = static_cast<EditWorldObject*>(layout->GetWorldObject());
    CameraLayoutEditView* front = window->GetEditViews()[1];
    const double top = TopOf(world->GetShape());
    int x = 0, y = 0;
    At(front, Point3DDouble(100, 50, top), x, y);
    t::click(front, x, y);
    std::unique_ptr<Unsigned32Array> faces(window->GetRenderStore()->GetSelectedShapeFaces());
    ASSERT_GT(faces->count(), 0);
    t::click(front, 3, 3);
    faces.reset(window->GetRenderStore()->GetSelectedShapeFaces());
    EXPECT_EQ(faces->count(), 0);
    t::mouseDown(front, 3, 3);
    for (int step = 1; step <= 4; ++step) t::mouseMove(front, 3, 3 + 10 * step, true);
    t::mouseUp(front, 3, 43);
    EXPECT_DOUBLE_EQ(TopOf(world->GetShape()), top);
}

TEST_F(PlanningViewTest, TheCycleButtonTurnsTheTopViewToTheBottomAndBack) {
    Open();
    VButton* cycle = Top()->GetCycleButton();
    cycle->press();
    EXPECT_EQ(static_cast<int>(Top()->GetViewPoint()->GetElevation()), -90);
    EXPECT_EQ(Top()->getTitle(), "Bottom View");
    cycle->press();
    EXPECT_EQ(static_cast<int>(Top()->GetViewPoint()->GetElevation()), 90);
    EXPECT_EQ(Top()->getTitle(), "Top View");
}

// A restriction plane deleted with the window's Delete goes from the views
// and the status line before the change agent deletes it, and its Undo
// brings it back to both.
TEST_F(PlanningViewTest, ADeletedRestrictionLeavesTheViewsAndTheStatusLine) {
    Open();
    window->SetStatusCallback([&](StatusContents* c, int on) { shown.emplace_back(c, on); });
    CameraLayoutEditView* front = window->GetEditViews()[1];
    int x = 0, y = 0;
    At(front, plane->GetPoint(), x, y);
    t::click(front, x + 30, y);
    std::unique_ptr<VOrdCollect> picked(window->GetRenderStore()->GetSelectedRestrictions());
    ASSERT_EQ(picked->count(), 1);
    ASSERT_FALSE(shown.empty());
    StatusContents* depth = shown.back().first;
    ASSERT_TRUE(depth && depth->isA(RestrictionStatusBarCls));

    window->DeleteSelection();
    agent.Commit();  // the plane is deleted here
    EXPECT_EQ(layout->GetRestrictionPlanes()->count(), 0);
    EXPECT_TRUE(window->GetRenderStore()->GetRestrictionTable()->empty());
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::make_pair(depth, 0)), shown.end());
    t::saveWindowPng(window, "planning_restriction_deleted");  // paints every pane

    RestrictionPlane* again = layout->NewRestrictionPlane(Point3DDouble(0, 0, 1));
    agent.Commit();
    window->GetRenderStore()->SelectRestriction(again);
    window->DeleteSelection();
    agent.Undo();
    ASSERT_EQ(layout->GetRestrictionPlanes()->count(), 1);
    ASSERT_EQ(window->GetRenderStore()->GetRestrictionTable()->size(), 1U);
    EXPECT_EQ(window->GetRenderStore()->GetRestrictionTable()->front().plane, again);
    t::drain();
}

// The solved project handed to an open window: the view finder goes with
// the old layout and the perspective view takes its whole pane again.
TEST_F(PlanningViewTest, ANewProjectClosesTheViewFinderAndWidensThePerspectiveView) {
    Open();
    window->SelectAllStations();
    ASSERT_NE(window->GetViewFinder(), nullptr);
    std::unique_ptr<Project> solved(project.DeepCopy());
    ASSERT_TRUE(solved);
    window->SetProject(solved.get());
    t::drain();
    EXPECT_EQ(window->GetViewFinder(), nullptr);
    int px = 0, py = 0, pw = 0, ph = 0, cw = 0, ch = 0;
    window->GetPerspectiveView()->getRel(px, py, pw, ph);
    window->getClientSize(cw, ch);
    EXPECT_NEAR(pw, cw * 0.5, 2);
    // Its stations are the window's now.
    window->SelectAllStations();
    std::unique_ptr<VOrdCollect> stations(window->GetSelectedStations());
    ASSERT_EQ(stations->count(), 2);
    EXPECT_EQ(solved->GetCameraLayout()->GetStations()->indexOfSame(stations->idAt(0)), 0);
    delete window;  // before the project it shows
    window = nullptr;
}

// Zoom In clicked again and again stops at the nearest zoom, where the
// view still draws and Zoom Out still takes it back; the same far out.
TEST_F(PlanningViewTest, ZoomClicksStopAtTheNearestAndFarthestZoom) {
    Open();
    auto clicks = [&](int mode, int n) {
        window->SetViewMode(mode);
        for (int i = 0; i < n; ++i) t::click(Top(), 100, 100);
        t::drain();  // paints
        return Top()->GetZoom();
    };
    const double nearest = clicks(1, 60);
    EXPECT_TRUE(std::isfinite(nearest));
    EXPECT_GT(nearest, 0);
    EXPECT_EQ(clicks(1, 1), nearest);
    const double out = clicks(2, 1);
    EXPECT_LT(out, nearest);
    const double farthest = clicks(2, 200);
    EXPECT_GT(farthest, 0);
    EXPECT_LT(farthest, out);
    EXPECT_GT(clicks(1, 1), farthest);
}

// The pixels of a pane that are neither white nor grey: the world object's
// coloured faces.
int ColouredPixels(const std::string& png) {
    int n = 0;
    for (unsigned rgb : t::readPng(png).rgb) {
        const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
        if (r != g || g != b) ++n;
    }
    return n;
}

// The layout given another world object, as the shape chooser makes them
// (fitted into a unit cube), while the window is open: the views show it
// as large as the first, and a face dragged on it moves and is redrawn.
TEST_F(PlanningViewTest, AnotherWorldObjectIsShownAndItsFacesAreDragged) {
    while (StationCount() > 0) layout->RemoveStation(layout->GetStation(0));
    agent.Commit();
    Open();
    CameraLayoutEditView* front = window->GetEditViews()[1];
    const int before = ColouredPixels(t::saveWindowPng(front, "planning_world_first"));
    ASSERT_GT(before, 100);

    Extents unit(Point3DDouble(-0.5, -0.5, -0.5));
    unit.Add(Point3DDouble(0.5, 0.5, 0.5));
    auto* cube = new EditWorldObject(VANTREL_PLANNING_TESTDATA "/block.plg", &agent,
                                     Point3DDouble(0, 0, 0), unit);
    layout->SetWorldObject(cube);
    agent.Commit();
    const std::string shown = t::saveWindowPng(front, "planning_world_other");
    EXPECT_NEAR(ColouredPixels(shown), before, before / 4.0);

    const double top = TopOf(cube->GetShape());
    int x = 0, y = 0;
    At(front, Point3DDouble(0, 0, top), x, y);
    t::mouseDown(front, x, y);
    for (int step = 1; step <= 10; ++step) t::mouseMove(front, x, y - 3 * step, true);
    t::mouseUp(front, x, y - 30);
    EXPECT_GT(TopOf(cube->GetShape()), top);
    const std::string dragged = t::saveWindowPng(front, "planning_world_other_dragged");
    EXPECT_GT(ColouredPixels(dragged), ColouredPixels(shown));
}

}  // namespace
