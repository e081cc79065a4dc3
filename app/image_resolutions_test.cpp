#include "app/image_resolutions.h"

#include <gtest/gtest.h>

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"

namespace t = vantrel::testing;

namespace {
constexpr const char* kTemplate = "CHOOSERESOLUTION";
constexpr int kSize1536 = 104, kForAll = 106, kOk = 108, kCancel = 109;
}  // namespace

TEST(ImageResolutions, AQuestionAsksTheDialogAndKeepsAChoiceForAll) {
    VWindow main(VFrame(0, 0, 640, 480), nullptr);
    main.show();
    t::drain();
    ImageResolutions resolutions;
    t::ScriptedUser user;
    {
        auto question = resolutions.NewQuestion(&main);
        user.onDialog(kTemplate, [](t::DialogDriver& d) {
            d.chooseRadio(kSize1536);
            d.check(kForAll, true);
            d.press(kOk);
        });
        int w = 0, h = 0;
        EXPECT_TRUE(question->Ask(w, h));
        EXPECT_EQ(w, 1536);
        EXPECT_EQ(h, 1024);
        // Kept for all: answered with no dialog.
        w = h = 0;
        EXPECT_TRUE(question->Ask(w, h));
        EXPECT_EQ(w, 1536);
        EXPECT_EQ(h, 1024);
        EXPECT_EQ(user.pendingHandlers(), 0);
    }
    // A new question (the next import) asks again; Cancel answers false.
    auto question = resolutions.NewQuestion(&main);
    user.onDialog(kTemplate, [](t::DialogDriver& d) { d.press(kCancel); });
    int w = 0, h = 0;
    EXPECT_FALSE(question->Ask(w, h));
    EXPECT_EQ(user.pendingHandlers(), 0);
}
