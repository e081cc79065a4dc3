/*
 * Drives the visibility dialog as a user would and checks both the boxes and the bits that reach
 * the manager. Each test gets a fresh manager, parent window and dialog from the fixture. The
 * tests cover the boxes forced by each mode, the dependence of ids and tags on Points, and closing
 * and showing again.
 */
#include "marking/visibility_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "marking/display_list.h"
#include "marking/photo_view_manager.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_view.h"

namespace t = vantrel::testing;

namespace {

constexpr int kPoints = 101, kIds = 102, kTags = 103, kLines = 104, kSurfaces = 105,
              kSurfaceDraw = 106, kCylinders = 107, kFiducials = 108;
constexpr int kAll[] = {kPoints,   kIds,         kTags,      kLines,
                        kSurfaces, kSurfaceDraw, kCylinders, kFiducials};

class VisibilityDlgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent = std::make_unique<VView>(VFrame(10, 10, 300, 200), nullptr);
        parent->show();
        dialog = std::make_unique<VisibilityDlg>(&manager, parent.get());
        t::drain();
    }
    // Checked alone is not enough: a forced box must also refuse the user's click.
    bool Forced(int id) {
        t::DialogDriver d(dialog.get());
        return d.isChecked(id) && !d.isEnabled(id);
    }

    // Members are destroyed in reverse order, so the dialog goes before the parent and the manager
    // it points to.
    PhotoViewManager manager;
    std::unique_ptr<VView> parent;
    std::unique_ptr<VisibilityDlg> dialog;
};

TEST_F(VisibilityDlgTest, EachMarkingModeForcesOnAndGreysTheBoxesOfWhatItMarks) {
    struct Case {
        int mode;
        std::vector<int> forced;
    };
    // Modes 0 and 10 force nothing; the others list exactly the boxes that must be checked and
    // greyed.
    const Case cases[] = {
        {0, {}},
        {3, {kPoints}},
        {4, {kPoints, kLines}},
        {5, {kCylinders}},
        {9, {kPoints, kSurfaces}},
        {11, {kFiducials}},
        {13, {kPoints}},
        {14, {kSurfaceDraw}},
        {10, {}},
    };
    t::DialogDriver d(dialog.get());
    for (const Case& c : cases) {
        // The user hides everything that can be hidden first.
        dialog->SetMode(0);
        // Starting from unchecked boxes proves that the mode itself checks them, not the defaults.
        // Ids and tags are already greyed by then, because Points comes first in kAll.
        for (int id : kAll)
            if (d.isEnabled(id) && d.isChecked(id)) d.check(id, false);
        dialog->SetMode(c.mode);
        for (int id : {kPoints, kLines, kSurfaces, kSurfaceDraw, kCylinders, kFiducials}) {
            const bool forced = std::find(c.forced.begin(), c.forced.end(), id) != c.forced.end();
            EXPECT_EQ(Forced(id), forced) << "mode " << c.mode << " box " << id;
            // Boxes outside the list must have been released, not left greyed by an earlier case.
            if (!forced) {
                EXPECT_TRUE(d.isEnabled(id)) << "mode " << c.mode << " box " << id;
            }
        }
    }
    // Forced boxes reached the windows' word.
    dialog->SetMode(4);
    EXPECT_EQ(manager.GetItemBits() & (kShowPoints | kShowLines), kShowPoints | kShowLines);
}

TEST_F(VisibilityDlgTest, UncheckingPointsHidesAndGreysTheirIdsAndTags) {
    t::DialogDriver d(dialog.get());
    // The constructor does not apply the boxes, so a mode is needed before the manager's bits can
    // be compared.
    dialog->SetMode(0);
    // The first mode applies the boxes: ids and tags start hidden.
    EXPECT_EQ(manager.GetItemBits(), PhotoViewManager::kStartItemBits);
    d.check(kIds, true);
    d.check(kTags, true);
    EXPECT_EQ(manager.GetItemBits() & (kShowIds | kShowTags), kShowIds | kShowTags);
    // One click must clear three bits: that of Points and those of the two boxes depending on it.
    d.check(kPoints, false);
    EXPECT_FALSE(d.isChecked(kIds));
    EXPECT_FALSE(d.isChecked(kTags));
    EXPECT_FALSE(d.isEnabled(kIds));
    EXPECT_FALSE(d.isEnabled(kTags));
    EXPECT_EQ(manager.GetItemBits() & (kShowPoints | kShowIds | kShowTags), 0);
    d.check(kPoints, true);
    EXPECT_TRUE(d.isEnabled(kIds));
    // Ids were checked before Points was hidden, and that choice is not brought back.
    EXPECT_FALSE(d.isChecked(kIds));
    // Unchecking Surfaces in Mark Lines still works.
    dialog->SetMode(4);
    // Mode 4 forces only Points and Lines, so Surfaces remains the user's choice.
    d.check(kSurfaces, false);
    EXPECT_EQ(manager.GetItemBits() & kShowSurfaces, 0);
    // Back in Select, Points is usable again and stays checked.
    dialog->SetMode(3);
    dialog->SetMode(0);
    EXPECT_TRUE(d.isEnabled(kPoints));
    EXPECT_TRUE(d.isChecked(kPoints));
}

TEST_F(VisibilityDlgTest, TheCloseBoxOnlyHidesTheDialog) {
    t::DialogDriver d(dialog.get());
    d.closeBox();
    t::drain();
    EXPECT_TRUE(dialog->isHidden());
    // Showing the same object again proves that closing did not destroy the window.
    dialog->showModeless();
    t::drain();
    EXPECT_FALSE(dialog->isHidden());
    d.screenshot("visibility_dialog");
}

}  // namespace
