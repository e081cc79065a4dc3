/*
 * Drives the fiducial dialog through real photo windows, with scripted presses and a stub host.
 * The fixture opens one photograph whose camera has fiducials and one whose camera has none, and
 * creates the dialog with the first active. The tests follow the current fiducial in the point
 * manager through marking, skipping, undo and a change of photograph.
 */
#include "marking/fiducial_marking_dlg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "marking/fiducial_point_status_bar.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/marking_host.h"
#include "marking/mdi_photo_view.h"
#include "marking/point_manager.h"
#include "marking/photo_window_test_support.h"
#include "model/camera.h"
#include "model/fiducial.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/v_ord_collect.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "windows/status_contents.h"

namespace t = vantrel::testing;

namespace {

// Answers the dialog's requests with fixed values and counts the calls to SelectItemsMode. It does
// not delete the dialog there, so the fixture's own pointer stays valid after Close.
class Host : public MarkingHost {
  public:
    VWindow* DialogParent() override { return nullptr; }
    int ReferencePoints(ObjectPoint*, ObjectPoint*) override { return 0; }
    void SetPointDisplayFlag(ObjectPoint*, int, int) override {}
    void ZoomPhotosToFlagged(int) override {}
    void CommitChanges() override {}
    int UndoCommand() override { return 1; }
    int GetUiMode() const override { return 11; }
    int SelectItemsMode() override {
        ++selects;
        return 1;
    }
    int MarkControlPointsMode() override { return 1; }
    void EndWeld() override {}
    int selects = 0;
};

// A film photograph with three fiducials and a digital one without.
class FiducialMarkingDlgTest : public marktest::PhotoWindowTest {
  protected:
    FiducialMarkingDlgTest() : PhotoWindowTest("fiducial-marking-dlg-test") {}
    void SetUp() override {
        PhotoWindowTest::SetUp();
        const std::string path = folder.file("grey.bmp");
        ASSERT_TRUE(marktest::SaveGreyPicture(path, kW, kH));
        film.SetHasFiducials(1);
        // The order given here is the order of the rows, and so of the walk.
        for (const char* name : {"NW", "NE", "SE"}) film.AddFiducial(new Fiducial(name, 1, 2));
        // Both photographs show the same picture; what sets them apart is the camera.
        for (int i = 0; i < 2; ++i) {
            photos[i] = new Photograph();
            photos[i]->SetFileName(path.c_str());
            photos[i]->SetNumber(i + 1);
            photos[i]->SetCamera(i == 0 ? &film : &digital, 0);
            project.GetPhotoCollection()->AddPhotograph(photos[i]);
        }
        // Project and manager share one agent, so that a mark made through the manager can be
        // undone by the test.
        project.SetChangeAgent(&agent);
        manager.SetChangeAgent(&agent);
        manager.SetProject(&project);
        frame = std::make_unique<VMdiAppView>(VFrame(20, 20, 700, 400));
        frame->show();
        for (int i = 0; i < 2; ++i)
            windows[i] = new MdiPhotoView(photos[i], &project, &manager, frame.get(), 0, 0);
        // The film photograph's window on top, where the presses go.
        frame->activate(windows[0]);
        t::drain();
        // Fits the view to the picture's size, so that the small coordinates used for the presses
        // fall inside it.
        View(0)->FitZoom(kW + 1, kH + 1);
        // Keeps the latest contents shown, for Status to read.
        View(0)->SetStatusListener([this](void* contents, int show) {
            if (show) shown = static_cast<StatusContents*>(contents);
        });
        // Set before the dialog is created, so that it starts with the film photograph.
        manager.SetActiveView(windows[0]);
        dialog = std::make_unique<FiducialMarkingDlg>(&manager, &host);
        t::drain();
    }
    void TearDown() override {
        // The dialog goes first, as its destructor still calls the manager.
        dialog.reset();
        frame.reset();
        agent.Commit();
        // The cameras are members of the fixture, so the photographs let go of them before it is
        // destroyed.
        for (Photograph* photo : photos) photo->SetCamera(nullptr, 0);
        PhotoWindowTest::TearDown();
    }

