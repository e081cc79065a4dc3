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

namespace {

class TableCommands : public apptest::AppTest {
  protected:
    std::vector<EditTable*> Tables() const {
        std::vector<EditTable*> tables;
        for (VMdiView* child : view->Frame()->mdiChildren())
            if (auto* table = dynamic_cast<EditTable*>(child)) tables.push_back(table);
        return tables;
    }
    bool Enabled(int command) {
        return view->GetUIManager()->GetUIManager()->IsItemEnabled(command);
    }
};

TEST_F(TableCommands, ATableViewerOpensOnlyOnAProjectWithPoints) {
    XqView& v = Make();
    v.Frame()->resize(900, 600);
    v.Frame()->show();
    vantrel::testing::drain();
    v.RunCommand(ids::kCmdOpenTableViewer);
    EXPECT_TRUE(Tables().empty());
    v.SetProject(ProjectWithPoints(0));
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
    EXPECT_EQ(w, cw / 2);
    // The table viewer's menu set: no zooming or panning.
    EXPECT_EQ(v.ActiveMdiChild(), table);
    for (int command : {ids::kCmdZoomIn, ids::kCmdZoomOut, ids::kCmdPan, ids::kCmdZoomToArea})
        EXPECT_FALSE(Enabled(command)) << command;
    // Select All selects in the table.
    v.RunCommand(ids::kCmdSelectAll);
    EXPECT_EQ(table->GetTable()->SelectedIds(), (std::vector<long>{1, 2, 3}));
    // Closing the project closes the viewers.
    v.CloseProject();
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
    MdiPhotoView* photoWindow = nullptr;
    for (VMdiView* child : v.Frame()->mdiChildren())
        if (auto* w = dynamic_cast<MdiPhotoView*>(child)) photoWindow = w;
    ASSERT_NE(photoWindow, nullptr);
    v.RunCommand(ids::kCmdMarkPoints);
    for (int x : {20, 60, 100}) t::click(photoWindow->GetMarkPhotoView(), x, 30);
    t::drain();
    ChangableCollection* points = project->GetObjectPoints();
    ASSERT_EQ(points->count(), 3);
    for (int i = 0; i < points->count(); ++i) {
        auto* point = static_cast<ObjectPoint*>(points->idAt(i));
        point->SetApproximation(
            Point3DRandom(RandomVariable(i), RandomVariable(0), RandomVariable(0)));
        point->SetProcessed(1);
    }
    v.CommitChanges();
    v.RunCommand(ids::kCmdSelectItems);
    v.Frame()->activate(photoWindow);
    v.RunCommand(ids::kCmdSelectAll);  // Select All in the photograph
    t::drain();
    const std::vector<long> picked = v.GetFlaggedPointIds(0);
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
    v.InstallProject(v.GetProject()->DeepCopy());
    ASSERT_EQ(Tables().size(), 1u);
    EditTable* table = Tables().front();
    EXPECT_EQ(table->GetModel()->Rows(), 3);
    EXPECT_EQ(table->GetTable()->SelectedIds(), (std::vector<long>{1, 2, 3}));
}

}  // namespace
