// The planner's small dialogs as a person uses them: Add Restriction, Camera
// Tilt and Layout Description.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "planning/add_restriction.h"
#include "planning/camera_tilt.h"
#include "planning/layout_desc_dlg.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {

// The dialogs run to their end inside their constructors. A handler therefore has to be registered
// before the dialog is constructed, and the handler must close it, or the constructor would not
// return.
class PlannerDialogs : public ::testing::Test {
  protected:
    void SetUp() override { main = std::make_unique<VWindow>(VFrame(0, 0, 640, 480), nullptr); }
    // Runs one dialog with the given handler and returns what it stored as the choice.
    int Restriction(const int (&enabled)[6], t::ScriptedUser::Handler h) {
        user.onDialog("AddRestriction", std::move(h));
        // Neither a direction from 0 to 5 nor the -1 of a cancelled dialog, so a result that was
        // never written shows up.
        int choice = 99;
        AddRestriction dialog(main.get(), enabled, &choice);
        // Zero means the dialog really opened and used up its handler.
        EXPECT_EQ(user.pendingHandlers(), 0);
        return choice;
    }
    std::unique_ptr<VWindow> main;
    t::ScriptedUser user;
};

TEST_F(PlannerDialogs, AddRestrictionReturnsTheChosenDirectionAndOffersOnlyFreeOnes) {
    const int some[6] = {1, 0, 1, 1, 0, 1};
    EXPECT_EQ(Restriction(some,
                          [&](t::DialogDriver& d) {
                              for (int k = 0; k < 6; ++k)
                                  EXPECT_EQ(d.isEnabled(ids::kRestrictionFirst + k), some[k] != 0)
                                      << k;
                              // Direction 3 is one of the enabled ones, and its offset from the
                              // first button is the value returned.
                              d.chooseRadio(ids::kRestrictionFirst + 3);
                              d.screenshot("add_restriction");
                              d.press(ids::kRestrictionOk);
                          }),
              3);
    // A choice then Cancel, or the close box, gives -1.
    EXPECT_EQ(Restriction(some,
                          [](t::DialogDriver& d) {
                              d.chooseRadio(ids::kRestrictionFirst);
                              d.press(ids::kRestrictionCancel);
                          }),
              -1);
    EXPECT_EQ(Restriction(some,
                          [](t::DialogDriver& d) {
                              d.chooseRadio(ids::kRestrictionFirst + 2);
                              d.closeBox();
                          }),
              -1);
}

TEST_F(PlannerDialogs, AddRestrictionWithEveryDirectionTakenOffersNoneAndOkGivesMinusOne) {
    const int none[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Restriction(none,
                          [](t::DialogDriver& d) {
                              for (int k = 0; k < 6; ++k)
                                  EXPECT_FALSE(d.isEnabled(ids::kRestrictionFirst + k));
                              // OK with nothing chosen must act like Cancel, not return direction
                              // 0.
                              d.press(ids::kRestrictionOk);
                          }),
              -1);
}

// A picture belongs to tilts less than 10 degrees from its own angle: picture 0 around 0, 1 around
// -90 and 2 around 90. The limits themselves are outside, so -80.1 gives 1 but -80 gives -1, and
// any tilt between the ranges gives -1 too.
TEST(CameraTiltPicture, BoundsShowNoPicture) {
    struct Case {
        double tilt;
        int picture;
    } cases[] = {{0, 0},   {9.9, 0},  {-9.9, 0},  {10, -1},   {-10, -1},
                 {-90, 1}, {-80, -1}, {-100, -1}, {-80.1, 1}, {90, 2},
                 {80, -1}, {100, -1}, {99.9, 2},  {45, -1},   {180, -1}};
    for (const Case& c : cases) EXPECT_EQ(CameraTilt::PictureFor(c.tilt), c.picture) << c.tilt;
}

TEST_F(PlannerDialogs, CameraTiltPresetsTypingAndOk) {
    double tilt = 12.5;
    // Starts at a value that no tilt in the table yields, so the check after the dialog fails if
    // the handler never got that far.
    int pictureSeen = -2;
    user.onDialog("NewCameraTilt", [&](t::DialogDriver& d) {
        auto* dialog = static_cast<CameraTilt*>(d.dialog());
        EXPECT_EQ(d.text(ids::kTiltEdit), "12.50");
        // 12.5 is more than 10 away from 0 and far from 90, so no picture fits.
        EXPECT_EQ(dialog->ShownPicture(), -1);
        d.press(ids::kTiltClockwise);
        // The dialog writes through the caller's pointer as soon as a preset is pressed, before
        // OK. Clockwise is the negative direction.
        EXPECT_EQ(tilt, -90.0);
        EXPECT_EQ(d.text(ids::kTiltEdit), "-90.00");
        EXPECT_EQ(dialog->ShownPicture(), 1);
        d.screenshot("camera_tilt");
        d.press(ids::kTiltCounter);
        EXPECT_EQ(tilt, 90.0);
        EXPECT_EQ(dialog->ShownPicture(), 2);
        d.press(ids::kTiltNone);
        EXPECT_EQ(tilt, 0.0);
        EXPECT_EQ(dialog->ShownPicture(), 0);
        // Typing sets the tilt at once; the picture follows.
        d.setText(ids::kTiltEdit, "-85.5");
        EXPECT_EQ(tilt, -85.5);
        // Read before OK closes the dialog. -85.5 lies between -100 and -80, hence picture 1
        // below.
        pictureSeen = dialog->ShownPicture();
        d.press(ids::kTiltOk);
    });
    CameraTilt dialog(main.get(), &tilt);
    EXPECT_EQ(user.pendingHandlers(), 0);
    EXPECT_EQ(pictureSeen, 1);
    EXPECT_EQ(dialog.WasCancelled(), 0);
    EXPECT_EQ(tilt, -85.5);
}

