/*
 * Drives the dialog against a real project with small image files in a temporary directory, and
 * checks what its controls show and which photographs it asks to open. Add puts a photograph in
 * the project and commits, so a dialog that is already open gets the notice at once. A recording
 * owner takes the place of the photo windows. Each test keeps its dialog in a local variable, so
 * it is destroyed before TearDown takes the project and the main window apart.
 */
#include "projectui/photo_control.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/camera.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "projectui/photo_windows_owner.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_control.h"
#include "platform/views/gui/v_window.h"
#include "platform/views/v_ord_collect.h"
#include "services/change_agent.h"
#include "windows/image_button.h"
#include "windows/thumb_group.h"
#include "imaging/image_test_support.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

// Collects single and list requests in one vector, so a test can count the photographs without
// caring which call OpenSelected chose.
class Owner : public PhotoWindowsOwner {
  public:
    void SuspendChildUpdates() override {}
    void ResumeChildUpdates() override {}
    void OpenPhotoWindow(Photograph* p) override { opened.push_back(p); }
    void OpenPhotoWindows(VOrdCollect* list) override {
        for (VObject* o : *list) opened.push_back(static_cast<Photograph*>(o));
    }
    std::vector<Photograph*> opened;
};

class ProjectPhotographs : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("phtcntrl_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        main = std::make_unique<VWindow>(VFrame(0, 0, 800, 600), nullptr);
        project = std::make_unique<Project>();
        project->SetChangeAgent(&agent);
        // Handed to the project below; the fixture keeps a plain pointer and never deletes it.
        camera = new Camera();
        camera->SetName("Digital");
        project->AddProjectCamera(camera);
    }
    // Pending changes are delivered while the project still exists, then the project is detached
    // from the agent before it goes. The files are removed last.
    void TearDown() override {
        agent.Commit();
        project->SetChangeAgent(nullptr);
        project.reset();
        main.reset();
        fs::remove_all(dir);
    }
    // With fileExists false the photograph names a file that was never written. The commit comes
    // after SetCamera, so listeners see the photograph with its camera already in place.
    Photograph* Add(const char* name, bool fileExists, bool withCamera = true) {
        if (fileExists) imagetest::WriteColourFile((dir / name).string(), 48, 36, 200, 150, 90);
        auto* p = new Photograph((dir / name).string().c_str());
        project->GetPhotoCollection()->AddPhotograph(p);
        if (withCamera) p->SetCamera(camera, 0);
        agent.Commit();
        return p;
    }
    static std::string Text(PhotoControl& c, int id) {
        return static_cast<VControl*>(c.itemWindow(id))->getText();
    }
    // Tile numbers in strip order, which shows both what is in the strip and how it is sorted.
    static std::vector<int> Numbers(PhotoControl& c) {
        std::vector<int> out;
        for (VObject* o : *c.GetStrip()->GetThumbnails())
            out.push_back(static_cast<ImageButton*>(o)->GetNumber());
        return out;
    }
    fs::path dir;
    std::unique_ptr<VWindow> main;
    ChangeAgent agent;
    std::unique_ptr<Project> project;
    Camera* camera = nullptr;
    Owner owner;
    t::ScriptedUser user;
};

TEST_F(ProjectPhotographs, OpensCollapsedAndTilesFollowTheProject) {
    Add("a.jpg", true);
    Add("missing.jpg", false);
    Photograph* c = Add("c.jpg", true);
    PhotoControl control(project.get(), main.get(), &owner);
    int x, y, w, h;
    control.getRel(x, y, w, h);
    EXPECT_EQ(Text(control, 103), ">>");
    // Photograph 2 has no file and gets no tile when the dialog is built, hence 1 and 3.
    EXPECT_EQ(Numbers(control), (std::vector<int>{1, 3}));
    // An import refreshes the strip: a tile per photograph in collection
    // order (a refresh does not look for the files).
    Add("d.jpg", true);
    EXPECT_EQ(Numbers(control), (std::vector<int>{1, 2, 3, 4}));
    // The current photograph's details, and empty ones once it is gone.
    control.GetStrip()->ThumbClicked(
        static_cast<HighlightButton*>(control.GetStrip()->GetThumbnails()->idAt(2)));
    // The tile at index 2 is number 3 because the refresh brought in number 2; before it, the
    // strip had only two tiles.
    EXPECT_EQ(control.CurrentPhotograph(), c);
    EXPECT_EQ(Text(control, 2), "3");
    EXPECT_EQ(Text(control, 20), "Digital");
    EXPECT_TRUE(control.itemWindow(107)->isEnabled());
    // From here c is only a stale pointer and must not be used.
    project->GetPhotoCollection()->RemovePhotograph(c);
    EXPECT_EQ(control.CurrentPhotograph(), nullptr);
    EXPECT_EQ(Text(control, 2), "");
    // Nothing is selected any more: the buttons of a selection are grey.
    EXPECT_FALSE(control.itemWindow(107)->isEnabled());
    EXPECT_FALSE(control.itemWindow(101)->isEnabled());
    // Numbers are not handed out again: taking away 3 leaves a gap between 2 and 4.
    EXPECT_EQ(Numbers(control), (std::vector<int>{1, 2, 4}));
    control.ToggleDetails();
    EXPECT_EQ(Text(control, 103), "<<");
    int fw, fh;
    control.getRel(x, y, fw, fh);
    // h was measured while collapsed and fh after expanding, so this ties the two sizes together
    // with the same rounding down as in ToggleDetails.
    EXPECT_EQ(h, static_cast<int>(fh * 0.53));
}

