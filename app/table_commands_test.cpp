// Open a Table Viewer from the menu, as a person uses it: the window, its
// menu set and Select All.
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "features/object_point.h"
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
    // A project whose points 1..n have coordinates.
    static Project* ProjectWithPoints(int n) {
        Project* project = NewProjectWithCamera();
        for (int i = 0; i < n; ++i) {
            auto* point =
                new ObjectPoint(project->GetObjectPoints(), project->NextPointId(), nullptr);
            project->GetObjectPoints()->add(point);
            point->SetApproximation(
                Point3DRandom(RandomVariable(i), RandomVariable(2.0 * i), RandomVariable(1)));
            point->SetProcessed(1);
        }
        return project;
    }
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
    v.RunCommand(193);
    EXPECT_TRUE(Tables().empty());
    v.SetProject(ProjectWithPoints(0));
    EXPECT_TRUE(Enabled(193));
    v.RunCommand(193);
    EXPECT_TRUE(Tables().empty());
    v.CloseProject();

    v.SetProject(ProjectWithPoints(3));
    v.RunCommand(193);
    v.RunCommand(193);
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
    for (int command : {141, 142, 161, 169}) EXPECT_FALSE(Enabled(command)) << command;
    // Select All selects in the table.
    v.RunCommand(136);
    EXPECT_EQ(table->GetTable()->SelectedIds(), (std::vector<long>{1, 2, 3}));
    // Closing the project closes the viewers.
    v.CloseProject();
    EXPECT_TRUE(Tables().empty());
}

}  // namespace
