/*
 * Drives the export dialog through a scripted user and checks its control states and the values it
 * hands on. A script is registered with onDialog before Run, does its work while the dialog is
 * open and ends it by a button or the close box. RunWith wraps that round for the tests that need
 * the results after OK. Each test has a fresh dialog, but several runs within one test share it,
 * so states carry over from run to run.
 */
#include "exchange/export_3d.h"

#include <gtest/gtest.h>

#include <tuple>

#include "platform/testing/scripted_user.h"

namespace t = vantrel::testing;

namespace {

// The options the dialog hands on after OK.
struct Handed {
    int points, lines, faces, pointIds, surfaceDraw, cylinders;
    int centre, tess, full, decimals, edges, mesh, order, plane, type, code, perspective;
    double quality;
};

class Export3DTest : public ::testing::Test {
  protected:
    // Runs the dialog, the person doing `what` and then pressing OK.
    Handed RunWith(const std::function<void(t::DialogDriver&)>& what) {
        // The script captures by reference, which works because Run finishes before this function
        // returns. The test's own action comes first, then OK, id 10.
        user.onDialog("THREEDEXPORT", [&](t::DialogDriver& d) {
            what(d);
            d.press(10);
        });
        dialog.Run();
        Handed h{};
        dialog.GetEntityOptions(h.points, h.lines, h.faces, h.pointIds, h.surfaceDraw, h.cylinders);
        dialog.GetFormatOptions(h.centre, h.tess, h.full, h.decimals, h.edges, h.mesh, h.order,
                                h.plane, h.quality, h.type, h.code, h.perspective);
        return h;
    }
    // Declared before the dialog, so the scripted user is there while the window is built and is
    // destroyed after it.
    t::ScriptedUser user;
    Export3D dialog{nullptr};
};

TEST_F(Export3DTest, StartsWithTheFirstTypeAndItsStates) {
    user.onDialog("THREEDEXPORT", [](t::DialogDriver& d) {
        EXPECT_FALSE(d.isChecked(101));
        EXPECT_TRUE(d.isChecked(102));
        EXPECT_TRUE(d.isChecked(103));
        EXPECT_TRUE(d.isChecked(107));
        EXPECT_TRUE(d.isChecked(109));
        EXPECT_TRUE(d.isChecked(115));
        EXPECT_TRUE(d.isChecked(122));
        EXPECT_TRUE(d.isChecked(124));
        EXPECT_FALSE(d.isChecked(160));
        EXPECT_FALSE(d.isEnabled(160));
        EXPECT_FALSE(d.isEnabled(113));
        EXPECT_FALSE(d.isEnabled(163));
        EXPECT_FALSE(d.isEnabled(116));
        EXPECT_FALSE(d.isEnabled(142));
        EXPECT_EQ(d.text(131), "6");
        EXPECT_EQ(d.text(113), "1.0");
        EXPECT_EQ(d.text(166), "cm");
        EXPECT_EQ(d.text(132), "1=33%");
        EXPECT_EQ(d.text(133), "2=66%");
        d.press(11);
    });
    // The script above runs inside Run, so the counts and the unit set here are in place when it
    // reads them.
    dialog.SetPointCounts(1, 2, "cm");
    dialog.Run();
    EXPECT_TRUE(dialog.WasCancelled());
}

TEST_F(Export3DTest, EachTypeEnablesItsRowOfControls) {
    // Per type: 101 111 102 107 109 160 115 116 117 121 123 141 131, the
    // unit label and whether OK can be pressed.
    struct Row {
        // Each digit of the text belongs to the id at the same position in ids: for type 2,
        // "0000110010000" leaves 109, 160 and 117 enabled. Id 103 is absent because faces are
        // enabled for each of the eight types.
        int type;
        const char* on;
        const char* unit;
        bool ok;
    } rows[] = {
        {0, "1111101011101", "cm", true}, {1, "1111101000011", "cm", true},
        {2, "0000110010000", "in", true}, {3, "1011111010000", "m", true},
        {4, "0011111100000", "m", true},  {5, "0011111100000", "m", true},
        {6, "1011111010000", "cm", true}, {7, "1011000000001", "cm", true},
    };
    const int ids[] = {101, 111, 102, 107, 109, 160, 115, 116, 117, 121, 123, 141, 131};
    dialog.SetPointCounts(0, 0, "cm");
    // The runs share one dialog, so the order counts. Type 7 disables cylinders and thereby
    // unchecks them; if it came earlier, centre lines and tesselated would be disabled for the
    // types after it.
    for (const Row& row : rows) {
        user.onDialog("THREEDEXPORT", [&](t::DialogDriver& d) {
            d.selectComboEntry(118, row.type);
            for (int i = 0; i < 13; ++i)
                EXPECT_EQ(d.isEnabled(ids[i]), row.on[i] == '1')
                    << "type " << row.type << " item " << ids[i];
            EXPECT_EQ(d.text(166), row.unit) << row.type;
            EXPECT_EQ(d.isEnabled(10), row.ok) << row.type;
            // Textures are checked for 2 to 6, so the quality is offered.
            EXPECT_EQ(d.isChecked(160), row.type >= 2 && row.type <= 6) << row.type;
            EXPECT_EQ(d.isEnabled(113), row.type >= 2 && row.type <= 6) << row.type;
            d.press(11);
        });
        dialog.Run();
    }
}

TEST_F(Export3DTest, QualityAndDecimalsAreReadAndHeldInRange) {
    // The cases cover numbers above and below the quality range, empty fields with their defaults
    // of 1.0 and 6, a fraction that is truncated and text that is no number.
    struct Case {
        const char* quality;
        double handed;
        const char* decimals;
        int places;
    } cases[] = {
        {"5", 2.0, "", 6},
        {"", 1.0, "2.9", 2},
        {"-1", 0.0, "abc", 0},
        {"0.5", 0.5, "12", 12},
    };
    for (const Case& c : cases) {
        const Handed h = RunWith([&](t::DialogDriver& d) {
            // Choosing Wavefront checks textures, without which the quality would be handed on as
            // 0.0 whatever the text.
            d.selectComboEntry(118, Export3D::kWavefront);
            d.setText(113, c.quality);
            d.setText(131, c.decimals);
        });
        EXPECT_DOUBLE_EQ(h.quality, c.handed) << c.quality;
        EXPECT_EQ(h.decimals, c.places) << c.decimals;
        EXPECT_FALSE(dialog.WasCancelled());
    }
    // Unchecked textures hand on no quality at all.
    const Handed off = RunWith([](t::DialogDriver& d) { d.check(160, false); });
    // The type is still Wavefront and the field still holds "0.5" from the last case, so the zero
    // comes from the unchecked box alone.
    EXPECT_EQ(off.quality, 0.0);
}

TEST_F(Export3DTest, TypeChangesUncheckWhatTheyDisable) {
    const Handed h = RunWith([](t::DialogDriver& d) {
        d.check(101, true);
        d.check(111, true);
        // 3D Studio has 0 in the rows of points, ids, lines and surface draw but 1 in that of
        // faces. Going back to 3D DXF enables the four again without restoring their marks.
        d.selectComboEntry(118, Export3D::kStudio);
        d.selectComboEntry(118, Export3D::kDxf3D);
        // Points, ids, lines and surface draw lost their marks; faces kept
        // its state.
        EXPECT_FALSE(d.isChecked(101));
        EXPECT_FALSE(d.isChecked(111));
        EXPECT_FALSE(d.isChecked(102));
        EXPECT_FALSE(d.isChecked(107));
        EXPECT_TRUE(d.isChecked(103));
        d.selectComboEntry(118, Export3D::kWavefront);
    });
    EXPECT_EQ(h.type, Export3D::kWavefront);
    EXPECT_EQ(h.points, 0);
    EXPECT_EQ(h.faces, 1);
    EXPECT_EQ(h.code, 0) << "first of the general list";
    // The plane starts as 2 in the dialog, but it is handed on for 2D DXF only.
    EXPECT_EQ(h.plane, -1);
}

TEST_F(Export3DTest, TextureFormatListsAndCodes) {
    // Each case is a type, a position in its format list and the expected code. Position 2 appears
    // under both lists, as 13 for Wavefront and 525 for VRML 2.0.
    const std::tuple<int, int, int> cases[] = {
        {Export3D::kWavefront, 2, 13}, {Export3D::kWavefront, 3, 269}, {Export3D::kWavefront, 7, 3},
        {Export3D::kVrml1, 0, 13},     {Export3D::kVrml2, 1, 269},     {Export3D::kVrml2, 2, 525},
    };
    for (const auto& [type, entry, code] : cases) {
        // Copied to plain variables so that the lambda can capture them; structured bindings are
        // not ordinary variables.
        const int chosenType = type, chosenEntry = entry;
        const Handed h = RunWith([&](t::DialogDriver& d) {
            d.selectComboEntry(118, chosenType);
            // The format must be picked after the type, since a change of type refills the list
            // and goes back to its first entry.
            d.selectComboEntry(163, chosenEntry);
        });
        EXPECT_EQ(h.code, code) << type << " " << entry;
    }
    // Unchecking faces turns textures off.
    const Handed h = RunWith([](t::DialogDriver& d) {
        d.selectComboEntry(118, Export3D::kWavefront);
        d.check(103, false);
        EXPECT_FALSE(d.isEnabled(160));
        EXPECT_FALSE(d.isEnabled(113));
    });
    EXPECT_EQ(h.quality, 0.0);
}

TEST_F(Export3DTest, TheCloseBoxCancelsAndTheCountsShowNoPoints) {
    dialog.SetPointCounts(0, 0, "m");
    user.onDialog("THREEDEXPORT", [](t::DialogDriver& d) {
        // Both counts are 0, so the total is 0 as well and the percentage has to come out without
        // a division.
        EXPECT_EQ(d.text(132), "0=0%");
        EXPECT_EQ(d.text(133), "0=0%");
        d.screenshot("export_options");
        d.closeBox();
    });
    dialog.Run();
    EXPECT_TRUE(dialog.WasCancelled());
}

}  // namespace
