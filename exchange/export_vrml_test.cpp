/*
 * Runs the dialog with a scripted person and checks both what it shows and what GetOptions returns
 * after it has closed. A test first registers its steps with onDialog, then calls Run, which
 * carries them out before it returns. The steps end in OK, Cancel or the close box, since the
 * dialog stays open until one of them stops it.
 */
#include "exchange/export_vrml.h"

#include <gtest/gtest.h>

#include "exchange/export_test_support.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_dialog.h"

namespace t = vantrel::testing;

namespace {

struct Handed {
    int points, lines, faces, order, selected, other;
    double quality;
    std::string photos;
};

class ExportVrmlTest : public ::testing::Test {
  protected:
    Handed Options() {
        Handed h{};
        dialog.GetOptions(h.points, h.lines, h.faces, h.order, h.quality, h.photos, h.selected,
                          h.other);
        return h;
    }
    static int Width(t::DialogDriver& d) {
        int x = 0, y = 0, w = 0, h = 0;
        d.dialog()->getRel(x, y, w, h);
        return w;
    }
    t::ScriptedUser user;
    exptest::Fixture fx;
    // Declared after fx, whose project its constructor reads: the two photographs there give the
    // "1,2" tested below.
    ExportVRML dialog{nullptr, fx.project};
};

TEST_F(ExportVrmlTest, StartsCollapsedWithThePhotographsInOrder) {
    // 3 of 3 + 1 points are processed, hence the 75% below.
    dialog.SetPointCounts(3, 1);
    user.onDialog("EXPORTVRML", [](t::DialogDriver& d) {
        d.screenshot("exportvrml_collapsed");
        EXPECT_FALSE(d.isChecked(101));
        EXPECT_FALSE(d.isChecked(102));
        EXPECT_TRUE(d.isChecked(103));
        // Items 54 and 55 are mode 2 of the two groups, and 19 is the preset for 0.5.
        EXPECT_TRUE(d.isChecked(54));
        EXPECT_TRUE(d.isChecked(55));
        EXPECT_TRUE(d.isChecked(19));
        EXPECT_EQ(d.text(17), "1,2");
        EXPECT_EQ(d.text(25), "0.5");
        EXPECT_EQ(d.text(15), "Options >>");
        EXPECT_EQ(d.text(132), "3=75%");
        const int collapsed = Width(d);
        d.press(15);
        EXPECT_EQ(d.text(15), "Options <<");
        EXPECT_GT(Width(d), collapsed);
        d.screenshot("exportvrml_expanded");
        d.chooseRadio(18);
        EXPECT_EQ(d.text(25), "1.0");
        // Item 52 is mode 1 of the selected faces, (52 - 50) / 2, which h.selected shows below;
        // the other group stays at 2.
        d.chooseRadio(52);
        d.check(101, true);
        d.press(10);
    });
    dialog.Run();
    EXPECT_FALSE(dialog.WasCancelled());
    const Handed h = Options();
    EXPECT_EQ(h.points, 1);
    EXPECT_EQ(h.faces, 1);
    EXPECT_EQ(h.order, 1);
    EXPECT_EQ(h.selected, 1);
    EXPECT_EQ(h.other, 2);
    EXPECT_DOUBLE_EQ(h.quality, 1.0);
    EXPECT_EQ(h.photos, "1,2");
}

TEST_F(ExportVrmlTest, IncorrectValuesKeepTheDialogOpen) {
    // Each case has one wrong value: a list that yields no number, or a quality below 0.1 or above
    // 5.0.
    const std::pair<const char*, const char*> cases[] = {
        {"", "0.5"}, {"x", "0.5"}, {"1", "0.05"}, {"1", "5.5"}};
    for (const auto& [photosText, qualityText] : cases) {
        // Named copies: a lambda cannot capture a structured binding here.
        const char* photos = photosText;
        const char* quality = qualityText;
        user.boxes().clear();
        user.onDialog("EXPORTVRML", [&](t::DialogDriver& d) {
            d.setText(17, photos);
            d.setText(25, quality);
            d.press(10);
            // The refused OK leaves the dialog open, so Cancel is needed to let Run return.
            d.press(11);
        });
        dialog.Run();
        EXPECT_EQ(user.boxes().countString(650), 1) << photos << " " << quality;
        EXPECT_TRUE(dialog.WasCancelled());
    }
}

TEST_F(ExportVrmlTest, TextureControlsFollowFacesAndModes) {
    user.onDialog("EXPORTVRML", [](t::DialogDriver& d) {
        d.press(15);
        EXPECT_TRUE(d.isEnabled(25));
        d.chooseRadio(52);
        // Both groups have to leave mode 2: after item 52 alone, item 55 would still keep the
        // quality enabled.
        d.chooseRadio(53);
        EXPECT_FALSE(d.isEnabled(25));
        EXPECT_FALSE(d.isEnabled(18));
        d.chooseRadio(55);
        EXPECT_TRUE(d.isEnabled(25));
        d.check(103, false);
        EXPECT_FALSE(d.isEnabled(50));
        EXPECT_FALSE(d.isEnabled(25));
        d.closeBox();
    });
    dialog.Run();
    EXPECT_TRUE(dialog.WasCancelled());
}

}  // namespace
