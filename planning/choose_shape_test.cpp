// The shape chooser as a person uses it: the listed shape files that exist,
// their orientations, OK and Cancel.
#include "planning/choose_shape.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "features/three_d_shape.h"
#include "planning/edit_world_object.h"
#include "planning/planner_test_support.h"
#include "planning/thumb_nail_view.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/current_directory.h"
#include "resources/resource_ids.h"
#include "windows/thumb_group.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

class ChooseShapeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(VANTREL_PLANNING_TESTDATA "/block.plg", folder.file("block.plg"));
        // A second shape with two orientations.
        std::ifstream in(VANTREL_PLANNING_TESTDATA "/block.plg");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find("points 1\n10 20 30\n");
        text.replace(at, 18, "points 2\n0 0 0\n0 0 90\n");
        std::ofstream(folder.file("slab.plg")) << text;
        Preferences& s = settings.Get();
        s.PutString("path", folder.path().c_str(), "General");
        s.PutInt("NumShapes", 3, "General");
        s.PutString("Shape1", "block.plg", "General");
        s.PutString("Shape2", "missing.plg", "General");
        s.PutString("Shape3", "slab.plg", "General");
    }
    plannertest::ScopedSettings settings;
    testsupport::TempFolder folder;
    VWindow main{VFrame(0, 0, 640, 480), nullptr};
    t::ScriptedUser user;
};

// A damaged count in the settings is no endless search.
TEST_F(ChooseShapeTest, AHugeShapeCountListsTheShapesThatAreThere) {
    settings.Get().PutInt("NumShapes", 2000000000, "General");
    const std::string before = win32::currentDirectory();
    win32::setCurrentDirectory(folder.path());
    const std::vector<std::string> names = ChooseShape::ListedShapes();
    win32::setCurrentDirectory(before);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[1].find("slab.plg"), std::string::npos);
}

TEST_F(ChooseShapeTest, MissingFilesAreLeftOutAndOkMakesTheChosenOrientation) {
    EditWorldObject* made = nullptr;
    user.onDialog("ChooseShape", [](t::DialogDriver& d) {
        auto* dialog = static_cast<ChooseShape*>(d.dialog());
        ThumbGroup* shapes = dialog->GetShapeGroup();
        ASSERT_EQ(shapes->GetThumbnails()->count(), 2);
        // The second listed file, then its second orientation.
        dialog->GetShapeGroup()->ThumbClicked(
            static_cast<HighlightButton*>(shapes->GetThumbnails()->idAt(1)));
        ThumbGroup* turns = dialog->GetOrientationGroup();
        ASSERT_EQ(turns->GetThumbnails()->count(), 2);
        turns->ThumbClicked(static_cast<HighlightButton*>(turns->GetThumbnails()->idAt(1)));
        d.screenshot("choose_shape");
        d.press(ids::kShapeOk);
    });
    ChooseShape dialog(&main, &made, 1);
    EXPECT_EQ(user.pendingHandlers(), 0);
    EXPECT_EQ(dialog.WasCancelled(), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetAngles().z(), 90);
    // Fitted into the unit cube.
    const auto size = made->GetShape()->GetExtents().Size();
    EXPECT_NEAR(std::max({size.x(), size.y(), size.z()}), 1.0, 1e-9);

    // Opening again preselects the file and the orientation; OK without a
    // click leaves the world object as it is.
    EditWorldObject* kept = made;
    user.onDialog("ChooseShape", [](t::DialogDriver& d) {
        auto* dialog = static_cast<ChooseShape*>(d.dialog());
        auto* shape = static_cast<ThumbNailView*>(dialog->GetShapeGroup()->GetFirstSelected());
        ASSERT_NE(shape, nullptr);
        EXPECT_NE(shape->GetFileName().str().find("slab.plg"), std::string::npos);
        auto* turn = static_cast<ThumbNailView*>(dialog->GetOrientationGroup()->GetFirstSelected());
        ASSERT_NE(turn, nullptr);
        double x = 0, y = 0, z = 0;
        turn->GetAngles(x, y, z);
        EXPECT_EQ(z, 90);
        d.press(ids::kShapeOk);
    });
    ChooseShape again(&main, &made, 1);
    EXPECT_EQ(made, kept);
    delete made;
}

TEST_F(ChooseShapeTest, CancelLeavesTheCallersObjectUntouched) {
    EditWorldObject* made = nullptr;
    user.onDialog("ChooseShape", [](t::DialogDriver& d) { d.press(ids::kShapeCancel); });
    ChooseShape dialog(&main, &made, 1);
    EXPECT_EQ(dialog.WasCancelled(), 1);
    EXPECT_EQ(made, nullptr);
}

// A listed shape file that is not a PLG object: the reader's message, the
// failure passes out of the dialog, and the working directory is the one
// the program had.
TEST_F(ChooseShapeTest, AnUnreadableListedFileIsReportedAndLeavesTheWorkingDirectory) {
    std::ofstream(folder.file("slab.plg")) << "not a shape\n";
    const std::string before = win32::currentDirectory();
    ASSERT_NE(before, folder.path());
    EditWorldObject* made = nullptr;
    user.onDialog("ChooseShape", [](t::DialogDriver& d) { d.press(ids::kShapeOk); });
    EXPECT_THROW(ChooseShape(&main, &made, 1), CFileException);
    EXPECT_EQ(user.boxes().countString(404), 1);
    EXPECT_EQ(win32::currentDirectory(), before);
    EXPECT_EQ(made, nullptr);
}

// A DXF shape of the list, chosen and taken with OK: the world object has
// that shape, fitted into the unit cube (it has no orientations of its own).
TEST_F(ChooseShapeTest, AChosenDxfShapeIsTheWorldObjectsShape) {
    std::ofstream(folder.file("wall.dxf")) << "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nWALL\n"
                                              "10\n0\n20\n0\n30\n0\n11\n4\n21\n0\n31\n0\n"
                                              "12\n4\n22\n0\n32\n2\n13\n0\n23\n0\n33\n2\n"
                                              "0\nENDSEC\n0\nEOF\n";
    settings.Get().PutInt("NumShapes", 4, "General");
    settings.Get().PutString("Shape4", "wall.dxf", "General");
    EditWorldObject* made = nullptr;
    user.onDialog("ChooseShape", [](t::DialogDriver& d) {
        ThumbGroup* shapes = static_cast<ChooseShape*>(d.dialog())->GetShapeGroup();
        ASSERT_EQ(shapes->GetThumbnails()->count(), 3);
        t::click(static_cast<VWindow*>(shapes->GetThumbnails()->idAt(2)), 20, 20);
        d.press(ids::kShapeOk);
    });
    ChooseShape dialog(&main, &made, 1);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->GetShape(), nullptr);
    EXPECT_EQ(made->GetShape()->GetNumFaces(), 1);
    const auto size = made->GetShape()->GetExtents().Size();
    EXPECT_NEAR(std::max({size.x(), size.y(), size.z()}), 1.0, 1e-9);
    delete made;
}

}  // namespace
