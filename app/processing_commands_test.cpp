// The processing commands of the main view as a person uses them: Process,
// the audit, the point audit, the residual display and the solution text.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/app_test_support.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/synthetic.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/safe_save.h"
#include "projectui/affinedlg.h"
#include "projectui/measure.h"
#include "projectui/photo_control.h"
#include "projectui/point_audit.h"
#include "projectui/three_point.h"
#include "projectui/residualdisplay.h"
#include "services/change_agent.h"
#include "services/progress_monitor.h"
#include "services/progress_value.h"
#include "windows/progress_bar.h"
#include "windows/progress_windows.h"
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

// The tools open before Process stay open on the solved project, and the
// tool that was on goes on again; a cancelled run changes none of them.
TEST_F(ProcessingCommands, ProcessKeepsTheOpenToolsAndTheirModeOnTheSolvedProject) {
    struct Case {
        int mode;     // the command of the tool on before Process
        int uiMode;   // its UI mode
        int options;  // the Process Options button: OK or Cancel
    };
    for (const Case c : {Case{ids::kCmdReferenceMode, 10, 11}, Case{ids::kCmdMeasure, 8, 11},
                         Case{ids::kCmdReferenceMode, 10, 12}}) {
        SCOPED_TRACE(c.mode * 100 + c.options);
        XqView& v = Open();
        v.Frame()->resize(1000, 700);
        v.Frame()->show();
        // The first photograph's image, of the size its marks are measured in,
        // in a window.
        auto* first = static_cast<Photograph*>(
            v.GetProject()->GetPhotoCollection()->GetPhotographs()->idAt(0));
        int w = 0, h = 0;
        first->GetImageSize(w, h);
        const auto image = dir / "p0.bmp";
        apptest::WriteBmp(image, w, h, 90);
        first->SetFileName(image.c_str());
        v.CommitChanges();
        v.OpenPhotoWindow(first);
        Fire(ids::kCmdOpenPhotographs);
        Fire(ids::kCmdScaleRotate);
        Fire(c.mode);
        t::drain();
        ASSERT_EQ(v.GetUiMode(), c.uiMode);
        PhotoControl* photographs = v.GetPhotographsDialog();
        Affinedlg* scaleRotate = v.GetScaleRotateDialog();
        ThreePoint* threePoint = v.GetThreePointDialog();
        ASSERT_TRUE(photographs && scaleRotate && threePoint);
        ASSERT_FALSE(photographs->isHidden());
        ASSERT_FALSE(scaleRotate->isHidden());
        const int windows = static_cast<int>(v.Frame()->mdiChildren().size());

        // The moved image files are unsaved: Process asks, and goes on unsaved.
        Boxes().answerString(341, win32::IDNO);
        User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
        User().onDialog("ProcessOptions", [&](t::DialogDriver& d) { d.press(c.options); });
        Fire(ids::kCmdProcess);
        t::drain();
        EXPECT_EQ(0, User().pendingHandlers());
        Project* now = v.GetProject();
        ASSERT_TRUE(now);
        EXPECT_EQ(now->IsProcessed(), c.options == 11 ? 1 : 0);
        // The same dialogs, shown, on the open project.
        EXPECT_EQ(v.GetPhotographsDialog(), photographs);
        EXPECT_EQ(v.GetScaleRotateDialog(), scaleRotate);
        EXPECT_EQ(v.GetThreePointDialog(), threePoint);
        EXPECT_EQ(photographs->GetProject(), now);
        EXPECT_EQ(scaleRotate->GetProject(), now);
        EXPECT_EQ(threePoint->GetProject(), now);
        EXPECT_FALSE(photographs->isHidden());
        EXPECT_FALSE(scaleRotate->isHidden());
        EXPECT_EQ(static_cast<int>(v.Frame()->mdiChildren().size()), windows);
        EXPECT_EQ(v.GetUiMode(), c.uiMode);
        if (c.uiMode == 8) {
            ASSERT_TRUE(v.GetMeasureDialog());
            EXPECT_EQ(v.GetMeasureDialog()->GetProject(), now);
            EXPECT_FALSE(v.GetMeasureDialog()->isHidden());
        }
        // New Project afterwards takes them all away.
        v.CloseProject();
        EXPECT_FALSE(v.GetPhotographsDialog() || v.GetScaleRotateDialog() ||
                     v.GetThreePointDialog() || v.GetMeasureDialog());
        ResetUser();
    }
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

// A solution file that cannot be made names the file; one that cannot be
// written whole says so and leaves the previous file.
TEST_F(ProcessingCommands, AnExportTextFileThatFailsSaysWhyAndKeepsThePreviousFile) {
    Open();
    const std::string missing = (dir / "no" / "such" / "solution.txt").string();
    fileAnswers.push_back(missing);
    Fire(ids::kCmdExportTextFile);
    ASSERT_EQ(1, BoxCount(373));
    EXPECT_NE(std::string::npos, Boxes().last()->request.text.find(missing));
    EXPECT_EQ(0, BoxCount(405));

    const std::string path = (dir / "solution.txt").string();
    { std::ofstream(path) << "previous"; }
    fileAnswers.push_back(path);
    Boxes().answerString(360, win32::IDYES);  // replace the file
    SafeSave::InjectFailure(SafeSave::kWrite);
    Fire(ids::kCmdExportTextFile);
    SafeSave::InjectFailure(SafeSave::kNone);
    EXPECT_EQ(1, BoxCount(405));
    std::ifstream in(path);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ("previous", kept);
}

// Photographs in use whose camera has fiducials but no usable fiducial
// marks are counted before the audit and the point audit, which go on.
TEST_F(ProcessingCommands, TheAuditsCountPhotographsWithoutUsableFiducials) {
    XqView& v = Open();
    Project* p = v.GetProject();
    p->GetDefaultCamera()->SetHasFiducials(1);
    project_scene::PhotoAt(p, 4)->SetUse(Photograph::kNotUsed);
    User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(104); });
    Fire(ids::kCmdAudit);
    EXPECT_EQ(0, User().pendingHandlers());
    ASSERT_EQ(1, BoxCount(527));
    EXPECT_EQ(0u, Boxes().last()->request.text.find("This project contains 4 photographs"));

    v.PointAuditAll();
    EXPECT_EQ(2, BoxCount(527));
    ASSERT_TRUE(v.GetPointAudit());
    t::DialogDriver(v.GetPointAudit()).press(101);
    t::drain();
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
    // A modal tool: the photographs pan, the other commands wait.
    EXPECT_EQ(6, v.GetUiMode());
    EXPECT_FALSE(Enabled(ids::kCmdProcess));
    t::DialogDriver d(v.GetResidualDisplay());
    d.setText(10, "-3");
    d.press(20);
    EXPECT_EQ(3, v.GetResidualFactor());
    d.press(21);
    t::drain();
    EXPECT_FALSE(v.GetResidualDisplay());
    EXPECT_EQ(0, v.GetResidualsOn());
    EXPECT_EQ(0, v.GetUiMode());
    EXPECT_TRUE(Enabled(ids::kCmdProcess));
}

