/*
 * Tests opening, saving, backup names and the folder report of ProjectView against real files in a
 * scratch folder. Project files are built record by record, so that a test can compare whole files
 * byte for byte or spoil one chosen part. Message boxes are scripted: they are answered and
 * recorded instead of shown, and the tests identify a failure by the string id of its box.
 * TestView stands in for the main view and records the window-side steps. The failure tests share
 * one pattern: open a good project, provoke the failure, then verify that the project, its path
 * and the old file are as before.
 */
#include "projectui/project_view.h"

#include "resources/resource_ids.h"
#include "model/photograph.h"
#include "model/camera.h"
#include "model/camera_layout.h"
#include "model/project_test_support.h"
#include "model/project.h"
#include "model/safe_save.h"
#include "platform/win32/current_directory.h"
#include "platform/testsupport/scoped_file_size_limit.h"
#include "platform/win32/message_box.h"
#include "services/change_agent.h"
#include "services/preferences.h"

#include <gtest/gtest.h>

#include <cctype>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using project_test::Gold;
using win32::ScopedScriptedMessageBox;

namespace fs = std::filesystem;

namespace {

// A view whose window-side steps are recorded.
class TestView : public ProjectView {
  public:
    std::string title;
    std::string recent;
    // A depth rather than a flag: 0 after a call shows that each BeginBusy met its EndBusy, on
    // failure paths too.
    int busy = 0;

  protected:
    void SetTitleFromPath(const char* path) override { title = path; }
    void AddRecentProject(const char* path) override { recent = path; }
    void BeginBusy() override { ++busy; }
    void EndBusy() override { --busy; }
};

// The golden empty project "site" as site.zvr in the scratch folder; its
// path.
std::string SiteFile(project_test::Scratch& scratch) {
    std::string path = scratch.Path("site.zvr");
    project_test::WriteFile(path, project_test::EmptyProjectFile("site", true));
    return path;
}

// The start of an archive whose root record is a camera, for the case where the extension is right
// but the root class is not.
std::string CameraFile() {
    Gold g;
    g.Record("Camera");
    g.Double(1.8);
    return g.Bytes();
}

// Only the head of a project. That is enough for a version that does not match, because the
// mismatch is reported before the absent body matters.
std::string VersionFile(double version) {
    Gold g;
    g.Record("Project");
    g.Double(version);
    return g.Bytes();
}

}  // namespace

TEST(ProjectOpen, OpensTheGoldenFileAndTakesItsPath) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    const std::string path = SiteFile(scratch);
    TestView view;
    ASSERT_EQ(view.OpenProject(path.c_str(), 1), 1);
    ASSERT_TRUE(view.GetProject());
    EXPECT_STREQ(view.GetProject()->GetDescription()->gs(), "site");
    // SetProject hands the view's agent to the project, so changes to it reach the flag that
    // SaveProject clears.
    EXPECT_EQ(view.GetProject()->GetChangeAgent(), view.GetChangeAgent());
    EXPECT_EQ(view.GetProjectPath(), path.c_str());
    EXPECT_EQ(view.title, path);
    EXPECT_EQ(view.recent, path);
    EXPECT_EQ(view.busy, 0);
    EXPECT_TRUE(boxes->shown().empty());
}

