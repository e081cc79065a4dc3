/*
 * Drives the main view through opening, saving, closing and exporting projects, and checks its
 * windows, splash and menu. Tests write project files below the fixture's folder, create a view
 * with Make, and then call its methods or fire menu items. Replies are scripted beforehand:
 * fileAnswers feeds the file choosers in order, with an empty string as a cancel, while Boxes and
 * User answer message boxes and dialogs. They must be queued before the command, since it runs its
 * dialogs before returning. Afterwards fileRequests, BoxCount and pendingHandlers show what was
 * really asked.
 */
#include "app/xq_view.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/control_points.h"
#include "app/splash.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "platform/views/gui/v_menu_item.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "windows/status_contents.h"
#include "windows/status_bar.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

using apptest::AppTest;
using apptest::fs::path;
namespace fs = std::filesystem;

class ProjectFilesTest : public AppTest {
  protected:
    std::string Title() { return view->Frame()->getTitle(); }
    // One byte is enough where a file only has to exist. The temporary stream is closed at the end
    // of the statement, so the file is complete when the call returns.
    void Touch(const fs::path& p, const std::string& bytes = "x") { std::ofstream(p) << bytes; }
};

// The copies all hold the same good project, so only the name and kind of each path decide.
// Refused arguments must also be silent: no message box may appear.
TEST_F(ProjectFilesTest, StartUpArgumentOpensOnlyAnExistingZvrFile) {
    std::string project = SaveProjectFile("a.zvr");
    // A folder with the right extension, which must be refused because it is not a regular file.
    fs::create_directories(dir / "dotted.zvr");
    // The dot in this folder's name must not be taken for the extension of the file inside it.
    fs::create_directories(dir / "a.b");
    fs::copy_file(project, dir / "A.ZVR");
    fs::copy_file(project, dir / "name.zvr.bak");
    fs::copy_file(project, dir / "a.b" / "file");
    fs::copy_file(project, dir / "a.b" / "mixed.Zvr");
    struct Case {
        std::string argument;
        bool opens;
    } cases[] = {
        {(dir / "missing.zvr").string(), false},
        {project, true},
        {(dir / "A.ZVR").string(), true},
        {(dir / "name.zvr.bak").string(), false},
        {(dir / "dotted.zvr").string(), false},
        {(dir / "a.b" / "file").string(), false},
        {(dir / "a.b" / "mixed.Zvr").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Each case gets a view of its own, so a project opened by one cannot satisfy the next.
        XqView& v = Make();
        Boxes().clear();
        EXPECT_EQ(v.OpenStartupArgument(c.argument.c_str()), c.opens ? 1 : 0);
        EXPECT_EQ(v.GetProject() != nullptr, c.opens);
        EXPECT_TRUE(Boxes().shown().empty());
        if (c.opens) {
            EXPECT_EQ(Title(), "Vantrel Apex: " + path(c.argument).filename().string());
        }
    }
}

// The question before a project goes: every answer, modified or not,
// untitled or named, and a save that fails.
TEST_F(ProjectFilesTest, AskSaveAnswersDecideWhetherTheProjectGoes) {
    struct Case {
        const char* name;
        bool modified;
        bool named;
        int answer;            // 0: no question expected
        const char* saveAsTo;  // the Save As answer for an untitled project
        bool failSave;
        int result;
        bool written;
    } cases[] = {
        {"unmodified", false, true, 0, "", false, 0, false},
        {"No", true, true, win32::IDNO, "", false, 0, false},
        {"Cancel", true, true, win32::IDCANCEL, "", false, 1, false},
        {"Yes", true, true, win32::IDYES, "", false, 0, true},
        {"Yes fails", true, true, win32::IDYES, "", true, 1, false},
        {"untitled No", true, false, win32::IDNO, "", false, 0, false},
        {"untitled Yes", true, false, win32::IDYES, "new.zvr", false, 0, true},
        {"untitled Yes, Save As cancelled", true, false, win32::IDYES, "", false, 1, false},
        {"box not shown", true, true, -1, "", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made anew for each case, because a case may have written a file there or
        // removed the folder to make its save fail.
        fs::remove_all(dir / "sub");
        fs::create_directories(dir / "sub");
        fileAnswers.clear();
        XqView& v = Make();
        std::string file = (dir / "sub" / "p.zvr").string();
        if (c.named) {
            v.SetProject(NewProjectWithCamera());
            // Saving gives the project its path and leaves it unmodified, which the first case
            // depends on to see no question.
            ASSERT_EQ(v.SaveProject(file.c_str(), 1), 1);
        } else {
            v.SetProject(NewProjectWithCamera());
        }
        // For an untitled project this is empty, so the later comparison then proves that the new
        // file has contents.
        std::string before = c.named ? apptest::ReadAll(file) : "";
        if (c.modified) {
            v.GetProject()->SetDescription("changed");
            v.GetChangeAgent()->SetModified();
        }
        if (*c.saveAsTo) fileAnswers.push_back((dir / "sub" / c.saveAsTo).string());
        // An untitled project with no name to save under gets an empty chooser answer, which
        // cancels Save As.
        if (!c.named && !*c.saveAsTo) fileAnswers.push_back("");
        // With its folder gone the file cannot be written, so the Yes answer must still keep the
        // project open.
        if (c.failSave) fs::remove_all(dir / "sub");
        ResetUser();
        // The -1 case is turned into 0, which is neither Yes nor No, so AskSave falls to its
        // default and returns 1.
        Boxes().answerString(330, c.answer < 0 ? 0 : c.answer);
        Project* open = v.GetProject();

        EXPECT_EQ(v.AskSaveAndClose(), c.result);
        EXPECT_EQ(BoxCount(330), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(Boxes().shown().front().request.text,
                      std::string("Save Changes to ") + (c.named ? "p.zvr" : "Untitled") + "?");
        }
        // A refusal must leave the very same project object open; otherwise both the project and
        // its name in the title are gone.
        if (c.result) {
            EXPECT_EQ(v.GetProject(), open);
        } else {
            EXPECT_EQ(v.GetProject(), nullptr);
            EXPECT_EQ(Title(), "Vantrel Apex");
        }
        // With no Save As name this is just the folder, but neither branch below reads it in that
        // case.
        std::string target = (dir / "sub" / (c.named ? "p.zvr" : c.saveAsTo)).string();
        if (c.written) {
            EXPECT_NE(apptest::ReadAll(target), before);
        } else if (c.named && !c.failSave) {
            EXPECT_EQ(apptest::ReadAll(file), before);
        }
    }
}

TEST_F(ProjectFilesTest, OpenOfABadFileLeavesTheOpenProjectOpen) {
    std::string good = SaveProjectFile("good.zvr", 0, "kept");
    // The extension is right and only the contents are wrong, so the failure comes from reading
    // the file, not from its name.
    Touch(dir / "bad.zvr", "not a project");
    XqView& v = Make();
    ASSERT_EQ(v.OpenStartupArgument(good.c_str()), 1);
    Project* open = v.GetProject();
    // Marked as changed so that the question appears. Answering No must not discard the changes
    // when the new file then fails to open.
    v.GetChangeAgent()->SetModified();
    Boxes().answerString(330, win32::IDNO);
    fileAnswers.push_back((dir / "bad.zvr").string());
    v.OnOpen();
    // The bad file is reported once; path, title and modified state must all be those of the
    // project opened before.
    EXPECT_EQ(BoxCount(404), 1);
    EXPECT_EQ(v.GetProject(), open);
    EXPECT_TRUE(v.IsModified());
    EXPECT_EQ(v.GetProjectFile(), good);
    EXPECT_EQ(Title(), "Vantrel Apex: good.zvr");

    // A good file then takes its place; a cancelled selector changes nothing.
    fileAnswers.push_back("");
    v.OnOpen();
    EXPECT_EQ(v.GetProject(), open);
    std::string other = SaveProjectFile("other.zvr");
    fileAnswers.push_back(other);
    // The project is still marked as modified here, so the question comes up again and the No
    // scripted earlier answers it.
    v.OnOpen();
    ASSERT_NE(v.GetProject(), nullptr);
    EXPECT_EQ(v.GetProjectFile(), other);
    EXPECT_FALSE(v.IsModified());
    EXPECT_EQ(Title(), "Vantrel Apex: other.zvr");
}

// The choosers start in the working folder of the settings, then beside the
// project last opened or saved; the process's own folder never moves.
TEST_F(ProjectFilesTest, ChoosersStartInTheCurrentFolderWhichFollowsOpenAndSaveAs) {
    const fs::path cwd = fs::current_path();
    fs::create_directories(dir / "opened");
    fs::create_directories(dir / "saved");
    std::string opened = SaveProjectFile("opened/a.zvr");
    XqView& v = Make();
    // Checks the folder of the latest chooser request. A fatal assertion inside the lambda leaves
    // only the lambda, not the test.
    auto startsIn = [&](const fs::path& folder) {
        ASSERT_FALSE(fileRequests.empty());
        const std::string shown = fileRequests.back().path;
        EXPECT_EQ(path(shown).parent_path(), folder) << shown;
    };
    fileAnswers.push_back(opened);
    v.OnOpen();
    // Nothing was open when this chooser appeared, so it started in the fixture's folder; the
    // folder of the opened file counts only from the next request on.
    startsIn(dir);
    ASSERT_EQ(v.GetProjectFile(), opened);

    // Save As of the opened project proposes its own file; once saved
    // elsewhere, the next Open starts there.
    fileAnswers.push_back((dir / "saved" / "b.zvr").string());
    // The proposed path is the opened project's own, so the request lies in opened although the
    // answer goes to saved.
    ASSERT_EQ(v.SaveAsCommand(), 1);
    startsIn(dir / "opened");
    fileAnswers.push_back("");
    v.OnOpen();
    startsIn(dir / "saved");

    // An untitled project's Save As and the station listing start there too.
    ASSERT_EQ(v.AskSaveAndClose(), 0);
    v.SetProject(NewProjectWithCamera());
    fileAnswers.push_back("");
    v.SaveAsCommand();
    startsIn(dir / "saved");
    EXPECT_EQ(path(fileRequests.back().path).filename(), "untitled.zvr");
    fileAnswers.push_back("");
    view->GetUIManager()->GetUIManager()->FindItem(ids::kCmdExportCameraStations)->fire();
    startsIn(dir / "saved");
    // The choosers' folder has moved twice by now, while the process's working directory must be
    // the one recorded at the start.
    EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(ProjectFilesTest, RelocationKeepsTheCaseAndMarksTheProjectModified) {
    fs::create_directories(dir / "moved");
    fs::create_directories(dir / "elsewhere");
    Touch(dir / "IMG_01.jpg");
    Touch(dir / "IMG_02.jpg");   // stored as img_02.JPG
    Touch(dir / "present.jpg");  // exists where it is stored
    Touch(dir / "elsewhere" / "far_a.jpg");
    Touch(dir / "elsewhere" / "far_b.jpg");
    // A separate view writes the project file, so the one under test has to read the stored paths
    // back from disk.
    XqView maker;
    Project* project = NewProjectWithCamera();
    maker.SetProject(project);
    // The folder old is never created, so only present.jpg can be found where it is stored. Five
    // photographs must be looked for, and lost.jpg exists nowhere.
    for (std::string p :
         {(dir / "old" / "IMG_01.jpg").string(), (dir / "old" / "img_02.JPG").string(),
          (dir / "present.jpg").string(), (dir / "old" / "far_a.jpg").string(),
          (dir / "old" / "far_b.jpg").string(), (dir / "old" / "lost.jpg").string()})
        project->GetPhotoCollection()->AddPhotograph(new Photograph(p.c_str()));
    std::string file = (dir / "p.zvr").string();
    ASSERT_EQ(maker.SaveProject(file.c_str(), 1), 1);

    XqView& v = Make();
    ASSERT_EQ(v.OpenStartupArgument(file.c_str()), 1);
    // Opening alone must not count as a change; otherwise the last check would prove nothing about
    // the relocation.
    ASSERT_FALSE(v.IsModified());
    // The user is asked once for far_a (and finds it elsewhere), far_b is
    // then found there, and lost.jpg stays lost after a cancel.
    fileAnswers.push_back((dir / "elsewhere" / "far_a.jpg").string());
    fileAnswers.push_back("");
    // IMG_01.jpg and img_02.JPG turn up beside the project file without a question, the second
    // despite its different case.
    v.LocateMissingPhotos(1);
    std::vector<std::string> names;
    ChangableCollection* photos = v.GetProject()->GetPhotoCollection()->GetPhotographs();
    for (int i = 0; i < photos->count(); ++i)
        names.push_back(static_cast<Photograph*>(photos->idAt(i))->GetFileName().str());
    // The order of the photographs is unchanged. The second takes its name from the disk,
    // IMG_02.jpg, and the lost one keeps its stored path.
    EXPECT_EQ(names, (std::vector<std::string>{
                         (dir / "IMG_01.jpg").string(), (dir / "IMG_02.jpg").string(),
                         (dir / "present.jpg").string(), (dir / "elsewhere" / "far_a.jpg").string(),
                         (dir / "elsewhere" / "far_b.jpg").string(),
                         (dir / "old" / "lost.jpg").string()}));
    // Only far_a.jpg and lost.jpg lead to a question; the folder chosen for the first also settles
    // far_b.jpg.
    EXPECT_EQ(fileRequests.size(), 2u);
    EXPECT_NE(fileRequests[0].title.find("far_a.jpg"), std::string::npos);
    EXPECT_TRUE(v.IsModified());
}

// A handler that lets an exception through is reported where it is
// dispatched; the program and its project stay.
class ThrowingView : public XqView {
  public:
    int Boom() { throw CFileException(CFileException::genericException, -1, "x"); }
    // A plain bad_alloc, not an MFC exception, which the dispatcher must still report as a memory
    // exception.
    int Oom() { throw std::bad_alloc(); }
};

TEST_F(ProjectFilesTest, UncaughtHandlerExceptionIsReportedAndTheProgramGoesOn) {
    auto& v = Make<ThrowingView>();
    v.SetProject(NewProjectWithCamera());
    Project* open = v.GetProject();
    // Dispatch takes handlers of the base class, so the derived member pointer has to be cast. The
    // call is valid because v really is a ThrowingView.
    v.Dispatch(static_cast<int (XqView::*)()>(&ThrowingView::Boom));
    v.Dispatch(static_cast<int (XqView::*)()>(&ThrowingView::Oom));
    ASSERT_EQ(Boxes().shown().size(), 2u);
    EXPECT_EQ(Boxes().shown()[0].request.text, "Uncaught CFile exception in main program.");
    EXPECT_EQ(Boxes().shown()[1].request.text, "Uncaught CMemory exception in main program.");
    EXPECT_EQ(v.GetProject(), open);
    EXPECT_FALSE(v.IsClosed());
    // An exception must not leave the program showing itself as busy.
    EXPECT_FALSE(VNotifier::instance()->isBusy());
}

TEST_F(ProjectFilesTest, FreshInstallUsesTheProgramsOwnDataFolder) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied because changing the environment may invalidate the pointer that getenv
    // returned.
    std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // An empty setting and one naming a missing folder must both lead to the same data folder,
    // without a message.
    for (const char* stored : {"", "/no/such/folder"}) {
        SCOPED_TRACE(stored);
        settings->PutString("path", stored, "General");
        XqView& v = Make();
        EXPECT_EQ(v.GetDataPath(), (dir / "data" / "vantrel").string());
        EXPECT_TRUE(fs::is_directory(dir / "data" / "vantrel"));
        EXPECT_TRUE(Boxes().shown().empty());
        EXPECT_FALSE(v.IsClosed());
    }
    // The empty setting was filled in; a wrong one is left for the user.
    EXPECT_EQ(settings->GetString("path", "", "General").str(), "/no/such/folder");
    settings->PutString("path", "", "General");
    Make();
    EXPECT_EQ(settings->GetString("path", "", "General").str(),
              (dir / "data" / "vantrel").string());
    // The checks above do not stop the test when they fail, so the environment is always put back
    // here: unset if it was unset before.
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(ProjectFilesTest, MainWindowMaximisedWithNormalSizeAndSplashOnItsClock) {
    XqView& v = Make();
    v.ShowWithSplash();
    t::drain();
    EXPECT_TRUE(v.Frame()->isMaximized());
    int w = 0, h = 0;
    // The window is maximised, yet it must remember the size it goes back to when restored.
    v.Frame()->getNormalSize(w, h);
    EXPECT_EQ(w, 705);
    EXPECT_EQ(h, 500);
    EXPECT_EQ(Title(), "Vantrel Apex");

    std::vector<int> started;
    std::function<void()> expire;
    int stops = 0;
    // Stands in for the timer: it records the requested time, keeps the callback to be run by
    // hand, and returns true to say that the clock is running.
    auto clock = [&](int ms, std::function<void()> f) {
        started.push_back(ms);
        expire = std::move(f);
        return true;
    };
    {
        Splash splash(v.Frame(), clock, [&] { ++stops; });
        EXPECT_EQ(started, std::vector<int>{6000});
        EXPECT_FALSE(splash.isHidden());
        // Centred on the screen.
        int sw = 0, sh = 0, x = 0, y = 0, sw2 = 0, sh2 = 0;
        VNotifier::instance()->screenSize(sw, sh);
        splash.getRel(x, y, sw2, sh2);
        // The tolerance of 1 allows for halving an odd difference: a gap of 625 gives 312.5, which
        // a whole pixel position can only miss by half.
        EXPECT_NEAR(x, (sw - sw2) / 2.0, 1);
        EXPECT_NEAR(y, (sh - sh2) / 2.0, 1);
        // Runs the expiry directly, so the test does not wait six seconds.
        expire();
        EXPECT_TRUE(splash.isHidden());
        EXPECT_EQ(stops, 1);
    }
    {
        // A click hides it and runs it modally until the next click.
        Splash splash(v.Frame(), clock, [&] { ++stops; });
        // Runs while the splash is modal. Its click ends the modal loop, without which the outer
        // mouseDown would not return.
        User().onDialog("SPLASH", [&](t::DialogDriver& d) {
            EXPECT_TRUE(splash.WasClicked());
            splash.mouseDown(5, 5);
        });
        splash.mouseDown(5, 5);
        // The counter is shared by both splashes: one stop came from the expiry above, the second
        // from this click.
        EXPECT_EQ(stops, 2);
        EXPECT_EQ(User().pendingHandlers(), 0);
        EXPECT_FALSE(splash.isModal());
    }
    // Without a timer the splash is not shown at all.
    Splash silent(
        v.Frame(), [](int, std::function<void()>) { return false; }, [] {});
    EXPECT_TRUE(silent.isHidden());
}

}  // namespace

namespace {

// Pictures of the main window as a person sees it, with no project and
// with a project of three photographs, for looking at.
TEST_F(ProjectFilesTest, ScreenshotsOfTheMainWindow) {
    std::string project = SaveProjectFile("three.zvr", 3, "Three photographs");
    XqView& v = Make();
    // A fixed size keeps the pictures alike from run to run, whatever the window would have
    // chosen.
    v.Frame()->resize(1000, 700);
    v.Frame()->show();
    t::drain();
    std::string empty = t::saveWindowPng(v.Frame(), "app-main-no-project");
    ASSERT_EQ(v.OpenStartupArgument(project.c_str()), 1);
    t::drain();
    std::string three = t::saveWindowPng(v.Frame(), "app-main-three-photographs");
    t::PngPixels before = t::readPng(empty), after = t::readPng(three);
    // Both pictures only have to be readable; judging how they look is left to a person.
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(v.Frame()->getTitle(), "Vantrel Apex: three.zvr");
}

}  // namespace

namespace {

TEST_F(ProjectFilesTest, AboutShowsTheCompiledVersionUnderItsTitle) {
    XqView& v = Make();
    // The handler is registered before the menu item is fired, because the dialog runs and closes
    // within that call.
    User().onDialog("ABOUTDLG", [&](t::DialogDriver& d) {
        EXPECT_EQ(d.dialog()->getTitle(), "About Vantrel Apex");
        EXPECT_EQ(d.text(19), "3.0");
        d.screenshot("app-about");
        d.press(101);
    });
    view->GetUIManager()->GetUIManager()->FindItem(ids::kCmdAbout)->fire();
    EXPECT_EQ(User().pendingHandlers(), 0);

    // The splash: a click on its picture hides it and shows it modally.
    Splash splash(
        v.Frame(), [](int, std::function<void()>) { return true; }, [] {});
    t::drain();
    t::saveWindowPng(&splash, "app-splash");
    User().onDialog("SPLASH", [&](t::DialogDriver&) { splash.mouseDown(1, 1); });
    // The last child is taken as the picture. The click goes to it rather than to the splash, so
    // it proves that the child passes clicks on.
    VWindow* picture = splash.children().back();
    t::click(picture, 10, 10);
    t::drain();
    EXPECT_TRUE(splash.WasClicked());
    EXPECT_EQ(User().pendingHandlers(), 0);
}

}  // namespace

namespace {

TEST_F(ProjectFilesTest, ExportCameraStationsWritesTheListingWhereTheUserChose) {
    std::string project = SaveProjectFile("stations.zvr", 0, "Stations");
    XqView& v = Make();
    ASSERT_EQ(v.OpenStartupArgument(project.c_str()), 1);
    fileAnswers.push_back((dir / "out.txt").string());
    view->GetUIManager()->GetUIManager()->FindItem(ids::kCmdExportCameraStations)->fire();
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_TRUE(fileRequests[0].save);
    EXPECT_EQ(fileRequests[0].title, "Export Camera Stations");
    // The proposed name is that of the project file with its extension replaced.
    EXPECT_EQ(path(fileRequests[0].path).filename(), "stations.txt");
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // listing begins with its heading.
    EXPECT_EQ(apptest::ReadAll((dir / "out.txt").string()).rfind("Camera Stations for: ", 0), 0u);
    // A folder that cannot take the file is reported; nothing else changes.
    fileAnswers.push_back((dir / "no" / "such" / "out.txt").string());
    view->GetUIManager()->GetUIManager()->FindItem(ids::kCmdExportCameraStations)->fire();
    // Either of two messages will do, as long as the failure is reported.
    EXPECT_GE(BoxCount(405) + BoxCount(526), 1);
    EXPECT_NE(v.GetProject(), nullptr);
}

}  // namespace

namespace {

TEST_F(ProjectFilesTest, ExportModelShowsTheOptionsAndReportsAnEmptyModel) {
    XqView& v = Make();
    v.SetProject(NewProjectWithCamera());
    // Cancelled: no file is asked for.
    User().onDialog("THREEDEXPORT", [](t::DialogDriver& d) { d.press(11); });
    view->GetUIManager()->GetUIManager()->FindItem(ids::kCmdExportModel)->fire();
    // Leaving the options dialog by its cancel button must end the export before a file chooser
    // appears.
    EXPECT_TRUE(fileRequests.empty());
    // The same dialog again, as the person left it: a RAW file of nothing
    // is reported and not kept.
    User().onDialog("THREEDEXPORT", [](t::DialogDriver& d) {
        // Entry 7 selects the RAW format, as the title of the file chooser confirms below.
        d.selectComboEntry(118, 7);
        d.press(10);
    });
    fileAnswers.push_back((dir / "model.raw").string());
    view->GetUIManager()->GetUIManager()->FindItem(ids::kCmdExportModel)->fire();
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].title, "Choose name for RAW file");
    EXPECT_EQ(BoxCount(1067), 1);  // it would hold nothing
    // The project has no geometry to write, so besides the message no empty file may be left
    // behind.
    EXPECT_FALSE(fs::exists(dir / "model.raw"));
    EXPECT_EQ(User().pendingHandlers(), 0);
}

TEST_F(ProjectFilesTest, LoadSaveCamerasOpensTheProjectCamerasDialog) {
    XqView& v = Make();
    v.SetProject(NewProjectWithCamera());
    User().onDialog("CAMERAS", [&](t::DialogDriver& d) { d.press(106); });
    view->GetUIManager()->GetUIManager()->FindItem(ids::kCmdCameras)->fire();
    // Exactly one dialog was seen, so the command opens the cameras dialog and nothing else before
    // or after it.
    EXPECT_EQ(User().dialogsSeen(), std::vector<std::string>{"cameras"});
    EXPECT_EQ(User().pendingHandlers(), 0);
}

}  // namespace