// The Total Error graph of the adjustment, with the program's own progress
// windows: while it is up (behind the box that says the processing is done)
// it lies above the main window, for a second run as for the first; it goes
// with the project it was drawn for.
TEST_F(ProcessingCommands, TheTotalErrorGraphStaysAboveTheMainWindowAndGoesWithTheProject) {
    XqView& v = Open();
    VWindow* main = v.Frame();
    main->show();
    ASSERT_TRUE(t::waitShown(main));
    ProgressWindows windows(main);
    ProgressMonitor monitor;
    monitor.SetAppView(&windows);
    ProgressMonitor* previous = ProgressMonitor::Install(&monitor);
    struct Seen {
        bool shown = false, owned = false, above = false, titleWhole = false;
    };
    std::vector<Seen> seen;
    Boxes().whileShown([&](const win32::MessageBoxRequest& box) {
        if (box.stringId != 343) return;
        ProgressBar* graph = windows.BarGraph();
        Seen s;
        s.shown = graph && !graph->isHidden() && t::waitShown(graph);
        s.owned = graph && t::isOwnedBy(graph, main);
        s.above = graph && t::isStackedAbove(graph, main);
        s.titleWhole = graph && t::cutCaptions(graph).empty();
        if (graph) t::saveWindowPng(graph, "total_error_run" + std::to_string(seen.size() + 1));
        seen.push_back(s);
    });
    // Not saved before the second run.
    Boxes().answerString(341, win32::IDNO);
    for (int run = 1; run <= 2; ++run) {
        User().onDialog("AuditSummary", [](t::DialogDriver& d) { d.press(103); });
        User().onDialog("ProcessOptions", [](t::DialogDriver& d) { d.press(11); });
        Fire(ids::kCmdProcess);
        // The first main window raised after the run stays below the graph.
        main->bringToTop();
        t::drain();
    }
    ASSERT_EQ(2u, seen.size());
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.shown);
        EXPECT_TRUE(s.owned);
        EXPECT_TRUE(s.above);
        EXPECT_TRUE(s.titleWhole);
    }
    // The solved project took the place of the one it was drawn for.
    EXPECT_TRUE(!windows.BarGraph() || windows.BarGraph()->isHidden());

    // A run that ends without a solved project leaves the graph up over
    // the project it ran on; New Project closes it.
    {
        ProgressValue error("Total Error");
        error.Plot(4.0);
    }
    ASSERT_TRUE(windows.BarGraph());
    EXPECT_FALSE(windows.BarGraph()->isHidden());
    EXPECT_TRUE(t::isStackedAbove(windows.BarGraph(), main));
    Boxes().answerString(330, win32::IDNO);
    User().onDialog("NEWPROJECT", [](t::DialogDriver& d) { d.press(ids::kNewProjectCancel); });
    Fire(ids::kCmdNewProject);
    t::drain();
    EXPECT_TRUE(!windows.BarGraph() || windows.BarGraph()->isHidden());
    Boxes().whileShown(nullptr);
    ProgressMonitor::Install(previous);
    monitor.SetAppView(nullptr);
}

}  // namespace
