// The whole road of a new user through the program, as a person takes it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "marking/image_graphic_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "model/camera.h"
#include "projectui/photo_control.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "windows/highlight_button.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

using apptest::AppTest;
using apptest::Descendants;
namespace fs = std::filesystem;

class RoadTest : public AppTest {};

TEST_F(RoadTest, NewProjectImportSaveExitAndStartAgainWithTheFile) {
    // An empty settings file: the program finds its own data folder.
    std::ofstream(dir / "vtrl3.ini", std::ios::trunc).close();
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    fs::create_directories(dir / "images");
    const char* names[] = {"east.bmp", "north.bmp", "west.bmp"};
    for (int i = 0; i < 3; ++i) apptest::WriteBmp(dir / "images" / names[i], 32, 24, 60 * (i + 1));
    // The Photo Import lists the program's data folder first; the user
    // changes to the folder of the images by picking one of them.
    fileAnswers.push_back((dir / "images" / names[0]).string());

    XqView& v = Make();
    v.Frame()->resize(1000, 700);
    v.Frame()->show();
    apptest::ScriptNewProject(User(), "Three photographs of a wall", "Wall camera", 3);
    Fire(ids::kCmdNewProject);
    EXPECT_EQ(User().pendingHandlers(), 0);
    ASSERT_NE(v.GetProject(), nullptr);
    EXPECT_EQ(v.GetProject()->GetPhotoCollection()->GetPhotographs()->count(), 3);
    ASSERT_NE(v.GetProject()->GetDefaultCamera(), nullptr);
    EXPECT_EQ(v.Frame()->getTitle(), "Vantrel Apex: Untitled");
    EXPECT_TRUE(v.IsModified());
    // The imported photographs are shown in the Project Photographs dialog.
    ASSERT_NE(v.GetPhotographsDialog(), nullptr);
    EXPECT_FALSE(v.GetPhotographsDialog()->isHidden());
    t::drain();
    t::saveWindowPng(v.Frame(), "app-main-three-photographs-imported");
    t::saveWindowPng(v.GetPhotographsDialog(), "app-project-photographs");

    // A double click on a photograph opens its window, in the current mode.
    std::vector<VWindow*> tiles;
    Descendants(v.GetPhotographsDialog(), tiles);
    VWindow* tile = nullptr;
    for (VWindow* w : tiles)
        if (w->isA(&HighlightButtonCls) && !w->isHidden()) tile = tile ? tile : w;
    ASSERT_NE(tile, nullptr);
    t::click(tile, 3, 3);
    t::doubleClick(tile, 3, 3);
    t::drain();
    ASSERT_EQ(v.Frame()->mdiChildren().size(), 1u);
    auto* window = dynamic_cast<MdiPhotoView*>(v.Frame()->mdiChildren().front());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetPhotoView(), nullptr);
    EXPECT_EQ(window->GetPhotoView()->GetMode(), PhotoViewMode::Select);
    EXPECT_EQ(window->getTitle().rfind("Photo: ", 0), 0u) << window->getTitle();
    // Asked again, the open window comes forward: no second one.
    v.OpenPhotoWindow(window->GetPhotoView()->GetPhotograph());
    EXPECT_EQ(v.Frame()->mdiChildren().size(), 1u);
    Fire(ids::kCmdPan);  // Pan, from the menu
    EXPECT_EQ(window->GetPhotoView()->GetMode(), PhotoViewMode::Pan);
    // Zoom In, then a click on the photograph magnifies it one step.
    Fire(ids::kCmdZoomIn);
    EXPECT_EQ(window->GetPhotoView()->GetMode(), PhotoViewMode::ZoomIn);
    const std::string fitted = window->getTitle();
    t::click(window->GetPhotoView(), 10, 10);
    EXPECT_NE(window->getTitle(), fitted);
    Fire(ids::kCmdSelectItems);
    EXPECT_EQ(window->GetPhotoView()->GetMode(), PhotoViewMode::Select);
    Fire(ids::kCmdSelectItems);
    t::drain();
    t::saveWindowPng(v.Frame(), "app-photo-window");
    // Nothing selected on a photograph without a station: no ortho-photo.
    Fire(ids::kCmdExportOrthoPhoto);
    EXPECT_EQ(User().boxes().countString(634), 1);
    // Image Enhance works on the window's image; Cancel leaves it shown.
    Image* shown = window->GetPhotoView()->GetImagePane()->GetImage();
    User().onDialog("IMAGEPROCESS", [](t::DialogDriver& d) {
        d.setScrollPosition(301, 40);
        d.press(102);
        d.press(104);
    });
    Fire(ids::kCmdImageEnhance);
    EXPECT_EQ(User().pendingHandlers(), 0);
    EXPECT_EQ(window->GetPhotoView()->GetImagePane()->GetImage(), shown);

    const std::string file = (dir / "wall.zvr").string();
    fileAnswers.push_back(file);
    Fire(ids::kCmdSaveProjectAs);
    EXPECT_EQ(v.Frame()->getTitle(), "Vantrel Apex: wall.zvr");
    EXPECT_FALSE(v.IsModified());
    Fire(ids::kCmdExit);
    EXPECT_TRUE(v.IsClosed());
    EXPECT_EQ(Boxes().countString(330), 0);
    const std::string written = apptest::ReadAll(file);

    // Started again with the file as its argument.
    XqView& again = Make();
    ASSERT_EQ(again.OpenStartupArgument(file.c_str()), 1);
    EXPECT_EQ(again.Frame()->getTitle(), "Vantrel Apex: wall.zvr");
    Project* project = again.GetProject();
    EXPECT_EQ(project->GetDescription()->str(), "Three photographs of a wall");
    ASSERT_EQ(project->GetPhotoCollection()->GetPhotographs()->count(), 3);
    ASSERT_NE(project->GetDefaultCamera(), nullptr);
    EXPECT_EQ(settings->GetString("Project1", "", "RecentProjects").str(), file);
    Fire(ids::kCmdSaveProject);
    EXPECT_EQ(apptest::ReadAll(file), written);
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
