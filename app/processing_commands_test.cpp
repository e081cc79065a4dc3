// The processing commands of the main view as a person uses them: Process,
// the audit, the point audit, the residual display and the solution text.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/app_test_support.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "projectui/point_audit.h"
#include "projectui/residualdisplay.h"
#include "services/change_agent.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

class ProcessingCommands : public apptest::AppTest {
  protected:
    XqView& Open() {
        XqView& v = Make();
        synthetic::Options o;
        o.stations = 5;
        o.points = 30;
        o.pixelNoise = 0.5;
        v.SetProject(project_scene::MakeProject(synthetic::Make(o).data).release());
        return v;
    }
    std::string Bytes() { return project_scene::ArchiveBytes(view->GetProject()); }
    int Files() {
        int n = 0;
        for ([[maybe_unused]] const auto& e : apptest::fs::directory_iterator(dir)) ++n;
        return n;
    }
};

TEST_F(ProcessingCommands, ProcessFromTheMenuSolvesAndMarksTheProjectModified) {
    XqView& v = Open();
    for (int command :
         {ids::kCmdProcess, ids::kCmdAudit, ids::kCmdExportTextFile, ids::kCmdResidualDisplay})
        EXPECT_TRUE(Enabled(command)) << command;
    User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
    User().onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(11); });
    Fire(ids::kCmdProcess);
    EXPECT_EQ(0, User().pendingHandlers());
    EXPECT_EQ(0, BoxCount(341));  // nothing unsaved: no question
    EXPECT_EQ(1, BoxCount(343));
    ASSERT_TRUE(v.GetProject());
    EXPECT_EQ(1, v.GetProject()->IsProcessed());
    EXPECT_EQ(1, v.IsModified());

    // The solution as text.
    const std::string path = (dir / "solution.txt").string();
    fileAnswers.push_back(path);
    Fire(ids::kCmdExportTextFile);
    std::ifstream in(path, std::ios::binary);
    std::string first;
    std::getline(in, first);
    EXPECT_EQ("Bundle Soln \r", first);
}

TEST_F(ProcessingCommands, ACancelledAuditOrProcessLeavesTheProjectUnmodified) {
    XqView& v = Open();
    const std::string before = Bytes();
    User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(104); });
    Fire(ids::kCmdAudit);
    User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
    User().onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(12); });
    Fire(ids::kCmdProcess);
    EXPECT_EQ(0, User().pendingHandlers());
    EXPECT_EQ(0, v.IsModified());
    EXPECT_TRUE(before == Bytes());

    // Export Text File cancelled: nothing is written.
    const int files = Files();
    fileAnswers.push_back("");
    Fire(ids::kCmdExportTextFile);
    EXPECT_EQ(1u, fileRequests.size());
    EXPECT_EQ(files, Files());
}

TEST_F(ProcessingCommands, APointAuditHoldsTheModalToolStateUntilItCloses) {
    XqView& v = Open();
    const std::string before = Bytes();
    v.PointAuditAll();
    ASSERT_TRUE(v.GetPointAudit());
    EXPECT_FALSE(Enabled(ids::kCmdProcess));
    t::DialogDriver d(v.GetPointAudit());
    d.press(101);
    t::drain();
    EXPECT_FALSE(v.GetPointAudit());
    EXPECT_TRUE(Enabled(ids::kCmdProcess));
    EXPECT_TRUE(before == Bytes());
    EXPECT_EQ(0, v.IsModified());
}

TEST_F(ProcessingCommands, TheResidualDisplayShowsResidualsWhileItIsOpen) {
    XqView& v = Open();
    Fire(ids::kCmdResidualDisplay);
    ASSERT_TRUE(v.GetResidualDisplay());
    EXPECT_EQ(1, v.GetResidualsOn());
    t::DialogDriver d(v.GetResidualDisplay());
    d.setText(10, "-3");
    d.press(20);
    EXPECT_EQ(3, v.GetResidualFactor());
    d.press(21);
    t::drain();
    EXPECT_FALSE(v.GetResidualDisplay());
    EXPECT_EQ(0, v.GetResidualsOn());
}

}  // namespace