TEST(ProjectOpen, FailuresKeepTheOpenProjectAndItsPath) {
    project_test::Scratch scratch;
    std::string good = scratch.Path("good.zvr");
    project_test::WriteFile(good, project_test::EmptyProjectFile("good", true));

    // A whole project whose camera layout record is "0".
    Gold noLayout;
    noLayout.Record("Project");
    project_test::EmptyProjectBody(noLayout, "", false);

    // The rows fail at different points of OpenProject: a root that is no project, a
    // VersionException, a missing layout found after the check, and bytes that are no archive. The
    // version row alone expects 444; the others end in the common 404.
    struct Row {
        const char* what;
        std::string bytes;
        int message;
        std::string text;
    } rows[] = {
        {"a camera file with the project extension", CameraFile(), 404, "Cannot open bad.zvr."},
        {"version 2.5", VersionFile(2.5), 444,
         "Version 2.50 for Project does not match current version 2.40."},
        {"a layout record \"0\"", noLayout.Bytes(), 404, "Cannot open bad.zvr."},
        {"garbage", "not an archive", 404, "valid format for a ZVR file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScopedScriptedMessageBox boxes;
        // The check finds the missing layout; the open goes on unrepaired.
        boxes->answerString(708, win32::IDNO);
        TestView view;
        ASSERT_EQ(view.OpenProject(good.c_str(), 1), 1);
        // Remembered to show that the failed open neither replaced nor closed the project:
        // CloseProject would have set the view's pointer to null.
        Project* open = view.GetProject();
        std::string bad = scratch.Path("bad.zvr");
        project_test::WriteFile(bad, r.bytes);
        EXPECT_EQ(view.OpenProject(bad.c_str(), 1), 0);
        EXPECT_EQ(view.GetProject(), open);
        // Saving now still goes to the project's own file.
        EXPECT_EQ(view.GetProjectPath(), good.c_str());
        EXPECT_EQ(view.busy, 0);
        ASSERT_TRUE(boxes->last());
        EXPECT_EQ(boxes->countString(r.message), 1);
        // The failure's box must be the last one. In the layout row the check's question 708 comes
        // before it, so a count of all boxes would not do.
        EXPECT_EQ(boxes->last()->request.stringId, r.message);
        EXPECT_NE(boxes->last()->request.text.find(r.text), std::string::npos)
            << boxes->last()->request.text;
        // Without reports only the check's question may be asked.
        boxes->clear();
        EXPECT_EQ(view.OpenProject(bad.c_str(), 0), 0);
        EXPECT_EQ(boxes->countString(r.message), 0);
    }
}

// The folder is missing as well as the file. OpenProject does not act on a failed change of
// directory, so this is reported as 404 and not as the 619 of a save.
TEST(ProjectOpen, MissingFileShows404) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    TestView view;
    EXPECT_EQ(view.OpenProject(scratch.Path("none/x.zvr").c_str(), 1), 0);
    ASSERT_EQ(boxes->countString(404), 1);
}

// An open, even one that fails, and a save make the file's folder the
// current directory, and without a configured folder the check log goes
// there, beside the project.
TEST(ProjectOpen, OpenAndSaveMoveTheCurrentDirectoryAndTheLogFollows) {
    project_test::Scratch scratch;
    // The current directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    const std::string before = win32::currentDirectory();
    Preferences::Global().PutString("path", "", "General");
    fs::create_directories(scratch.Dir() / "first");
    fs::create_directories(scratch.Dir() / "second");
    const std::string site = scratch.Path("first/site.zvr");
    project_test::WriteFile(site, project_test::EmptyProjectFile("site", true));
    // A project without a camera layout: the check finds it and logs.
    Gold noLayout;
    noLayout.Record("Project");
    project_test::EmptyProjectBody(noLayout, "", false);
    const std::string broken = scratch.Path("second/broken.zvr");
    project_test::WriteFile(broken, noLayout.Bytes());

    ScopedScriptedMessageBox boxes;
    // Answering No leaves the layout missing, so the open of broken.zvr fails after the check has
    // already written its log.
    boxes->answerString(708, win32::IDNO);
    TestView view;
    ASSERT_EQ(view.OpenProject(site.c_str(), 1), 1);
    EXPECT_EQ(win32::currentDirectory(), scratch.Path("first"));
    EXPECT_EQ(view.OpenProject(broken.c_str(), 0), 0);
    EXPECT_EQ(win32::currentDirectory(), scratch.Path("second"));
    EXPECT_TRUE(fs::exists(scratch.Dir() / "second" / "checklog.txt"));
    // The log must follow the second open into its own folder and not land in the parent.
    EXPECT_FALSE(fs::exists(scratch.Dir() / "checklog.txt"));

    ASSERT_EQ(view.SaveProject(scratch.Path("first/copy.zvr").c_str(), 1), 1);
    EXPECT_EQ(win32::currentDirectory(), scratch.Path("first"));
    // A failed save leaves it where it was.
    EXPECT_EQ(view.SaveProject(scratch.Path("missing/copy.zvr").c_str(), 1), 0);
    EXPECT_EQ(win32::currentDirectory(), scratch.Path("first"));
    win32::setCurrentDirectory(before);
}

