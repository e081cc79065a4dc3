/*
 * Drives the real dialog through a scripted user who addresses the controls by their numeric ids.
 * Each script is registered first and plays while Run is blocking; afterwards the test reads the
 * outcome through WasCancelled and GetOptions. The cases cover the defaults, the layer name checks
 * and the enabling of the face options.
 */
#include "exchange/exportdxf.h"

#include <gtest/gtest.h>

#include "platform/testing/scripted_user.h"

namespace t = vantrel::testing;

namespace {

struct Handed {
    int flags[6];
    std::string layers[6];
    int decimals, edges, mesh, order;
};

class ExportdxfTest : public ::testing::Test {
  protected:
    // Arrays stand in for the separate references; index i of flags and layers is the entity at
    // index i in the dialog.
    Handed Options() {
        Handed h{};
        dialog.GetOptions(h.flags[0], h.flags[1], h.flags[2], h.flags[3], h.flags[4], h.flags[5],
                          h.layers[0], h.layers[1], h.layers[2], h.layers[3], h.layers[4],
                          h.layers[5], h.decimals, h.edges, h.mesh, h.order);
        return h;
    }
    t::ScriptedUser user;
    Exportdxf dialog{nullptr};
};

TEST_F(ExportdxfTest, StartsWithItsStatesAndHandsThemOn) {
    dialog.SetPointCounts(1, 3);
    user.onDialog("EXPORTDXF", [](t::DialogDriver& d) {
        d.screenshot("exportdxf");
        for (int id : {101, 111, 108, 110}) EXPECT_FALSE(d.isChecked(id)) << id;
        for (int id : {102, 103, 121, 122, 124}) EXPECT_TRUE(d.isChecked(id)) << id;
        for (int id : {104, 105, 106, 107, 109, 112}) EXPECT_EQ(d.text(id), "0") << id;
        EXPECT_EQ(d.text(131), "6");
        EXPECT_EQ(d.text(132), "1=25%");
        EXPECT_EQ(d.text(133), "3=75%");
        d.check(101, true);
        d.setText(104, "");
        d.setText(105, "Walls");
        // Shows that the decimal places are truncated: 3.9 must come back as 3, where rounding
        // would give 4.
        d.setText(131, "3.9");
        d.chooseRadio(125);
        d.press(10);
    });
    dialog.Run();
    EXPECT_FALSE(dialog.WasCancelled());
    const Handed h = Options();
    EXPECT_EQ(h.flags[0], 1);
    EXPECT_EQ(h.flags[3], 0);
    // An empty field of a checked entity is layer 0; unchecked ones give none.
    EXPECT_EQ(h.layers[0], "0");
    EXPECT_EQ(h.layers[1], "Walls");
    EXPECT_EQ(h.layers[3], "");
    EXPECT_EQ(h.decimals, 3);
    EXPECT_EQ(h.order, 1);
    EXPECT_EQ(h.edges, 1);
    EXPECT_EQ(h.mesh, 1);
}

// One dialog object serves every case, so each script resets the fields it may find changed.
// Fields 105 and 106 belong to lines and faces, which are checked by default; 109 belongs to
// switch 108, which has to be checked for its name to count at all.
TEST_F(ExportdxfTest, LayerNamesAreCheckedBeforeTheDialogCloses) {
    struct Case {
        int field;
        const char* typed;
        int message;  // 0: accepted
        const char* shown;
    } cases[] = {
        {105, "  Walls  ", 0, "Walls"},
        {105, "Front wall", 498, "Front wall"},
        {106, " Roof#2", 532, "Roof#2"},
        {106, "$Roof_2-a", 0, "$Roof_2-a"},
        // The fifth and sixth switches' names are not checked.
        {109, "any name#", 0, "any name#"},
    };
    for (const Case& c : cases) {
        user.boxes().clear();
        user.onDialog("EXPORTDXF", [&](t::DialogDriver& d) {
            // The dialog keeps its fields from one run to the next.
            for (int id : {105, 106, 109}) d.setText(id, "0");
            d.check(108, true);
            d.setText(c.field, c.typed);
            d.press(10);
            EXPECT_EQ(d.text(c.field), c.shown) << c.typed;
            // A refused OK keeps the dialog open, so the script has to cancel or Run would not
            // return. That also turns WasCancelled back to true.
            if (c.message) d.press(11);
        });
        dialog.Run();
        EXPECT_EQ(user.boxes().shown().size(), c.message ? 1u : 0u) << c.typed;
        if (c.message) {
            EXPECT_EQ(user.boxes().countString(c.message), 1) << c.typed;
        }
        EXPECT_EQ(dialog.WasCancelled(), c.message != 0) << c.typed;
    }
}

TEST_F(ExportdxfTest, FacesSwitchTheFaceOptionsAndCancelIsRemembered) {
    user.onDialog("EXPORTDXF", [](t::DialogDriver& d) {
        d.check(103, false);
        for (int id : {121, 122, 124, 125}) EXPECT_FALSE(d.isEnabled(id)) << id;
        // Disabling must not clear the check, so the choice survives turning faces off and on.
        EXPECT_TRUE(d.isChecked(121));
        d.check(103, true);
        for (int id : {121, 122, 124, 125}) EXPECT_TRUE(d.isEnabled(id)) << id;
        // The close box has to count as Cancel, through the dialog's close override.
        d.closeBox();
    });
    dialog.Run();
    EXPECT_TRUE(dialog.WasCancelled());
}

}  // namespace