    // A press in the active window (past the guard of its activation).
    void Press(int x, int y, bool right = false) {
        View(0)->SetActivationGuard(0);
        t::click(View(0), x, y, right);
        t::drain();
    }
    MarkPhotoView* View(int i) { return static_cast<MarkPhotoView*>(windows[i]->GetPhotoView()); }
    Fiducial* Fid(int i) { return static_cast<Fiducial*>(film.GetFiducials()->idAt(i)); }
    std::string Status() {
        // Empty until something has been shown, so that a missing message fails the comparison
        // instead of crashing.
        return shown && !shown->GetTexts().empty() ? shown->GetTexts()[0].text.gs() : "";
    }

    static constexpr int kW = 220, kH = 120;
    Camera film, digital;
    ChangeAgent agent;
    Project project;
    PointManager manager;
    Host host;
    Photograph* photos[2] = {};
    std::unique_ptr<VMdiAppView> frame;
    MdiPhotoView* windows[2] = {};
    std::unique_ptr<FiducialMarkingDlg> dialog;
    StatusContents* shown = nullptr;
};

TEST_F(FiducialMarkingDlgTest, AutoAdvanceAndTheRightPressSkip) {
    t::DialogDriver user(dialog.get());
    // Nothing is marked yet, so the walk begins at the first row.
    EXPECT_EQ(dialog->SelectedRow(), 0);
    EXPECT_EQ(manager.GetCurrentFiducial(), Fid(0));
    EXPECT_EQ(View(0)->GetMode(), PhotoViewMode::MarkFiducials);
    t::saveWindowPng(dialog.get(), "fiducial_marking_dlg");

    Press(30, 20);
    EXPECT_TRUE(photos[0]->IsFiducialMarked(Fid(0)));
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test; the coordinates that follow are left open.
    EXPECT_EQ(Status().rfind("NW Fiducial at: ", 0), 0u) << Status();
    EXPECT_EQ(manager.GetCurrentFiducial(), Fid(1)) << "on to the next";

    // A right press passes over the one on offer, which stays unmarked.
    Press(60, 20, true);
    // The skip moves the selection from row 1 to row 2, which is unmarked and so is offered.
    EXPECT_EQ(manager.GetCurrentFiducial(), Fid(2));
    EXPECT_FALSE(photos[0]->IsFiducialMarked(Fid(1)));

    Press(90, 20);
    EXPECT_TRUE(photos[0]->IsFiducialMarked(Fid(2)));
    // The walk does not wrap around to the one passed over.
    EXPECT_EQ(manager.GetCurrentFiducial(), nullptr);
    // With no fiducial current, the window leaves the marking mode.
    EXPECT_EQ(View(0)->GetMode(), PhotoViewMode::None);

    // Undo takes the last mark back: it is asked for again.
    agent.Undo();
    t::drain();
    EXPECT_FALSE(photos[0]->IsFiducialMarked(Fid(2)));
    // The finished walk had cleared the selection, so the removal notice steps to the last row,
    // which is the one just unmarked.
    EXPECT_EQ(manager.GetCurrentFiducial(), Fid(2));

    // Choosing one that is marked makes none current.
    user.selectComboEntry(10, 0);
    // Row 0 holds NW, marked by the first press and not affected by the undo.
    EXPECT_EQ(manager.GetCurrentFiducial(), nullptr);
}

TEST_F(FiducialMarkingDlgTest, WithoutAutoAdvanceAMarkMakesNoneCurrent) {
    t::DialogDriver user(dialog.get());
    // Unchecked before the press, because the setting is read when the notice of the new mark
    // arrives.
    user.check(11, false);
    Press(30, 20);
    EXPECT_TRUE(photos[0]->IsFiducialMarked(Fid(0)));
    // NE and SE are still unmarked, yet neither is offered.
    EXPECT_EQ(manager.GetCurrentFiducial(), nullptr);
}

TEST_F(FiducialMarkingDlgTest, ACameraWithoutFiducialsEmptiesTheDialog) {
    t::DialogDriver user(dialog.get());
    // The manager passes the new photograph on to the dialog, whose camera changes with it.
    manager.SetActiveView(windows[1]);
    EXPECT_EQ(dialog->GetPhotograph(), photos[1]);
    EXPECT_EQ(manager.GetCurrentFiducial(), nullptr);
    // 10 is the list and 11 the Auto-advance box; both are disabled when there is nothing to
    // choose.
    EXPECT_FALSE(user.isEnabled(10));
    EXPECT_FALSE(user.isEnabled(11));
    // Close leaves the mode.
    user.press(101);
    // One press asks the host just once to leave the mode.
    EXPECT_EQ(host.selects, 1);
}

}  // namespace