TEST(ProjectSave, WritesTheGoldenBytesAndClearsTheModifiedFlag) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    const std::string path = SiteFile(scratch);
    TestView view;
    ASSERT_EQ(view.OpenProject(path.c_str(), 1), 1);
    // Set by hand, so that the save has a flag to clear; a freshly opened project has none.
    view.GetChangeAgent()->SetModified();
    std::string copy = scratch.Path("copy.zvr");
    ASSERT_EQ(view.SaveProject(copy.c_str(), 1), 1);
    // The source was made from the same golden bytes, so equality shows that a read and a write
    // together lose nothing.
    EXPECT_EQ(project_test::ReadFile(copy), project_test::EmptyProjectFile("site", true));
    EXPECT_FALSE(view.GetChangeAgent()->IsModified());
    EXPECT_EQ(view.GetProjectPath(), copy.c_str());
    // Nothing but the two projects (and the settings) is left in the folder.
    int files = 0;
    for (const auto& e : fs::directory_iterator(scratch.Dir())) files += e.is_regular_file();
    // The three are site.zvr, copy.zvr and the settings file; a temporary file left by the save
    // would make four.
    EXPECT_EQ(files, 3);
}

TEST(ProjectSave, RefusedTargetsShowTheirMessageAndWriteNothing) {
    project_test::Scratch scratch;
    const std::string path = SiteFile(scratch);
    std::string readOnly = scratch.Path("locked.zvr");
    // The contents need not be a project, as a save never reads its target; they only have to be
    // recognisable afterwards.
    project_test::WriteFile(readOnly, "old contents");
    ::chmod(readOnly.c_str(), 0444);
    // A missing folder already fails at the change of directory, which gives 619. The read-only
    // file gets past that step and is refused with 529.
    struct Row {
        const char* what;
        std::string target;
        int message;
    } rows[] = {
        {"a folder that does not exist", scratch.Path("missing/site.zvr"), 619},
        {"a read-only file", readOnly, 529},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ScopedScriptedMessageBox boxes;
        TestView view;
        ASSERT_EQ(view.OpenProject(path.c_str(), 1), 1);
        EXPECT_EQ(view.SaveProject(r.target.c_str(), 1), 0);
        ASSERT_EQ(boxes->shown().size(), 1u);
        EXPECT_EQ(boxes->shown()[0].request.stringId, r.message);
        EXPECT_EQ(view.GetProjectPath(), path.c_str());
    }
    EXPECT_EQ(project_test::ReadFile(readOnly), "old contents");
    // A save must not create the folder it was asked to write to.
    EXPECT_FALSE(fs::exists(scratch.Path("missing")));
}

// One failure is injected for each stage of the save. Failures to make the temporary file or to
// rename it give 529; failures to write, sync or read back give 405. In every row the old bytes,
// the modified flag and the file count must come out the same.
TEST(ProjectSave, AFailureAtAnyStageLeavesThePreviousFileByteIdentical) {
    project_test::Scratch scratch;
    std::string path = scratch.Path("site.zvr");
    const std::string old = project_test::EmptyProjectFile("the previous save", true);
    struct Row {
        SafeSave::Stage stage;
        int message;
    } rows[] = {
        {SafeSave::kCreate, 529},   {SafeSave::kWrite, 405},  {SafeSave::kSync, 405},
        {SafeSave::kReadBack, 405}, {SafeSave::kRename, 529},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stage);
        // Written anew for each row, so that no row depends on what the one before left behind.
        project_test::WriteFile(path, old);
        ScopedScriptedMessageBox boxes;
        TestView view;
        ASSERT_EQ(view.OpenProject(path.c_str(), 1), 1);
        // Makes the file to be written differ from the old one. Otherwise the byte comparison
        // below would pass even if the target had been replaced.
        view.GetProject()->SetDescription("the new contents");
        view.GetChangeAgent()->SetModified();
        SafeSave::InjectFailure(r.stage);
        EXPECT_EQ(view.SaveProject(path.c_str(), 1), 0);
        // The injected failure outlives the call, so it is switched off before the next row opens
        // and saves.
        SafeSave::InjectFailure(SafeSave::kNone);
        EXPECT_EQ(project_test::ReadFile(path), old);
        EXPECT_EQ(boxes->countString(r.message), 1);
        EXPECT_TRUE(view.GetChangeAgent()->IsModified());
        int files = 0;
        for (const auto& e : fs::directory_iterator(scratch.Dir())) files += e.is_regular_file();
        // The two are site.zvr and the settings file.
        EXPECT_EQ(files, 2) << "a temporary file was left behind";
    }
}