namespace {

TEST_F(ProjectFilesTest, NewProjectCancelLeavesNothingOkAttachesAModifiedUntitledProject) {
    XqView& v = Make();
    UIManager& ui = *v.GetUIManager()->GetUIManager();
    User().onDialog("NEWPROJECT", [](t::DialogDriver& d) { d.press(110); });
    // No project is open yet, so the command goes straight to the dialog without a save question.
    ui.FindItem(ids::kCmdNewProject)->fire();
    EXPECT_EQ(v.GetProject(), nullptr);
    EXPECT_EQ(Title(), "Vantrel Apex");

    User().onDialog("NEWPROJECT", [](t::DialogDriver& d) {
        d.setText(113, "A wall");
        d.press(105);
        d.press(109);
    });
    // Pressing 105 opens the camera dialog from within the first one, so its answers must be
    // scripted before the menu item is fired.
    apptest::ScriptNewCamera(User(), "Test camera");
    ui.FindItem(ids::kCmdNewProject)->fire();
    EXPECT_EQ(User().pendingHandlers(), 0);
    ASSERT_NE(v.GetProject(), nullptr);
    EXPECT_EQ(v.GetProject()->GetDescription()->str(), "A wall");
    // The script never touches the unit, so this is the metres that NewProjectCommand sets
    // beforehand.
    EXPECT_EQ(v.GetProject()->GetUnits().GetIndex(), 1);
    EXPECT_NE(v.GetProject()->GetDefaultCamera(), nullptr);
    // A new project counts as unsaved from the start, which is why the second New below has
    // something to ask about.
    EXPECT_TRUE(v.IsModified());
    EXPECT_EQ(Title(), "Vantrel Apex: Untitled");
    EXPECT_TRUE(ui.IsItemEnabled(ids::kCmdSaveProject));

    // A second New asks about the changes first; Cancel keeps everything.
    Project* open = v.GetProject();
    Boxes().answerString(330, win32::IDCANCEL);
    ui.FindItem(ids::kCmdNewProject)->fire();
    EXPECT_EQ(BoxCount(330), 1);
    EXPECT_EQ(v.GetProject(), open);
}

TEST_F(ProjectFilesTest, ProjectInformationMarksModifiedOnlyWhenAccepted) {
    std::string project = SaveProjectFile("info.zvr", 0, "before");
    XqView& v = Make();
    ASSERT_EQ(v.OpenStartupArgument(project.c_str()), 1);
    UIManager& ui = *v.GetUIManager()->GetUIManager();
    // The text is typed and then the dialog is cancelled, so this checks that typing alone does
    // not reach the project.
    User().onDialog("NEWPROJECT", [](t::DialogDriver& d) {
        d.setText(113, "changed");
        d.press(110);
    });
    ui.FindItem(ids::kCmdProjectInformation)->fire();
    EXPECT_EQ(v.GetProject()->GetDescription()->str(), "before");
    EXPECT_FALSE(v.IsModified());
    User().onDialog("NEWPROJECT", [](t::DialogDriver& d) {
        d.setText(113, "after");
        d.press(105);
        d.press(109);
    });
    apptest::ScriptNewCamera(User(), "Test camera");
    ui.FindItem(ids::kCmdProjectInformation)->fire();
    EXPECT_EQ(User().pendingHandlers(), 0);
    EXPECT_EQ(v.GetProject()->GetDescription()->str(), "after");
    // The same project was unmodified after the cancel, so the mark comes from accepting the
    // dialog.
    EXPECT_TRUE(v.IsModified());
    // The dialog's changes are committed: Undo is not offered for them.
    EXPECT_FALSE(ui.FindItem(ids::kCmdUndo)->isEnabled());
}

// The open Control Points dialog shows the point's coordinates in the unit
// that Project Information gave the project.
TEST_F(ProjectFilesTest, ControlPointCoordinatesFollowAUnitChangedInProjectInformation) {
    std::string project = SaveProjectFile("units.zvr");
    XqView& v = Make();
    ASSERT_EQ(v.OpenStartupArgument(project.c_str()), 1);
    v.MarkControlPointsMode();
    ASSERT_NE(v.GetControlPointsDialog(), nullptr);
    // The driver is attached to the dialog that is already open and stays so; the new unit must
    // appear without closing it.
    t::DialogDriver points(v.GetControlPointsDialog());
    // An empty field would make the later comparison meaningless, so some coordinates must be
    // shown first.
    ASSERT_NE(points.text(34), "");
    const std::string inMetres = points.text(34);
    User().onDialog("NEWPROJECT", [](t::DialogDriver& d) {
        d.selectComboEntry(112, 3);  // mm - millimeters
        d.press(105);
        d.press(109);
    });
    apptest::ScriptNewCamera(User(), "Test camera");
    v.GetUIManager()->GetUIManager()->FindItem(ids::kCmdProjectInformation)->fire();
    EXPECT_EQ(User().pendingHandlers(), 0);
    EXPECT_NE(points.text(34), inMetres);
    // A changed text alone could be an accident; the unit's abbreviation shows that it really is
    // in millimetres.
    EXPECT_NE(points.text(34).find("mm"), std::string::npos) << points.text(34);
}

}  // namespace