// Checks the longest texts the details have to hold: a long camera name in item 20 and the use
// text in item 12.
TEST_F(ProjectPhotographs, ALongCameraNameAndProcessingActionShowWholeInTheDetails) {
    camera->SetName("Kodak DCS 460 with 28 mm lens");
    Photograph* p = Add("a.jpg", true);
    p->SetUse(Photograph::kUseWithoutAdjusting);
    agent.Commit();
    PhotoControl control(project.get(), main.get(), &owner);
    // The dialog opens collapsed, so the details part is unfolded before its captions are
    // measured.
    control.ToggleDetails();
    control.GetStrip()->ThumbClicked(
        static_cast<HighlightButton*>(control.GetStrip()->GetThumbnails()->idAt(0)));
    ASSERT_EQ(control.CurrentPhotograph(), p);
    EXPECT_EQ(Text(control, 20), "Kodak DCS 460 with 28 mm lens");
    EXPECT_EQ(Text(control, 12), "Use and no adjust");
    EXPECT_EQ(t::cutCaptions(&control), std::vector<std::string>{});
    // Pictures are saved on request only; the checks above don't depend on them.
    if (std::getenv("VANTREL_DIALOG_SHOTS")) {
        t::waitShown(&control);
        t::saveWindowPng(&control, "project_photographs_long_camera");
    }
}

TEST_F(ProjectPhotographs, ADoubleClickOpensTheSelectionAndHidesTheDialog) {
    Add("a.jpg", true);
    Add("b.jpg", true, false);
    PhotoControl control(project.get(), main.get(), &owner);
    auto* tiles = control.GetStrip()->GetThumbnails();
    auto* first = static_cast<VWindow*>(tiles->idAt(0));
    auto* second = static_cast<VWindow*>(tiles->idAt(1));
    // Two selected, one without a camera: only the other opens.
    t::click(first, 20, 20);
    // Shift held during the second click extends the selection, so both tiles are selected. There
    // is then no single current photograph, yet button 101 is enabled because one of the two has a
    // camera.
    t::keyDown(second, 0x10, t::kShift);
    t::click(second, 20, 20);
    t::keyUp(second, 0x10);
    t::drain();
    EXPECT_TRUE(static_cast<VControl*>(control.itemWindow(101))->isEnabled());
    control.OpenSelected();
    ASSERT_EQ(owner.opened.size(), 1u);
    // The constructor ticks the auto-close box, so opening also hides the dialog.
    EXPECT_TRUE(control.isHidden());
    control.Show();
    // Emptied so that the count after the double click covers that action alone.
    owner.opened.clear();
    t::doubleClick(first, 20, 20);
    t::drain();
    EXPECT_EQ(owner.opened.size(), 1u);
    EXPECT_TRUE(control.isHidden());
    // The close box only hides it; its owner shows it again.
    control.Show();
    control.requestClose();
    t::drain();
    EXPECT_TRUE(control.isHidden());
    control.Show();
    EXPECT_FALSE(control.isHidden());
}

// The owner argument is left at its null default. The click still makes the photograph current,
// which shows that the button is grey for want of an owner and not for want of a selection.
TEST_F(ProjectPhotographs, WithoutPhotoWindowsOpenPhotosIsGreyAndADoubleClickKeepsTheDialog) {
    Add("a.jpg", true);
    PhotoControl control(project.get(), main.get());
    auto* first = static_cast<VWindow*>(control.GetStrip()->GetThumbnails()->idAt(0));
    t::click(first, 20, 20);
    t::drain();
    EXPECT_NE(control.CurrentPhotograph(), nullptr);
    EXPECT_FALSE(static_cast<VControl*>(control.itemWindow(101))->isEnabled());
    t::doubleClick(first, 20, 20);
    t::drain();
    EXPECT_FALSE(control.isHidden());
    // A direct call bypasses the grey button, and must return before it hides the dialog.
    control.OpenSelected();
    EXPECT_FALSE(control.isHidden());
}

}  // namespace
