/*
 * Checks the project open dialog without a user: what Preview does to the description field for
 * several kinds of file, and what Choose asks of the file selector. The preview test writes its
 * own files into a temporary directory, while the selector test swaps in a scripted backend and
 * records the requests.
 */
#include "model/prjopen.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/camera.h"
#include "model/camfile.h"
#include "model/prjtestutil.h"
#include "model/project.h"
#include "platform/testing/scripteduser.h"
#include "platform/views/gui/vfiledlg.h"
#include "platform/views/varchivr.h"
#include "platform/views/vstring.h"

namespace fs = std::filesystem;
namespace t = vantrel::testing;

namespace {

class OpenPreview : public ::testing::Test {
  protected:
    // The process id in the name keeps test processes that run at the same time out of each
    // other's directory.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("prjopen_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(OpenPreview, AProjectShowsItsDescriptionAndOtherFilesLeaveTheField) {
    {
        Project project;
        project.SetDescription("Facade survey, north wing");
        VArchiver archive(File("new.zvr").c_str(), 0);
        ASSERT_TRUE(archive.open(VArchiver::kCreate));
        archive.putObject(&project);
        archive.close();
    }
    {
        // A version 1.0 project stores no description.
        prjtest::Gold g;
        g.Record("Project");
        g.Double(1.0);
        // This text would appear in the field if the preview took the string after the version for
        // a description.
        g.String("not a description");
        prjtest::WriteFile(dir / "old.zvr", g.Bytes());
    }
    {
        Camera camera;
        camera.SetName("Body");
        ASSERT_EQ(CameraFile::Save(&camera, File("body.cam").c_str()), CameraFile::kOk);
    }
    prjtest::WriteFile(dir / "junk.zvr", "no archive at all");

    std::string field = "before";
    EXPECT_EQ(ProjectOpenDialog::Preview(File("new.zvr").c_str(), field), 1);
    EXPECT_EQ(field, "Facade survey, north wing");
    for (const char* other : {"old.zvr", "body.cam", "junk.zvr", "missing.zvr"}) {
        // Set again for each file, so that a change made by one cannot affect the check of the
        // next.
        field = "kept";
        EXPECT_EQ(ProjectOpenDialog::Preview(File(other).c_str(), field), 1);
        EXPECT_EQ(field, "kept") << other;
    }
}

TEST_F(OpenPreview, TheSelectorAsksForProjectFilesUnderItsTitle) {
    std::vector<VFileDialogRequest> seen;
    auto previous =
        setFileDialogBackend(std::make_unique<ScriptedFileDialog>([&](const VFileDialogRequest& r) {
            seen.push_back(r);
            VFileDialogAnswer a;
            // The first request is answered with a path and the second is cancelled, which covers
            // both results of Choose.
            a.chosen = seen.size() == 1;
            a.path = "/data/pier.zvr";
            return a;
        }));
    std::unique_ptr<VString> chosen(ProjectOpenDialog::Choose(nullptr));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->str(), "/data/pier.zvr");
    EXPECT_EQ(ProjectOpenDialog::Choose(nullptr), nullptr);
    setFileDialogBackend(std::move(previous));
    // An ASSERT, because the lines below index the first element.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, "Open an Existing Project");
    EXPECT_NE(seen[0].filter.find("*.zvr"), std::string::npos);
    EXPECT_FALSE(seen[0].save);
}

}  // namespace
