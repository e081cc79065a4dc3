/*
 * Tests the description preview on real files and the file selector through a scripted backend.
 * The fixture writes projects, a version 1.0 project and a camera file into a temporary directory.
 * The first test calls Preview directly, the second checks the request that Choose sends, and the
 * third joins both by calling the request's describe callback as a selector would.
 */
#include "projectui/project_open_dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/camera.h"
#include "model/camera_file.h"
#include "model/project_test_support.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_file_dialog.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_string.h"

namespace fs = std::filesystem;
namespace t = vantrel::testing;

namespace {

// The process id in the directory name keeps test runs at the same time apart. TearDown removes
// the directory with all files the test wrote.
class OpenPreview : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("prjopen_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const char* name) const { return (dir / name).string(); }
    // The kinds of file the open dialog may highlight.
    void WriteProject(const char* name, const char* description) {
        Project project;
        project.SetDescription(description);
        VArchiver archive(File(name).c_str(), 0);
        ASSERT_TRUE(archive.open(VArchiver::kCreate));
        archive.putObject(&project);
        archive.close();
    }
    // A version 1.0 project stores no description.
    void WriteOldProject(const char* name) {
        // Writes the record by hand: class name, version, then a string. A reader that ignored the
        // version would take that string for the description, and the test would see it in the
        // field.
        project_test::Gold g;
        g.Record("Project");
        g.Double(1.0);
        g.String("not a description");
        project_test::WriteFile(dir / name, g.Bytes());
    }
    void WriteCamera(const char* name) {
        Camera camera;
        camera.SetName("Body");
        ASSERT_EQ(CameraFile::Save(&camera, File(name).c_str()), CameraFile::kOk);
    }
    fs::path dir;
};

TEST_F(OpenPreview, AProjectShowsItsDescriptionAndOtherFilesClearTheField) {
    WriteProject("new.zvr", "Facade survey, north wing");
    WriteOldProject("old.zvr");
    WriteCamera("body.cam");
    project_test::WriteFile(dir / "junk.zvr", "no archive at all");

    std::string field = "before";
    EXPECT_EQ(ProjectOpenDialog::Preview(File("new.zvr").c_str(), field), 1);
    EXPECT_EQ(field, "Facade survey, north wing");
    for (const char* other : {"old.zvr", "body.cam", "junk.zvr", "missing.zvr"}) {
        // Filled again in each round, so an empty field afterwards proves that this very file
        // cleared it and not the one before. The list also has a file that does not exist.
        field = "Facade survey, north wing";
        EXPECT_EQ(ProjectOpenDialog::Preview(File(other).c_str(), field), 1);
        EXPECT_EQ(field, "") << other;
    }
}

TEST_F(OpenPreview, TheSelectorAsksForProjectFilesUnderItsTitle) {
    // Collects the requests so that they can be checked after the selector has closed.
    std::vector<VFileDialogRequest> seen;
    auto previous =
        setFileDialogBackend(std::make_unique<ScriptedFileDialog>([&](const VFileDialogRequest& r) {
            seen.push_back(r);
            VFileDialogAnswer a;
            // The first call answers with a chosen file, the second as cancelled, so one backend
            // covers both results of Choose.
            a.chosen = seen.size() == 1;
            a.path = "/data/pier.zvr";
            return a;
        }));
    // The caller owns the returned path, so it goes straight into a unique_ptr. The cancelled call
    // below returns null and leaves nothing to free.
    std::unique_ptr<VString> chosen(ProjectOpenDialog::Choose(nullptr));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->str(), "/data/pier.zvr");
    EXPECT_EQ(ProjectOpenDialog::Choose(nullptr), nullptr);
    // The scripted backend refers to local variables of this test, so the previous one is put back
    // before they go out of scope.
    setFileDialogBackend(std::move(previous));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Open an Existing Project");
    EXPECT_NE(seen[0].filter.find("*.zvr"), std::string::npos);
    EXPECT_FALSE(seen[0].save);
    EXPECT_EQ(seen[0].descriptionLabel, "Description:");
    ASSERT_TRUE(seen[0].describe);
}

// The dialog's description field, as the user highlights one file after
// another: a project shows its description, a version 1.0 project and a
// camera file have none.
TEST_F(OpenPreview, HighlightingFilesInTheSelectorFillsItsDescriptionField) {
    WriteProject("pier.zvr", "Bridge pier, spring");
    WriteOldProject("old.zvr");
    WriteCamera("body.cam");
    std::vector<std::string> shown;
    auto previous =
        setFileDialogBackend(std::make_unique<ScriptedFileDialog>([&](const VFileDialogRequest& r) {
            std::string field;
            for (const char* name : {"pier.zvr", "old.zvr", "body.cam"}) {
                // Passes the text of the last file back in, as the field would still show it. The
                // old project comes right after one with a description, so a text that was not
                // cleared would show up here.
                field = r.describe(File(name), field);
                shown.push_back(field);
            }
            // An answer left at its defaults counts as cancelled, so Choose has to return null
            // although files were highlighted.
            return VFileDialogAnswer{};
        }));
    EXPECT_EQ(ProjectOpenDialog::Choose(nullptr), nullptr);
    setFileDialogBackend(std::move(previous));
    EXPECT_EQ(shown, (std::vector<std::string>{"Bridge pier, spring", "", ""}));
}

}  // namespace