TEST(ProjectSave, AFullDiskLeavesThePreviousFileByteIdentical) {
    project_test::Scratch scratch;
    std::string path = scratch.Path("site.zvr");
    const std::string old = project_test::EmptyProjectFile("old", true);
    project_test::WriteFile(path, old);
    ScopedScriptedMessageBox boxes;
    TestView view;
    ASSERT_EQ(view.OpenProject(path.c_str(), 1), 1);
    // A description longer than the file-size limit lets the write fail.
    view.GetProject()->SetDescription(std::string(20000, 'x').c_str());
    // The limit applies only inside the block, so the checks below run without it. The description
    // alone, 20000 bytes, is far over the 4096 allowed, while the old file fits.
    int saved = 0;
    {
        testsupport::ScopedFileSizeLimit limit(4096);
        saved = view.SaveProject(path.c_str(), 1);
    }
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(boxes->countString(405), 1);
    EXPECT_EQ(project_test::ReadFile(path), old);
}

TEST(ProjectBackups, NamesCountUpAndPruningKeepsTheHighestNumbers) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    std::string path = scratch.Path("bridge.zvr");
    project_test::WriteFile(path, project_test::EmptyProjectFile("", true));
    TestView view;
    ASSERT_EQ(view.OpenProject(path.c_str(), 1), 1);
    project_test::WriteFile(scratch.Path("bridge_ver1.zvr"), "1");
    VPathString name;
    view.BackupName(path.c_str(), name);
    // Number 1 is taken: the next free one.
    EXPECT_EQ(name, scratch.Path("bridge_ver2.zvr").c_str());
    // The two-digit numbers tell an order by number from one by text, where 10 and 11 would come
    // before 2 and be deleted first.
    for (int n : {2, 3, 10, 11})
        project_test::WriteFile(scratch.Path("bridge_ver" + std::to_string(n) + ".zvr"), "b");
    // Found in spite of its upper case, as pruning compares names in lower case.
    project_test::WriteFile(scratch.Path("BRIDGE_VER4.ZVR"), "b");
    // Has the prefix and the extension but no number, so pruning must leave it alone.
    project_test::WriteFile(scratch.Path("bridge_verx.zvr"), "not a backup");
    // Six files count as backups: 1, 2, 3, 4, 10 and 11. Keeping 3 removes 1, 2 and 3; the project
    // file itself lacks the "_ver" and is never considered.
    view.PruneBackups(path.c_str(), 3);
    for (const char* gone : {"bridge_ver1.zvr", "bridge_ver2.zvr", "bridge_ver3.zvr"})
        EXPECT_FALSE(fs::exists(scratch.Path(gone))) << gone;
    for (const char* kept : {"BRIDGE_VER4.ZVR", "bridge_ver10.zvr", "bridge_ver11.zvr",
                             "bridge_verx.zvr", "bridge.zvr"})
        EXPECT_TRUE(fs::exists(scratch.Path(kept))) << kept;
}

// The two folders, upper-cased: the photograph's file and the working path
// (the last project file tried).
TEST(ProjectView, ReportPhotoDirectoryNamesBothFolders) {
    project_test::Scratch scratch;
    ScopedScriptedMessageBox boxes;
    TestView view;
    // The open fails, yet it sets the working path, and that is all the report needs.
    EXPECT_EQ(view.OpenProject(scratch.Path("Sites/none.zvr").c_str(), 1), 0);
    // The report cuts the folder from the path's text, so the test needs no image file there.
    Photograph photo("/data/Castle/p1.jpg");
    view.ReportPhotoDirectory(&photo);
    ASSERT_EQ(boxes->countString(ids::kPhotoDirectoryReport), 1);
    const std::string& text = boxes->last()->request.text;
    EXPECT_NE(text.find("/DATA/CASTLE/"), std::string::npos) << text;
    // The scratch folder's own path is upper-cased too, since the report converts the whole
    // folder.
    std::string sites = scratch.Path("Sites/");
    for (char& c : sites) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(text.find(sites), std::string::npos) << text;
}
