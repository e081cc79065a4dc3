/*
 * Drives the whole export through scripted answers. Export registers what the person does in the
 * dialog, then runs it without a parent or a selection, and counts the calls of the photograph
 * search in located. The tests look at which files were asked for, which messages appeared and
 * what text reached the disk.
 */
#include "exchange/export_vrml_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/export_test_support.h"
#include "exchange/export_vrml.h"
#include "platform/testing/scripted_file_answers.h"
#include "platform/testing/scripted_user.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

class ExportVrmlFileTest : public ::testing::Test {
  protected:
    void Export(const std::function<void(t::DialogDriver&)>& choose) {
        user.onDialog("EXPORTVRML", choose);
        ExportVRMLFile(&fx.project, dialog, nullptr, nullptr, [this] { ++located; });
    }

    t::ScriptedUser user;
    exptest::Fixture fx;
    // Must come after fx: its constructor reads the photographs of that project.
    ExportVRML dialog{nullptr, fx.project};
    t::ScriptedFileAnswers files;
    int located = 0;
};

TEST_F(ExportVrmlFileTest, CancelAsksForNoFile) {
    Export([](t::DialogDriver& d) { d.press(11); });
    EXPECT_TRUE(files.requests.empty());
    EXPECT_EQ(located, 0);
}

TEST_F(ExportVrmlFileTest, WritesTheFileChosenOrReportsThatNothingCouldBe) {
    const std::string path = fx.Path("house.wrl");
    // One answer for each of the two exports below.
    files.answers = {path, path};
    // Colours only: the fixture's photographs have no camera station.
    Export([](t::DialogDriver& d) {
        d.check(102, true);
        d.press(10);
    });
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(located, 1);
    EXPECT_EQ(user.boxes().countString(660), 0);
    const std::string text = exptest::ReadFile(path);
    EXPECT_NE(text.find("IndexedLineSet {"), std::string::npos);
    EXPECT_NE(text.find("emissiveColor"), std::string::npos);

    // No face of any listed photograph to export: 660, and the file that
    // was written (coordinates only) stays.
    user.boxes().answerText("already exists", 6);  // replace it: Yes
    Export([](t::DialogDriver& d) {
        // The same dialog serves both exports, so the box checked in the first one has to be
        // cleared.
        d.check(102, false);
        d.setText(17, "2");
        // Item 51 is mode 0 of the other faces.
        d.chooseRadio(51);
        d.press(10);
    });
    EXPECT_EQ(user.boxes().countString(660), 1);
    EXPECT_NE(exptest::ReadFile(path).find("} #EOF"), std::string::npos);
    EXPECT_EQ(exptest::ReadFile(path).find("emissiveColor"), std::string::npos);
}

}  // namespace