namespace {

TEST_F(ProjectFilesTest, PhotographImportCancelledChangesNothing) {
    std::string project = SaveProjectFile("import.zvr", 2);
    XqView& v = Make();
    ASSERT_EQ(v.OpenStartupArgument(project.c_str()), 1);
    User().onDialog("CHOOSEPHOTOS", [](t::DialogDriver& d) { d.press(104); });
    // The two photographs' files are missing: the user is asked for each.
    fileAnswers.push_back("");
    fileAnswers.push_back("");
    v.GetUIManager()->GetUIManager()->FindItem(ids::kCmdPhotographImport)->fire();
    EXPECT_EQ(User().pendingHandlers(), 0);
    EXPECT_EQ(v.GetProject()->GetPhotoCollection()->GetPhotographs()->count(), 2);
    EXPECT_FALSE(v.IsModified());
}

}  // namespace

namespace {

TEST_F(ProjectFilesTest, MenuHelpShowsInTheStatusBarAndGoesAgain) {
    XqView& v = Make();
    StatusBar* bar = v.GetUIManager()->GetUIManager()->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    v.Frame()->menuSelected("Open an existing project.");
    ASSERT_NE(bar->GetContents(), nullptr);
    const auto& texts = bar->GetContents()->GetTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text.str(), "Open an existing project.");
    // A null text means that no menu item is selected any more, and the bar must drop its contents
    // rather than show an empty text.
    v.Frame()->menuSelected(nullptr);
    EXPECT_EQ(bar->GetContents(), nullptr);
}

}  // namespace

