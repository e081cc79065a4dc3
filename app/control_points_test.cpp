/*
 * Runs the ControlPoints dialog with a real ControlPointManager, PointManager and photo window;
 * only the MarkingHost is a small class of the test. The fixture builds a control shape of three
 * corners, binds the dialog and the manager to it and switches marking on. The tests then either
 * work the controls through a DialogDriver or set marks through PressAt. They check the dialog's
 * index, the mode of the photo view and which control point a point is tied to.
 */
#include "app/control_points.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/feature_collection.h"
#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "marking/control_point_manager.h"
#include "marking/marking_host.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "marking/point_manager.h"
#include "marking/photo_window_test_support.h"
#include "model/camera_layout.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_list_box.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/v_ord_collect.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "services/preferences.h"
#include "viewer3d/project_viewer.h"
#include "viewer3d/x_scene_maker.h"

namespace t = vantrel::testing;

namespace {

// Keeps the mode as a plain number and passes point replacement on to the project; the other calls
// do nothing or just report success.
class Host : public MarkingHost {
  public:
    explicit Host(Project* p) : project(p) {}
    VWindow* DialogParent() override { return nullptr; }
    int ReferencePoints(ObjectPoint* a, ObjectPoint* b) override {
        project->GetPhotoCollection()->ReplaceObjectPoint(a, b);
        return 1;
    }
    void SetPointDisplayFlag(ObjectPoint*, int, int) override {}
    void ZoomPhotosToFlagged(int) override {}
    void CommitChanges() override {}
    int UndoCommand() override { return 1; }
    int GetUiMode() const override { return mode; }
    int SelectItemsMode() override {
        mode = 0;
        return 1;
    }
    int MarkControlPointsMode() override { return 1; }
    void EndWeld() override {}
    Project* project;
    // ClosePressed calls SelectItemsMode, which sets 0, only while this equals the number of the
    // Mark Control Points mode.
    int mode = 13;
};

// A control shape of one face with the corners "A", "B" and "B" (two of one
// name), and a photograph on which the second "B" is marked already.
class ControlPointsTest : public marktest::PhotoWindowTest {
  protected:
    ControlPointsTest() : PhotoWindowTest("control-points-test") {}
    void SetUp() override {
        PhotoWindowTest::SetUp();
        const std::string path = folder.file("grey.bmp");
        ASSERT_TRUE(marktest::SaveGreyPicture(path, 160, 100));
        photo = marktest::AddPhotograph(project, path, 1);

        auto* shape = new ThreeDShape();
        auto* face = new PolygonData();
        for (const Point3DDouble& at :
             {Point3DDouble(0, 0, 0), Point3DDouble(2, 0, 0), Point3DDouble(0, 3, 0)})
            face->AddVertex(new Point3DDouble(at));
        shape->AddFace(face);
        shape->NameVertices();
        const char* names[3] = {"A", "B", "B"};
        auto* world = new WorldObject();
        world->SetShape(shape);
        project.GetCameraLayout()->SetWorldObject(world);
        // Control(i) reaches the shape through the project's layout, so the names can be set only
        // once the world object is in place.
        for (int i = 0; i < 3; ++i) Control(i)->SetName(VString(names[i]));

        auto* marked = new ObjectPoint(project.GetObjectPoints(), 7, nullptr);
        project.GetObjectPoints()->add(marked);
        Mark(marked, 120, 60);
        // Ties the mark to the third corner before the dialog and the manager are bound, so the
        // walk finds that corner done from the start.
        marked->SetControl(1, Control(2));
        project.SetChangeAgent(&agent);

        frame = std::make_unique<VMdiAppView>(VFrame(20, 20, 500, 360));
        frame->show();
        window = new MdiPhotoView(photo, &project, &points, frame.get(), 0, 0);
        t::drain();
        points.SetProject(&project);
        controls.SetPointManager(&points);
        controls.SetProject(&project);
        dialog = std::make_unique<ControlPoints>(&host, nullptr);
        // The manager knows the dialog before SetProject runs.
        controls.SetDialog(dialog.get());
        ASSERT_EQ(dialog->SetProject(&project), 1);
        dialog->showModeless();
        controls.SetActiveView(window);
        controls.SetState(1);
        t::drain();
    }
    void TearDown() override {
        // The dialog goes first: its destructor still calls the manager and releases control
        // points of the project's shape, so both must be alive. The window frame follows while the
        // project and its photograph still exist.
        dialog.reset();
        frame.reset();
        agent.Commit();
        PhotoWindowTest::TearDown();
    }

