// The whole road of a new user through the program, as a person takes it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "marking/image_graphic_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "model/camera.h"
#include "projectui/photo_control.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "windows/highlight_button.h"

namespace t = vantrel::testing;

namespace {

using apptest::AppTest;
namespace fs = std::filesystem;

// Every window under the window, depth first.
void Descendants(VWindow* w, std::vector<VWindow*>& out) {
    for (VWindow* c : w->children()) {
        out.push_back(c);
        Descendants(c, out);
    }
}

class RoadTest : public AppTest {
  protected:
    void Fire(int command) { view->GetUIManager()->GetUIManager()->FindItem(command)->fire(); }
};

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
    User().onDialog("NEWPROJECT", [](t::DialogDriver& d) {
        d.setText(113, "Three photographs of a wall");
        d.selectComboEntry(112, 1);  // metres
        d.press(105);                // Cameras...
        d.press(107);                // short-cut to the Photo Import
    });
    User().onDialog("CAMERAS", [](t::DialogDriver& d) {
        d.press(103);  // New...
        d.press(106);  // Close
    });
    User().onDialog("NEWCAMERAINFO", [](t::DialogDriver& d) {
        d.selectComboEntry(102, 1);
        d.setText(101, "Wall camera");
        d.press(11);
    });
    User().onDialog("CHOOSEPHOTOS", [](t::DialogDriver& d) {
        d.press(102);  // Change directory...
        // One tile after the other: each is chosen on the left and moved.
        for (int moved = 0; moved < 3; ++moved) {
            std::vector<VWindow*> all;
            Descendants(d.dialog(), all);
            int dx = 0, dy = 0, dw = 0, dh = 0;
            d.dialog()->getClientSize(dw, dh);
            d.dialog()->mapToScreen(dx, dy);
            for (VWindow* w : all) {
                if (!w->isA(&HighlightButtonCls) || w->isHidden()) continue;
                int x = 0, y = 0;
                w->mapToScreen(x, y);
                if (x - dx < dw / 2) {
                    t::click(w, 3, 3);
                    break;
                }
            }
            d.press(100);  // >>
        }
        d.press(103);  // OK
    });
    Fire(121);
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
    Fire(161);  // Pan, from the menu
    EXPECT_EQ(window->GetPhotoView()->GetMode(), PhotoViewMode::Pan);
    // Zoom In, then a click on the photograph magnifies it one step.
    Fire(141);
    EXPECT_EQ(window->GetPhotoView()->GetMode(), PhotoViewMode::ZoomIn);
    const std::string fitted = window->getTitle();
    t::click(window->GetPhotoView(), 10, 10);
    EXPECT_NE(window->getTitle(), fitted);
    Fire(160);
    EXPECT_EQ(window->GetPhotoView()->GetMode(), PhotoViewMode::Select);
    Fire(160);
    t::drain();
    t::saveWindowPng(v.Frame(), "app-photo-window");
    // Nothing selected on a photograph without a station: no ortho-photo.
    Fire(186);
    EXPECT_EQ(User().boxes().countString(634), 1);
    // Image Enhance works on the window's image; Cancel leaves it shown.
    Image* shown = window->GetPhotoView()->GetImagePane()->GetImage();
    User().onDialog("IMAGEPROCESS", [](t::DialogDriver& d) {
        d.setScrollPosition(301, 40);
        d.press(102);
        d.press(104);
    });
    Fire(168);
    EXPECT_EQ(User().pendingHandlers(), 0);
    EXPECT_EQ(window->GetPhotoView()->GetImagePane()->GetImage(), shown);

    const std::string file = (dir / "wall.zvr").string();
    fileAnswers.push_back(file);
    Fire(132);
    EXPECT_EQ(v.Frame()->getTitle(), "Vantrel Apex: wall.zvr");
    EXPECT_FALSE(v.IsModified());
    Fire(112);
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
    Fire(135);
    EXPECT_EQ(apptest::ReadAll(file), written);
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
