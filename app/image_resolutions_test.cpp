/*
 * Scripts a user at the resolution dialog to show how long a choice lasts. One question object
 * keeps a choice ticked for all and answers again by itself, while a question made afterwards
 * starts with nothing kept and turns Cancel into false.
 */
#include "app/image_resolutions.h"

#include <gtest/gtest.h>

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "resources/resource_ids.h"

namespace t = vantrel::testing;

namespace {
constexpr const char* kTemplate = "CHOOSERESOLUTION";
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
            d.chooseRadio(ids::kResolution1536);
            d.check(ids::kResolutionForAll, true);
            d.press(ids::kResolutionOk);
        });
        int w = 0, h = 0;
        EXPECT_TRUE(question->Ask(w, h));
        EXPECT_EQ(w, 1536);
        EXPECT_EQ(h, 1024);
        // Kept for all: answered with no dialog.
        w = h = 0;
        // Both sizes were set back to 0, so 1536 by 1024 here can come from nothing but the kept
        // choice; the one scripted handler was used up by the first Ask.
        EXPECT_TRUE(question->Ask(w, h));
        EXPECT_EQ(w, 1536);
        EXPECT_EQ(h, 1024);
        EXPECT_EQ(user.pendingHandlers(), 0);
    }
    // A new question (the next import) asks again; Cancel answers false.
    auto question = resolutions.NewQuestion(&main);
    user.onDialog(kTemplate, [](t::DialogDriver& d) { d.press(ids::kResolutionCancel); });
    int w = 0, h = 0;
    EXPECT_FALSE(question->Ask(w, h));
    EXPECT_EQ(user.pendingHandlers(), 0);
}
