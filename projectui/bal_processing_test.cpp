// Process on a real problem: the BAL Ladybug problem of 49 photographs,
// 7776 points and 31843 marks, through the dialogs as a person runs it.
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "processing/audit_statistics.h"
#include "processing/testdata/bal_project.h"
#include "projectui/bundle_control.h"
#include "projectui/fake_processing_view.h"

#include <gtest/gtest.h>

#include <memory>

namespace t = vantrel::testing;

namespace {

TEST(BalProcessing, TheLadybugProblemIsProcessedToASolvedProject) {
    VWindow main(VFrame(0, 0, 800, 600), nullptr);
    project_test::FakeProcessingView view(&main);
    view.project = bal_project::LoadLadybug();
    ASSERT_TRUE(view.project);
    EXPECT_EQ(49, view.project->GetPhotoCollection()->GetPhotographs()->count());
    EXPECT_EQ(7776, view.project->GetObjectPoints()->count());
    Project* before = view.project.get();

    t::ScriptedUser user;
    user.onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
    user.onDialog("ProcessOptions", [](t::DialogDriver& d) {
        // Every station is oriented already: orientation is optional.
        EXPECT_EQ("optional", d.text(7));
        EXPECT_EQ("49", d.text(5));
        d.press(11);
    });
    BundleControl control(&view);
    EXPECT_EQ(1, control.Process(view.project.get()));
    EXPECT_EQ(0, user.pendingHandlers());
    EXPECT_EQ(1, user.boxes().countString(343));
    ASSERT_TRUE(view.project);
    EXPECT_NE(before, view.project.get());
    EXPECT_EQ(1, view.project->IsProcessed());
    // Nearly every point takes part in the solution.
    const AuditStatistics::UseCounts use = AuditStatistics::CountUseStates(*view.project);
    EXPECT_GT(use.goodPoints, 7000);
    EXPECT_EQ(49, use.goodPhotos);
    int solved = 0, approximated = 0;
    view.project->CountSolvedPoints(solved, approximated);
    EXPECT_EQ(use.goodPoints, solved);
}

}  // namespace