    GeomPoint* Control(int i) {
        ThreeDShape* shape = project.GetCameraLayout()->GetWorldObject()->GetShape();
        return static_cast<GeomPoint*>(shape->GetPoints()->idAt(i));
    }
    MarkedPoint* Mark(ObjectPoint* point, double x, double y) {
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)), nullptr,
                                     MarkedPoint::NormalMark);
        mark->SetObjectPoint(point);
        photo->AddMarkedPoint(mark);
        return mark;
    }
    // What a press in Mark Control Points makes of a new mark.
    ObjectPoint* PressAt(double x, double y) {
        // Closes the step before, so that one Undo takes back this press and not the earlier ones.
        agent.Commit();
        auto* point = new ObjectPoint(project.GetObjectPoints(), ++lastId, &agent);
        project.GetObjectPoints()->add(point);
        MarkedPoint* mark = Mark(point, x, y);
        // Ties the mark to the current control point, then shows it, then moves on. After the
        // first press the dialog's index has gone from 0 to 1.
        controls.MarkControlPoint(mark);
        controls.ShowControlMark(mark);
        controls.NextControlPoint();
        return point;
    }
    PhotoViewMode Mode() { return window->GetPhotoView()->GetMode(); }

    // Members are destroyed in reverse order, so the agent outlives the project, and the project
    // outlives the host and the managers declared after it.
    ChangeAgent agent;
    Project project;
    Host host{&project};
    PointManager points;
    ControlPointManager controls;
    Photograph* photo = nullptr;
    std::unique_ptr<VMdiAppView> frame;
    MdiPhotoView* window = nullptr;
    std::unique_ptr<ControlPoints> dialog;
    // PressAt counts up before use, so its points are numbered from 21, apart from the 7 of the
    // fixture and the 99 used below.
    long lastId = 20;
};

// Marks "A" and the first "B". The only point left is marked by the fixture, so the view drops out
// of marking; the undo frees the first "B" and brings both the index and the mode back to it.
TEST_F(ControlPointsTest, AutoAdvanceSkipsWhatIsMarkedAndUndoAsksAgain) {
    t::DialogDriver user(dialog.get());
    EXPECT_EQ(dialog->GetCurrentIndex(), 0);
    EXPECT_EQ(user.text(31), "A");
    EXPECT_EQ(Mode(), PhotoViewMode::MarkControlPoints);
    t::saveWindowPng(dialog.get(), "control_points_list");

    ObjectPoint* a = PressAt(30, 30);
    EXPECT_TRUE(a->IsControl());
    EXPECT_EQ(a->GetControlPoint(), Control(0));
    EXPECT_EQ(dialog->GetCurrentIndex(), 1);
    EXPECT_EQ(Mode(), PhotoViewMode::MarkControlPoints);

    ObjectPoint* b = PressAt(60, 30);
    EXPECT_EQ(b->GetControlPoint(), Control(1));
    // The second "B" is marked already: nothing is left to ask for.
    EXPECT_EQ(Mode(), PhotoViewMode::None);

    agent.Undo();
    EXPECT_FALSE(b->IsControl());
    EXPECT_EQ(controls.GetControlPoint(), Control(1));
    EXPECT_EQ(dialog->GetCurrentIndex(), 1);
    EXPECT_EQ(Mode(), PhotoViewMode::MarkControlPoints) << "asks for it again";
}

TEST_F(ControlPointsTest, ThePointOfAControlPointCannotShareAPhotographWithAnother) {
    ObjectPoint* a = PressAt(30, 30);
    // The press moved the walk on to the first "B", so the position is put back on "A". The
    // dialog's call only moves the index; the manager is told separately, with the arguments a
    // click in the list would pass.
    dialog->SelectControlPoint(Control(0));
    controls.SelectControlPoint(0, 1);
    win32::ScopedScriptedMessageBox boxes;
    // A second point on the same photograph for "A".
    auto* again = new ObjectPoint(project.GetObjectPoints(), 99, &agent);
    project.GetObjectPoints()->add(again);
    // "A" already has a mark on this photograph, so the manager must refuse: one message naming
    // point 99, and the earlier point keeps its control point.
    controls.MarkControlPoint(Mark(again, 90, 30));
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_NE(boxes->last()->request.text.find("Point 99 cannot be this control point."),
              std::string::npos);
    EXPECT_FALSE(again->IsControl());
    EXPECT_TRUE(a->IsControl());
}

