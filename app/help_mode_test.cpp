// F1 and help mode in the running program: the program's own help file is
// opened at the topic of the window, dialog or menu item the user asks
// about.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/app_test_support.h"
#include "app/command_table.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "projectui/affinedlg.h"
#include "projectui/measure.h"
#include "model/project.h"
#include "platform/help/help_viewer.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/views/gui/v_timer.h"
#include "resources/resource_ids.h"
#include "services/progress.h"
#include "services/progress_monitor.h"
#include "table/edit_table.h"
#include "windows/button_ribbon.h"
#include "windows/progress_dialog.h"
#include "windows/progress_windows.h"

namespace t = vantrel::testing;

namespace {

class HelpMode : public apptest::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        VNotifier* n = VNotifier::instance();
        savedFile = n->helpFile();
        // The test program stands beside the program and its help files.
        programHelp = HelpViewer::resolve("vantrel.hlp");
        ASSERT_FALSE(programHelp.empty()) << "the build puts vantrel.hlp beside the program";
        n->setHelpFile(programHelp);
        InstallProgramHelp();
    }
    void TearDown() override {
        VNotifier::instance()->setHelpOpener(nullptr);
        VNotifier::instance()->setHelpFile(savedFile);
        HelpViewer::closeViewer();
        AppTest::TearDown();
    }
    XqView& Shown() {
        XqView& v = Make();
        v.Frame()->resize(900, 600);
        v.Frame()->show();
        t::drain();
        return v;
    }
    // What the help viewer shows: "contents", a topic's title, or "(none)".
    static std::string Showing() {
        HelpViewer* h = HelpViewer::current();
        if (!h || !h->isVisible()) return "(none)";
        return h->page() == HelpViewer::contentsPage ? "contents" : h->topicTitle();
    }
    static void Reset() {
        if (HelpViewer* h = HelpViewer::current()) h->press("Close");
    }
    VMenuItem* Item(int command) { return view->GetUIManager()->GetUIManager()->FindItem(command); }

    std::string savedFile;
    std::string programHelp;
};

TEST_F(HelpMode, F1OpensTheTopicOfTheFocusWindowTheDialogOrTheHighlightedItem) {
    XqView& v = Shown();
    VNotifier* n = VNotifier::instance();

    // The main window has no topic of its own: the contents.
    t::typeKey(v.Frame(), kVkF1);
    EXPECT_EQ(Showing(), "contents");
    EXPECT_EQ(HelpViewer::current()->path(), programHelp);

    // In an open menu F1 opens the highlighted item's topic and does not
    // run the item; an item without a topic opens the contents.
    struct Case {
        int command;
        const char* topic;
    };
    for (const Case& c : {Case{ids::kCmdNewProject, "Project Information Dialog"},
                          Case{ids::kCmdOpenProject, "contents"}}) {
        Reset();
        ASSERT_TRUE(t::openMenuAt(Item(c.command))) << c.command;
        t::typeKey(v.Frame(), kVkF1);
        EXPECT_EQ(Showing(), c.topic) << c.command;
        t::closeMenus();
    }
    EXPECT_TRUE(fileRequests.empty()) << "Open Project did not run";
    EXPECT_TRUE(User().dialogsSeen().empty());

    // A dialog: F1 in its fields opens its topic; Shift+F1 and a click on
    // it open the topic too, without the click acting.
    std::string byF1, byClick;
    bool inHelpMode = false;
    User().onDialog("NEWPROJECT", [&](t::DialogDriver& d) {
        Reset();
        t::typeKey(d.dialog(), kVkF1);
        byF1 = Showing();
        Reset();
        t::typeKey(d.dialog(), kVkF1, t::kShift);
        inHelpMode = n->helpMode();
        t::click(d.dialog(), 20, 20);
        byClick = Showing();
        d.press(110);
    });
    Item(ids::kCmdNewProject)->fire();
    EXPECT_EQ(User().pendingHandlers(), 0);
    EXPECT_EQ(byF1, "Project Information Dialog");
    EXPECT_TRUE(inHelpMode);
    EXPECT_EQ(byClick, "Project Information Dialog");
    EXPECT_FALSE(n->helpMode());
    EXPECT_EQ(v.GetProject(), nullptr);
}

