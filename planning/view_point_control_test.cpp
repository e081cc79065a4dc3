// The view-point panel as a person uses it: arrows report to their
// callbacks, the centre button reports how far it was dragged.
#include "planning/view_point_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "planning/expanded_view_point_control.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"
#include "windows/positional_button.h"
#include "windows/repeating_button.h"

namespace t = vantrel::testing;

namespace {

// Stands in for the view that owns the panel: it counts the calls per button and keeps the drag
// steps in order, so a test can check both their number and their values.
struct Steering : VObject {
    int up = 0, down = 0, left = 0, right = 0, options = 0;
    std::vector<std::pair<int, int>> drags;
    void Up() { ++up; }
    void Down() { ++down; }
    void Left() { ++left; }
    void Right() { ++right; }
    void Options() { ++options; }
    void Drag(int dx, int dy) { drags.emplace_back(dx, dy); }
};

// Gives each test a fresh 300 by 200 window and zeroed counters; the expected panel positions
// below follow from that size.
class ViewPointControls : public ::testing::Test {
  protected:
    void SetUp() override {
        view = std::make_unique<VWindow>(VFrame(0, 0, 300, 200), nullptr);
        view->show();
        // The main view turns mouse moves on at start-up.
        VNotifier::instance()->enableMouseMoves(1);
    }
    std::unique_ptr<VWindow> view;
    Steering steering;
};

// The 50 pixel panel must start at 300 - 50 = 250 and 200 - 50 = 150. Only two arrows get
// callbacks, so the click on the down arrow also covers the case of an unset one.
TEST_F(ViewPointControls, SitsInTheCornerAndArrowsCallOnlyTheirOwnCallback) {
    auto* panel = new ViewPointControl(view.get(), 300, 200);
    int x = 0, y = 0, w = 0, h = 0;
    panel->getRel(x, y, w, h);
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 150);
    EXPECT_EQ(w, 50);
    panel->SetUpCallback(&steering, &Steering::Up);
    panel->SetRightCallback(&steering, &Steering::Right);
    t::click(panel->UpButton(), 8, 8);
    t::click(panel->RightButton(), 8, 8);
    t::click(panel->DownButton(), 8, 8);  // no callback: nothing
    EXPECT_EQ(steering.up, 1);
    EXPECT_EQ(steering.right, 1);
    // The counters only ever grow, so a sum of zero proves that neither was called.
    EXPECT_EQ(steering.down + steering.left, 0);
    t::saveWindowPng(view.get(), "view_point_control");
}

// Drives one whole drag and checks the cursor at both ends, since a missing restore would leave
// the size cursor over the whole program.
TEST_F(ViewPointControls, CentreDragReportsEachMovementOnceAndShowsTheSizeCursor) {
    auto* panel = new ViewPointControl(view.get(), 300, 200);
    panel->SetDragCallback(&steering, &Steering::Drag);
    PositionalButton* centre = panel->CentreButton();
    t::mouseDown(centre, 8, 8);
    // 2 is the panel's kSizeCursor; the -1 after the release means that no override is left.
    EXPECT_EQ(VNotifier::instance()->overrideCursor(), 2);
    t::mouseMove(centre, 8, 8, true);  // not moved: no call
    t::mouseMove(centre, 11, 6, true);
    t::mouseMove(centre, 30, 6, true);  // outside the button, still held
    t::mouseUp(centre, 30, 6);
    EXPECT_EQ(VNotifier::instance()->overrideCursor(), -1);
    // From (8, 8) to (11, 6) is (3, -2), and from there to (30, 6) is (19, 0): each step counts
    // from the previous event, not from the press.
    const std::vector<std::pair<int, int>> expected{{3, -2}, {19, 0}};
    EXPECT_EQ(steering.drags, expected);
}

// This panel is 56 pixels wide, hence x = 300 - 56 = 244. The left arrow is clicked as well, to
// show that the inherited callbacks still work beside the options button.
TEST_F(ViewPointControls, ExpandedPanelIsLargerAndItsOptionsButtonCallsBack) {
    auto* panel = new ExpandedViewPointControl(view.get(), 300, 200, 1);
    int x = 0, y = 0, w = 0, h = 0;
    panel->getRel(x, y, w, h);
    EXPECT_EQ(x, 244);
    EXPECT_EQ(w, 56);
    panel->SetOptionsCallback(&steering, &Steering::Options);
    panel->SetLeftCallback(&steering, &Steering::Left);
    ASSERT_NE(panel->OptionsButton(), nullptr);
    t::click(panel->OptionsButton(), 8, 8);
    t::click(panel->LeftButton(), 8, 8);
    EXPECT_EQ(steering.options, 1);
    EXPECT_EQ(steering.left, 1);
    t::saveWindowPng(view.get(), "expanded_view_point_control");
    // With a last argument of 0 the panel has no options button, and the getter returns null.
    auto* plain = new ExpandedViewPointControl(view.get(), 300, 100, 0);
    EXPECT_EQ(plain->OptionsButton(), nullptr);
}

}  // namespace