TEST_F(PlannerDialogs, CameraTiltRefusesANumberFollowedByAWordAndCancelSaysSo) {
    double tilt = 0;
    user.onDialog("NewCameraTilt", [&](t::DialogDriver& d) {
        d.setText(ids::kTiltEdit, "30 degrees");
        EXPECT_EQ(tilt, 30.0);  // typed before OK
        d.press(ids::kTiltOk);  // two fields: refused, still open
        EXPECT_TRUE(d.dialog()->isModal());
        // The refused OK left the dialog open, so it takes Cancel to end it and let the
        // constructor return.
        d.press(ids::kTiltCancel);
    });
    CameraTilt dialog(main.get(), &tilt);
    EXPECT_EQ(user.pendingHandlers(), 0);
    // The refusal is announced exactly once; the typing before it raises no message.
    EXPECT_EQ(user.boxes().countString(ids::kBadNumber), 1);
    EXPECT_EQ(dialog.WasCancelled(), 1);
}

TEST_F(PlannerDialogs, LayoutDescriptionOkKeepsTheTextCancelAndCloseBoxDoNot) {
    user.onDialog("LayoutDescDlg", [](t::DialogDriver& d) {
        d.setText(ids::kLayoutDescriptionEdit, "Twelve stations round the gate");
        d.screenshot("layout_desc_dlg");
        d.press(ids::kLayoutDescriptionOk);
    });
    LayoutDescDlg ok(main.get());
    EXPECT_EQ(ok.WasCancelled(), 0);
    EXPECT_EQ(std::string(ok.GetDescription().c_str()), "Twelve stations round the gate");
    // Cancel and the close box go through the same checks, so the two ways out cannot drift apart.
    // The typed text must not survive either.
    for (bool closeBox : {false, true}) {
        user.onDialog("LayoutDescDlg", [closeBox](t::DialogDriver& d) {
            d.setText(ids::kLayoutDescriptionEdit, "dropped");
            if (closeBox)
                d.closeBox();
            else
                d.press(ids::kLayoutDescriptionCancel);
        });
        LayoutDescDlg cancelled(main.get());
        EXPECT_EQ(cancelled.WasCancelled(), 1);
        EXPECT_EQ(std::string(cancelled.GetDescription().c_str()), "");
    }
    EXPECT_EQ(user.pendingHandlers(), 0);
}

// F1 in each dialog asks for the topic its Help button opens.
TEST_F(PlannerDialogs, F1AsksForTheTopicOfTheHelpButton) {
    VNotifier* n = VNotifier::instance();
    // The notifier is shared by the whole process, so its help file is remembered here and
    // restored at the end.
    const std::string savedFile = n->helpFile();
    const std::string file = ::testing::TempDir() + "planner_dialogs.hlp";
    std::FILE* f = std::fopen(file.c_str(), "w");
    // Stops before anything in the notifier has been changed, so a failure here leaves nothing to
    // restore.
    ASSERT_NE(f, nullptr);
    std::fputs("== Topic\ntext\n", f);
    std::fclose(f);
    n->setHelpFile(file);
    std::vector<int> asked;
    // Records the requested topic in place of opening help. The lambda refers to the local vector,
    // which is why the opener has to be removed before the test returns.
    n->setHelpOpener([&](const std::string&, int context) {
        asked.push_back(context);
        return true;
    });
    struct Case {
        const char* name;
        int cancel;
        int topic;
        // Each entry constructs a temporary dialog. That is enough to run it, since the
        // constructor returns only after the dialog has closed.
        std::function<void()> open;
    };
    const int enabled[6] = {1, 1, 1, 1, 1, 1};
    int choice = 0;
    double tilt = 0;
    const Case cases[] = {
        {"AddRestriction", ids::kRestrictionCancel, ids::kHelpAddRestriction,
         [&] { AddRestriction(main.get(), enabled, &choice); }},
        {"NewCameraTilt", ids::kTiltCancel, ids::kHelpCameraTilt,
         [&] { CameraTilt(main.get(), &tilt); }},
        {"LayoutDescDlg", ids::kLayoutDescriptionCancel, ids::kHelpLayoutDescription,
         [&] { LayoutDescDlg(main.get()); }},
    };
    for (const Case& c : cases) {
        // Emptied for each dialog, so that a topic left from the one before cannot satisfy the
        // comparison.
        asked.clear();
        user.onDialog(c.name, [&c](t::DialogDriver& d) {
            t::typeKey(d.dialog(), kVkF1);
            // F1 leaves the dialog open, so the handler still has to cancel it.
            d.press(c.cancel);
        });
        c.open();
        EXPECT_EQ(user.pendingHandlers(), 0) << c.name;
        // Comparing whole vectors also catches a key press that asks for help twice.
        EXPECT_EQ(asked, std::vector<int>{c.topic}) << c.name;
    }
    n->setHelpOpener(nullptr);
    n->setHelpFile(savedFile);
    std::remove(file.c_str());
}

}  // namespace