TEST_F(HelpMode, ShiftF1ThenAClickOrACommandOpensItsTopicEscapeLeaves) {
    XqView& v = Shown();
    VNotifier* n = VNotifier::instance();
    v.SetProject(ProjectWithPoints(3));
    v.RunCommand(ids::kCmdOpenTableViewer);
    auto* table = dynamic_cast<EditTable*>(v.Frame()->activeChild());
    ASSERT_NE(table, nullptr);
    int w = 0, h = 0;
    table->getClientSize(w, h);

    // Escape leaves help mode and opens nothing.
    t::typeKey(v.Frame(), kVkF1, t::kShift);
    EXPECT_TRUE(n->helpMode());
    t::typeKey(v.Frame(), kVkEscape);
    EXPECT_FALSE(n->helpMode());
    EXPECT_EQ(Showing(), "(none)");

    // A click on the table viewer opens its topic.
    t::typeKey(v.Frame(), kVkF1, t::kShift);
    t::click(table, w / 2, h - 10);
    EXPECT_EQ(Showing(), "Table Viewer");
    EXPECT_FALSE(n->helpMode());

    // So does a click on the ribbon's button of a command, which does not
    // run it.
    const size_t children = v.Frame()->mdiChildren().size();
    Reset();
    auto* button = dynamic_cast<VWindow*>(
        v.GetUIManager()->GetUIManager()->GetRibbon()->GetButtons().idAt(cmd::kButtonTableViewer));
    ASSERT_NE(button, nullptr);
    t::typeKey(v.Frame(), kVkF1, t::kShift);
    t::click(button, 4, 4);
    EXPECT_EQ(Showing(), "Table Viewer");
    EXPECT_EQ(v.Frame()->mdiChildren().size(), children);
    EXPECT_FALSE(n->helpMode());

    // A menu command opens its topic instead of running.
    Reset();
    t::typeKey(v.Frame(), kVkF1, t::kShift);
    Item(ids::kCmdOpenTableViewer)->fire();
    EXPECT_EQ(Showing(), "Table Viewer");
    EXPECT_EQ(v.Frame()->mdiChildren().size(), children);
    EXPECT_FALSE(n->helpMode());
}

// The tool dialogs whose topic follows what they show: the Measure dialog
// expanded or not, the Scale/Rotate dialog by its type. F1 and the Help
// button open the same topic.
TEST_F(HelpMode, AToolDialogsTopicFollowsWhatItShows) {
    XqView& v = Shown();
    auto* project = new Project();
    project->GetPhotoCollection()->AddPhotograph(new Photograph("/p/a.jpg"));
    v.SetProject(project);
    v.RunCommand(ids::kCmdMeasure);
    v.RunCommand(ids::kCmdScaleRotate);
    VDialog* measure = v.GetMeasureDialog();
    VDialog* axes = v.GetScaleRotateDialog();
    ASSERT_NE(measure, nullptr);
    ASSERT_NE(axes, nullptr);
    using Step = std::function<void(t::DialogDriver&)>;
    struct Case {
        VDialog* dialog;
        Step before;
        int help;
        const char* topic;
    };
    const Step nothing = [](t::DialogDriver&) {};
    const Case cases[] = {
        {measure, nothing, ids::kMeasureHelp, "Measure Dialog"},
        {measure, [](t::DialogDriver& d) { d.press(ids::kMeasureExpand); }, ids::kMeasureHelp,
         "Expanded Measure Dialog"},
        {axes, [](t::DialogDriver& d) { d.chooseRadio(ids::kTypeScaleRotate); }, ids::kAxesHelp,
         "Scale/Rotate Dialog"},
        {axes, [](t::DialogDriver& d) { d.chooseRadio(ids::kTypeScale); }, ids::kAxesHelp,
         "Scale Dialog"},
    };
    for (const Case& c : cases) {
        t::DialogDriver d(c.dialog);
        c.before(d);
        Reset();
        t::typeKey(c.dialog, kVkF1);
        EXPECT_EQ(Showing(), c.topic);
        Reset();
        d.press(c.help);
        EXPECT_EQ(Showing(), c.topic);
    }
}

