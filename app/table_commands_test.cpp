// Open a Table Viewer from the menu, as a person uses it: the window, its
// menu set and Select All.
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "features/object_point.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "model/camera.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "resources/resource_ids.h"
#include "table/edit_table_dlg.h"
#include "model/project.h"
#include "numerics/point_3d_random.h"
#include "platform/views/gui/v_menu_item.h"
#include "services/changable_collection.h"
#include "table/edit_table.h"
#include "table/edit_table_model.h"
#include "table/table_view.h"
#include "table/v_table_sub_view.h"
#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera_layout.h"
#include "marking/image_graphic_view.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "platform/testing/scripted_user.h"

#include <cmath>

namespace {

// Both lookups go through the base fixture's `view`, so each test makes the window with Make()
// before it uses them.
class TableCommands : public apptest::AppTest {
  protected:
    // Walks the frame's children afresh on each call, so a test sees windows open and close
    // between calls. The pointers hold only while those windows stay open.
    std::vector<EditTable*> Tables() const {
        std::vector<EditTable*> tables;
        for (VMdiView* child : view->Frame()->mdiChildren())
            if (auto* table = dynamic_cast<EditTable*>(child)) tables.push_back(table);
        return tables;
    }
    // The first GetUIManager() gives the state machine, the second the menu builder it owns. A
    // command without a menu item reads as disabled here.
    bool Enabled(int command) {
        return view->GetUIManager()->GetUIManager()->IsItemEnabled(command);
    }
    // Whether the table's body shows what a full repaint of it draws.
    static bool ShowsAFullRepaint(EditTable* table, const std::string& name) {
        namespace t = vantrel::testing;
        // Pending events are handled first, then updateNow() paints only what the change itself
        // marked as stale. The second picture follows an invalidation of the whole body, so any
        // difference means that some changed area was never invalidated.
        VTableSubView* body = table->GetTable()->GetBody();
        t::drain();
        body->updateNow();
        const t::PngPixels shown = t::readPng(t::saveWindowPng(body, name));
        body->invalidate();
        body->updateNow();
        const t::PngPixels repainted = t::readPng(t::saveWindowPng(body, name + "_repainted"));
        // Two empty pictures would compare equal, so an empty first one counts as a failure.
        return !shown.empty() && shown.rgb == repainted.rgb;
    }
};

// The command runs in three states: with no project, with a project of no points and with a
// project of three points. Only the last may open windows.
TEST_F(TableCommands, ATableViewerOpensOnlyOnAProjectWithPoints) {
    XqView& v = Make();
    v.Frame()->resize(900, 600);
    v.Frame()->show();
    vantrel::testing::drain();
    v.RunCommand(ids::kCmdOpenTableViewer);
    EXPECT_TRUE(Tables().empty());
    v.SetProject(ProjectWithPoints(0));
    // The item is enabled even with no points, so the refusal that follows comes from the command
    // itself and not from the menu state.
    EXPECT_TRUE(Enabled(ids::kCmdOpenTableViewer));
    v.RunCommand(ids::kCmdOpenTableViewer);
    EXPECT_TRUE(Tables().empty());
    v.CloseProject();

    v.SetProject(ProjectWithPoints(3));
    v.RunCommand(ids::kCmdOpenTableViewer);
    v.RunCommand(ids::kCmdOpenTableViewer);
    ASSERT_EQ(Tables().size(), 2u);  // each independent
    EditTable* table = Tables().back();
    EXPECT_EQ(table->getTitle(), "Table Viewer");
    EXPECT_EQ(table->GetModel()->Rows(), 3);
    int x = 0, y = 0, w = 0, h = 0, cw = 0, ch = 0, cx = 0, cy = 0;
    table->getRel(x, y, w, h);
    v.Frame()->getMdiClientRect(cx, cy, cw, ch);
    // Integer half of the client width: a client area 901 wide gives a table 450 wide.
    EXPECT_EQ(w, cw / 2);
    // The table viewer's menu set: no zooming or panning.
    EXPECT_EQ(v.ActiveMdiChild(), table);
    for (int command : {ids::kCmdZoomIn, ids::kCmdZoomOut, ids::kCmdPan, ids::kCmdZoomToArea})
        EXPECT_FALSE(Enabled(command)) << command;
    // Select All selects in the table.
    v.RunCommand(ids::kCmdSelectAll);
    // These are point ids, which start at 1 here, and not row numbers, which start at 0.
    EXPECT_EQ(table->GetTable()->SelectedIds(), (std::vector<long>{1, 2, 3}));
    // Closing the project closes the viewers.
    v.CloseProject();
    // `table` points to a closed window from here on and must not be used again.
    EXPECT_TRUE(Tables().empty());
}

// Points marked in a photograph window, given coordinates, selected there
// and taken into the table; a row selected in the table goes back.
TEST_F(TableCommands, ASelectionGoesFromThePhotographsToTheTableAndBack) {
    namespace t = vantrel::testing;
    XqView& v = Make();
    v.Frame()->resize(1000, 700);
    v.Frame()->show();
    Project* project = NewProjectWithCamera();
    v.SetProject(project);
    const auto image = dir / "p0.bmp";
    apptest::WriteBmp(image, 160, 120, 90);
    auto* photo = new Photograph(image.c_str());
    project->GetPhotoCollection()->AddPhotograph(photo);
    photo->SetCamera(static_cast<Camera*>(project->GetCameras()->idAt(0)), 0);
    v.CommitChanges();
    v.RunCommand(ids::kCmdOpenAllPhotos);
    t::drain();
    // The loop keeps the last match, which is enough because the project has a single photograph.
    MdiPhotoView* photoWindow = nullptr;
    for (VMdiView* child : v.Frame()->mdiChildren())
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) photoWindow = w;
    ASSERT_NE(photoWindow, nullptr);
    v.RunCommand(ids::kCmdMarkPoints);
    // The clicks differ in x, so each makes a point of its own. The count of three below confirms
    // it before any coordinates are given.
    for (int x : {20, 60, 100}) t::click(photoWindow->GetMarkPhotoView(), x, 30);
    t::drain();
    ChangableCollection* points = project->GetObjectPoints();
    ASSERT_EQ(points->count(), 3);
    for (int i = 0; i < points->count(); ++i) {
        auto* point = static_cast<ObjectPoint*>(points->idAt(i));
        // Coordinates are set by hand in place of a solve: point i lies at (i, 0, 0), so the three
        // are distinct.
        point->SetApproximation(
            Point3DRandom(RandomVariable(i), RandomVariable(0), RandomVariable(0)));
        point->SetProcessed(1);
    }
    v.CommitChanges();
    v.RunCommand(ids::kCmdSelectItems);
    // Select All acts on the active window, so the photograph window has to be in front before the
    // command runs.
    v.Frame()->activate(photoWindow);
    v.RunCommand(ids::kCmdSelectAll);  // Select All in the photograph
    t::drain();
    const std::vector<long> picked = v.GetFlaggedPointIds(0);
    // Checked before the table opens, so that a failure further down can be put down to the
    // transfer and not to the selection.
    ASSERT_EQ(picked.size(), 3u);