namespace {

TEST_F(ProjectFilesTest, RecentProjectEntryOpensItsFileAfterTheQuestion) {
    std::string first = SaveProjectFile("first.zvr");
    std::string second = SaveProjectFile("second.zvr");
    XqView& v = Make();
    // Opening first and then second puts second at the top of the list, so item 5000 is second and
    // item 5001 is first.
    ASSERT_EQ(v.OpenStartupArgument(first.c_str()), 1);
    ASSERT_EQ(v.OpenStartupArgument(second.c_str()), 1);
    t::drain();
    v.GetChangeAgent()->SetModified();
    UIManager& ui = *v.GetUIManager()->GetUIManager();
    // Entry 2 is the first file; Cancel keeps the second open.
    Boxes().answerString(330, win32::IDCANCEL);
    t::chooseMenuItem(ui.FindItem(5001));
    EXPECT_EQ(v.GetProjectFile(), second);
    ResetUser();
    // The project is still modified because the open was cancelled, so the question comes again,
    // this time answered with No.
    Boxes().answerString(330, win32::IDNO);
    t::chooseMenuItem(ui.FindItem(5001));
    EXPECT_EQ(v.GetProjectFile(), first);
    EXPECT_EQ(Title(), "Vantrel Apex: first.zvr");
    // Reopening an entry moves it to the top instead of adding it twice.
    EXPECT_EQ(ui.RecentProjects(), (std::vector<std::string>{first, second}));
    // The menu shows the new order, and its first entry opens again.
    EXPECT_EQ(ui.FindItem(5000)->text(), "&1 " + first);
    // Item 5001 now stands for second, since the order was swapped. The project just opened is
    // unmodified, so no question comes up.
    t::chooseMenuItem(ui.FindItem(5001));
    EXPECT_EQ(v.GetProjectFile(), second);
}

}  // namespace