TEST_F(ControlPointsTest, TheListSelectsByRowAndTheViewKeepsItsOwnSizes) {
    t::DialogDriver user(dialog.get());
    ASSERT_EQ(dialog->GetList()->count(), 3);
    // Rows 1 and 2 both read "B", so a lookup by text could end at row 1.
    user.selectListEntry(100, 2);
    EXPECT_EQ(dialog->GetCurrentIndex(), 2) << "the second of two names";
    // Bound again to the same shape: the list, the point and the view stay.
    ProjectViewer* shown = dialog->GetViewer();
    ASSERT_EQ(dialog->SetProject(&project), 1);
    EXPECT_EQ(dialog->GetViewer(), shown);
    EXPECT_EQ(dialog->GetCurrentIndex(), 2);
    user.selectListEntry(100, 1);
    EXPECT_EQ(dialog->GetCurrentIndex(), 1);
    // The user's 3D viewer settings stay as they were.
    EXPECT_EQ(Preferences::Global()
                  .GetString(XSceneMaker::kPointSizeKey, "none", XSceneMaker::kSection)
                  .str(),
              "none");
    ASSERT_NE(dialog->GetViewer(), nullptr);
    // The divisor is 100 over the percentage: kPointSizePercent of 0.6 times the default scale of
    // 1.0. A stored ControlViewerScale would change the result.
    EXPECT_DOUBLE_EQ(dialog->GetViewer()->Maker().pointSizeDivisor, 100.0 / 0.6);
    // The face's corners in order, the last not joined back to the first.
    EXPECT_EQ(dialog->GetShapeProject()->GetFeatures()->count(), 2);
    // Item 22 is the radio button that calls ShowList(0).
    user.chooseRadio(22);
    t::drain();
    EXPECT_EQ(dialog->IsListShown(), 0);
    t::saveWindowPng(dialog.get(), "control_points_3d");
    // The buttons keep to the right edge and the texts to the bottom: the
    // list takes what the dialog gains.
    int size[2][4] = {};
    for (int i = 0; i < 2; ++i) {
        // Sizes of 600 by 420 and 700 by 480. The list's width and height follow the dialog one to
        // one, so the differences must be 100 and 60. Both sizes have to lie above the minimum, or
        // the dialog would not take them as given.
        dialog->resize(600 + 100 * i, 420 + 60 * i);
        t::drain();
        dialog->GetList()->getRel(size[i][0], size[i][1], size[i][2], size[i][3]);
    }
    EXPECT_EQ(size[1][2] - size[0][2], 100);
    EXPECT_EQ(size[1][3] - size[0][3], 60);
    // Close leaves the mode.
    user.press(15);
    EXPECT_EQ(host.mode, 0);
}

TEST_F(ControlPointsTest, TheDialogIsNeverDraggedSmallerThanItsButtonsNeed) {
    int bx = 0, by = 0, bw = 0, bh = 0;
    // Far below the minimum in both directions, so both limits must take effect.
    dialog->resize(20, 20);
    t::drain();
    int w = 0, h = 0;
    dialog->getClientSize(w, h);
    VWindow* first = nullptr;
    for (VWindow* c : dialog->children())
        if (c->controlId() == 11) first = c;
    ASSERT_NE(first, nullptr);
    // Measured after the shrink, which is sound because resized moves the button without changing
    // its size. The expected values repeat the constructor's integer arithmetic.
    first->getRel(bx, by, bw, bh);
    ASSERT_GT(bw, 0);
    EXPECT_EQ(w, bw * 235 / 77);
    EXPECT_EQ(h, bh * 300 / 23);
    // Larger sizes are the user's.
    dialog->resize(700, 500);
    t::drain();
    dialog->getClientSize(w, h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500);
}

TEST_F(ControlPointsTest, ImportACubeAndTheListShowsItsCorners) {
    t::ScriptedUser user;
    // The answers are set up before the press, because the import dialog opens and ends within it.
    user.onDialog("CONTROLIMPORT", [](t::DialogDriver& d) {
        d.chooseRadio(13);
        for (int id = 63; id <= 65; ++id) d.setText(id, "0");
        for (int id = 66; id <= 68; ++id) d.setText(id, "2");
        d.press(101);
    });
    t::DialogDriver(dialog.get()).press(14);
    // Zero shows that the import dialog did open and used up its handler.
    EXPECT_EQ(user.pendingHandlers(), 0);
    // The eight corners, and the control point that a point still uses.
    EXPECT_EQ(dialog->GetPointCount(), 9);
    ASSERT_EQ(dialog->GetList()->count(), 9);
    EXPECT_EQ(dialog->GetList()->textAt(0), "flb");
    EXPECT_EQ(dialog->GetList()->textAt(8), "B");
    // The import brought a new shape, so the dialog starts again at the first point.
    EXPECT_EQ(dialog->GetCurrentIndex(), 0);
}

}  // namespace