    v.RunCommand(ids::kCmdOpenTableViewer);
    ASSERT_EQ(Tables().size(), 1u);
    EditTable* table = Tables().front();
    t::DialogDriver panel(table->GetPanel());
    panel.press(ids::kPanelFromPhoto);
    EXPECT_EQ(table->GetTable()->SelectionCount(), 3);
    // One row back to the photographs: only its point stays selected there.
    table->GetTable()->SelectRow(1, 0);
    panel.press(ids::kPanelToPhoto);
    t::drain();
    // All three points were selected in the photograph before the press. A single id now shows
    // that the table's selection replaces the one there and is not added to it.
    EXPECT_EQ(v.GetFlaggedPointIds(0), (std::vector<long>{table->IdAt(1)}));
}

// Process puts a solved copy in the open project's place: the table stays
// open on the copy, with its selection.
TEST_F(TableCommands, ATableFollowsTheSolvedProjectWithItsSelection) {
    XqView& v = Make();
    v.Frame()->resize(900, 600);
    v.Frame()->show();
    v.SetProject(ProjectWithPoints(3));
    v.RunCommand(ids::kCmdOpenTableViewer);
    ASSERT_EQ(Tables().size(), 1u);
    v.RunCommand(ids::kCmdSelectAll);
    // The copy's points are new objects, so the selection can carry over only through the ids that
    // the copy shares with its source.
    v.InstallProject(v.GetProject()->DeepCopy());
    ASSERT_EQ(Tables().size(), 1u);
    EditTable* table = Tables().front();
    EXPECT_EQ(table->GetModel()->Rows(), 3);
    EXPECT_EQ(table->GetTable()->SelectedIds(), (std::vector<long>{1, 2, 3}));
}

