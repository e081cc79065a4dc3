// The table viewer on a real processed project: the BAL Ladybug problem of
// 49 photographs and 7776 points, processed as a person runs it, then shown
// in the table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "processing/testdata/bal_project.h"
#include "projectui/bundle_control.h"
#include "projectui/fake_processing_view.h"
#include "projectui/fake_selection_view.h"
#include "services/change_agent.h"
#include "table/edit_table.h"
#include "table/edit_table_model.h"
#include "table/table_view.h"

namespace t = vantrel::testing;

namespace {

TEST(BalTable, TheProcessedLadybugProjectInTheTable) {
    VMdiAppView frame(VFrame(0, 0, 1000, 700));
    frame.show();
    project_test::FakeProcessingView view(&frame);
    view.project = bal_project::LoadLadybug();
    ASSERT_TRUE(view.project);
    {
        t::ScriptedUser user;
        user.onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
        user.onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(11); });
        BundleControl control(&view);
        ASSERT_EQ(1, control.Process(view.project.get()));
    }
    Project& project = *view.project;
    ChangeAgent agent;
    project_test::FakeSelectionView photos(&frame);
    auto* window = new EditTable(&frame, VFrame(0, 0, 700, 520));
    window->Init(&photos, &agent, &project);
    ASSERT_TRUE(window->IsInitialised());
    window->show();
    int solved = 0, approximated = 0;
    project.CountSolvedPoints(solved, approximated);
    EditTableModel* model = window->GetModel();
    EXPECT_GE(model->Rows(), solved);
    // Points seen on several oriented photographs have a tightness and an
    // angle.
    std::string text;
    model->CellText(0, EditTableModel::kTightnessColumn, text);
    EXPECT_NE(text, "n/a");
    model->CellText(0, EditTableModel::kAngleColumn, text);
    EXPECT_NE(text, "n/a");
    window->GetTable()->SelectRow(2, 0);
    window->GetTable()->SelectRow(4, 1);
    window->GetTable()->SelectRow(5, 1);
    window->GetTable()->SelectRow(8, 1);
    t::drain();
    t::saveWindowPng(window, "table_viewer_ladybug");
    // Sorted by the photographs column, descending: the most seen first.
    window->GetTable()->ColumnHeaderClicked(EditTableModel::kPhotosColumn);
    window->GetTable()->ColumnHeaderClicked(EditTableModel::kPhotosColumn);
    t::drain();
    EXPECT_GE(model->PointAt(0)->NumPhotographs(4), model->PointAt(1)->NumPhotographs(4));
    EXPECT_EQ(window->GetTable()->SelectionCount(), 4);
    t::saveWindowPng(window, "table_viewer_ladybug_by_photos");
    delete window;
}

}  // namespace
