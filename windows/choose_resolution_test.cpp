/*
 * Drives the resolution dialog through scripted handlers, one queued per opening, and checks the
 * sizes it answers, what a cancelled run leaves untouched, and when it is no longer shown. Radio
 * ids 101 to 105 are the five sizes in order, 106 is the box for all imports, 108 is OK and 109
 * Cancel.
 */
#include "windows/choose_resolution.h"

#include <gtest/gtest.h>

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"

namespace t = vantrel::testing;

namespace {

constexpr const char* kTemplate = "CHOOSERESOLUTION";

// Parent window for the dialog, declared first in each test so that it outlives the dialog.
struct Main {
    VWindow window{VFrame(0, 0, 640, 480), nullptr};
    Main() {
        window.show();
        t::drain();
    }
};

}  // namespace

TEST(ChooseResolution, OpensAtBaseAndAnswersTheChosenSize) {
    Main main;
    ChooseResolution dialog(&main.window);
    t::ScriptedUser user;
    user.onDialog(kTemplate, [](t::DialogDriver& d) {
        // 103 is the third size, 768 x 512, which is chosen before any run.
        EXPECT_TRUE(d.isChecked(103));
        EXPECT_FALSE(d.isChecked(106));
        d.screenshot("chooseresolution");
        d.chooseRadio(102);
        d.press(108);
    });
    int w = 0, h = 0;
    dialog.GetResolution(w, h);
    EXPECT_FALSE(dialog.IsCancelled());
    EXPECT_EQ(w, 384);
    EXPECT_EQ(h, 256);

    // Cancel, by button and by the close box, leaves the outputs alone.
    user.onDialog(kTemplate, [](t::DialogDriver& d) {
        EXPECT_TRUE(d.isChecked(102));  // the previous choice
        d.chooseRadio(105);
        d.press(109);
    });
    user.onDialog(kTemplate, [](t::DialogDriver& d) { d.closeBox(); });
    for (int i = 0; i < 2; ++i) {
        // No size has this value, so a write by a cancelled run would show.
        w = h = -1;
        dialog.GetResolution(w, h);
        EXPECT_TRUE(dialog.IsCancelled());
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    }
    // No handler left over proves that the dialog opened for each of the three calls.
    EXPECT_EQ(user.pendingHandlers(), 0);
}

TEST(ChooseResolution, TheBoxForAllImportsAnswersWithoutShowingTheDialog) {
    Main main;
    ChooseResolution dialog(&main.window);
    t::ScriptedUser user;
    const int ids[] = {101, 102, 103, 104, 105};
    // Every radio button gives its size.
    for (int k = 0; k < 5; ++k) {
        user.onDialog(kTemplate, [&, k](t::DialogDriver& d) {
            d.chooseRadio(ids[k]);
            d.press(108);
        });
        int w = 0, h = 0;
        dialog.GetResolution(w, h);
        EXPECT_EQ(w, ChooseResolution::kWidths[k]);
        EXPECT_EQ(h, ChooseResolution::kHeights[k]);
    }
    EXPECT_EQ(ChooseResolution::kWidths[3], 1536);
    EXPECT_EQ(ChooseResolution::kHeights[4], 2048);

    user.onDialog(kTemplate, [](t::DialogDriver& d) {
        d.chooseRadio(101);
        d.check(106, true);
        d.press(108);
    });
    int w = 0, h = 0;
    dialog.GetResolution(w, h);
    EXPECT_EQ(w, 192);
    // No handler is queued from here on: the number of dialogs seen must stay the same while the
    // answers stay 192 x 128.
    std::size_t seen = user.dialogsSeen().size();
    for (int i = 0; i < 3; ++i) {
        w = h = 0;
        dialog.GetResolution(w, h);
        EXPECT_EQ(w, 192);
        EXPECT_EQ(h, 128);
        EXPECT_FALSE(dialog.IsCancelled());
    }
    EXPECT_EQ(user.dialogsSeen().size(), seen);  // not shown again
}