// A control point keeps its row when one of its marks is deleted in a
// photograph window, when that is undone and when a photograph leaves use:
// its Photos cell follows each.
TEST_F(TableCommands, AControlPointsPhotosFollowItsMarksAndTheirPhotographs) {
    namespace t = vantrel::testing;
    XqView& v = Make();
    v.Frame()->resize(1000, 700);
    v.Frame()->show();
    Project* project = NewProjectWithCamera();
    auto* point = new ObjectPoint(project->GetObjectPoints(), project->NextPointId(), nullptr);
    project->GetObjectPoints()->add(point);
    // Builds two photographs, each with one mark at (40, 40) tied to the same object point, so
    // that the Photos cell has two numbers to list.
    for (int i = 0; i < 2; ++i) {
        const auto image = dir / ("p" + std::to_string(i) + ".bmp");
        apptest::WriteBmp(image, 160, 120, static_cast<unsigned char>(60 + 60 * i));
        auto* photo = new Photograph(image.c_str());
        project->GetPhotoCollection()->AddPhotograph(photo);
        photo->SetCamera(static_cast<Camera*>(project->GetCameras()->idAt(0)), 0);
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(40), RandomVariable(40)), nullptr,
                                     MarkedPoint::NormalMark);
        photo->AddMarkedPoint(mark);
        mark->SetObjectPoint(point);
    }
    // The control coordinates reach the project by a chain: the point goes into a shape, the shape
    // into a world object and that into the camera layout. Only then is the object point tied to
    // it.
    auto* control = new GeomPoint(new Point3DDouble(1, 2, 3));
    auto* shape = new ThreeDShape();
    shape->AddPoint(control);
    auto* world = new WorldObject();
    world->SetShape(shape);
    project->GetCameraLayout()->SetWorldObject(world);
    point->SetControl(1, control);
    v.SetProject(project);
    v.CommitChanges();
    v.RunCommand(ids::kCmdOpenAllPhotos);
    v.RunCommand(ids::kCmdOpenTableViewer);
    t::drain();
    std::vector<MdiPhotoView*> windows;
    for (VMdiView* child : v.Frame()->mdiChildren())
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) windows.push_back(w);
    ASSERT_EQ(windows.size(), 2u);
    ASSERT_EQ(Tables().size(), 1u);
    EditTable* table = Tables().front();
    // Reads row 0, column 4 from the model on every call, so each check sees the current text and
    // not a kept copy.
    const auto photos = [table] {
        std::string text;
        table->GetModel()->CellText(0, 4, text);
        return text;
    };
    ASSERT_EQ(table->GetModel()->Rows(), 1);
    EXPECT_EQ(photos(), "1,2");
    EXPECT_TRUE(ShowsAFullRepaint(table, "control_opened"));

    // The order of the child windows is not relied on. With two photographs, if the first window
    // does not show number 2, the other one does.
    MdiPhotoView* second =
        windows[0]->GetMarkPhotoView()->GetPhotograph()->GetNumber() == 2 ? windows[0] : windows[1];
    v.RunCommand(ids::kCmdSelectItems);
    v.Frame()->activate(second);
    t::drain();
    // `at` starts as the mark's place in the photograph, and PhotoToView turns it in place into
    // view coordinates, which is what a click needs.
    Point2DDouble at(40, 40);
    second->GetMarkPhotoView()->GetImagePane()->PhotoToView(at);
    // Rounds to the nearest pixel: 39.6 becomes 40, where a plain cast would give 39.
    t::click(second->GetMarkPhotoView(), static_cast<int>(std::lround(at.x())),
             static_cast<int>(std::lround(at.y())));
    t::drain();
    // Makes sure that the click hit the mark. Without a selection the delete below would prove
    // nothing.
    ASSERT_TRUE(second->GetMarkPhotoView()->HasSelection());
    Fire(ids::kCmdDelete);
    t::drain();
    // The row stays because the point still has its control and its mark in the first photograph.
    ASSERT_EQ(table->GetModel()->Rows(), 1);
    EXPECT_EQ(photos(), "1");
    EXPECT_TRUE(ShowsAFullRepaint(table, "control_mark_deleted"));
    Fire(ids::kCmdUndo);
    t::drain();
    EXPECT_EQ(photos(), "1,2");
    EXPECT_TRUE(ShowsAFullRepaint(table, "control_mark_undone"));
    // A photograph taken out of use leaves the cell too.
    second->GetMarkPhotoView()->GetPhotograph()->SetUse(Photograph::kNotUsed);
    // No drain comes before this check, so the cell's text has to follow the change at once. The
    // repaint check below does its own drain.
    EXPECT_EQ(photos(), "1");
    EXPECT_TRUE(ShowsAFullRepaint(table, "control_photo_unused"));
}

}  // namespace