// The items the program fills in itself, the recent projects of the File
// menu and the open windows of the Window menu, have a topic each.
TEST_F(HelpMode, F1OnARecentProjectOrAnOpenWindowOpensItsTopic) {
    XqView& v = Shown();
    UIManager* ui = v.GetUIManager()->GetUIManager();
    ui->AddRecentProject((dir / "castle.vtp").c_str());
    v.SetProject(ProjectWithPoints(3));
    v.RunCommand(ids::kCmdOpenTableViewer);
    t::drain();
    struct Case {
        int menuPosition;
        const char* topic;
    };
    for (const Case& c : {Case{0, "Open a recent project"}, Case{6, "Activate Window"}}) {
        VPopupMenu* list = ui->DynamicMenu(c.menuPosition);
        ASSERT_NE(list, nullptr) << c.menuPosition;
        ASSERT_EQ(list->itemCount(), 1) << c.menuPosition;
        VMenuItem* entry = list->itemAt(0);
        ASSERT_TRUE(entry->isEnabled()) << "a real entry, not the grey placeholder";
        Reset();
        ASSERT_TRUE(t::openMenuAt(entry)) << c.menuPosition;
        t::typeKey(v.Frame(), kVkF1);
        EXPECT_EQ(Showing(), c.topic) << c.menuPosition;
        t::closeMenus();
    }
    EXPECT_TRUE(fileRequests.empty()) << "the recent project was not opened";
}

// The progress dialog of a long operation: F1 on it, or a click on it in
// help mode, opens its topic while the work goes on, and neither pauses nor
// stops the work.
TEST_F(HelpMode, F1OrAHelpModeClickOnTheProgressDialogOpensItsTopic) {
    XqView& v = Shown();
    VNotifier* n = VNotifier::instance();
    ProgressWindows windows(v.Frame());
    ProgressMonitor monitor;
    monitor.SetAppView(&windows);
    struct Restore {
        ProgressMonitor* previous;
        ~Restore() { ProgressMonitor::Install(previous); }
    } restore{ProgressMonitor::Install(&monitor)};
    std::string byF1, byClick;
    bool inHelpMode = false;
    int paused = -1;
    {
        Progress task("Adjusting", 1, 10, 1);
        ProgressDialog* dialog = windows.Dialog();
        ASSERT_NE(dialog, nullptr);
        // Played from the event loop, that is from inside the step's pump.
        VTimer during;
        during.setCallback([&] {
            Reset();
            t::typeKey(dialog, kVkF1);
            byF1 = Showing();
            Reset();
            t::typeKey(dialog, kVkF1, t::kShift);
            inHelpMode = n->helpMode();
            t::click(dialog, 4, 4);
            byClick = Showing();
            paused = dialog->IsPaused();
        });
        during.start(0, false);
        task.Step(1);
        EXPECT_TRUE(monitor.KeepGoing());
    }
    EXPECT_EQ(byF1, "Progress Dialog");
    EXPECT_TRUE(inHelpMode);
    EXPECT_EQ(byClick, "Progress Dialog");
    EXPECT_FALSE(n->helpMode());
    EXPECT_EQ(paused, 0);
}

TEST_F(HelpMode, WithoutTheProgramsHelpFileF1DoesNothingAndALostFileIsReported) {
    XqView& v = Shown();
    VNotifier* n = VNotifier::instance();
    n->setHelpFile((dir / "none.hlp").string());
    t::typeKey(v.Frame(), kVkF1);
    t::typeKey(v.Frame(), kVkF1, t::kShift);
    EXPECT_FALSE(n->helpMode());
    EXPECT_EQ(Showing(), "(none)");
    EXPECT_EQ(BoxCount(ids::kHelpFileMissing), 0);

    // Present when the program started, gone when F1 is pressed.
    const std::filesystem::path lost = dir / "lost.hlp";
    std::ofstream(lost) << "== Topic\ntext\n";
    n->setHelpFile(lost.string());
    std::filesystem::remove(lost);
    t::typeKey(v.Frame(), kVkF1);
    EXPECT_EQ(BoxCount(ids::kHelpFileMissing), 1);
    EXPECT_EQ(Showing(), "(none)");
}

}  // namespace
