/*
 * Exercises ThumbWheel in a modeless dialog, through scripted mouse and keyboard input as well as
 * direct calls. Make attaches a counting client once the wheel is built, so the initial value is
 * not counted. Results are mostly compared as text, which also checks the number of decimals. The
 * tests do not delete their wheels, which are created in the dialog that TearDown destroys.
 */
#include "windows/thumb_wheel.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/testing/scripted_user.h"
#include "windows/repeating_button.h"

namespace t = vantrel::testing;

namespace {

constexpr int kField = 9101;
constexpr int kOther = 9102;

// Counts the two callbacks separately, since a click, a held arrow and typing report differently.
struct Client {
    int steps = 0;
    int dones = 0;
    void Step() { ++steps; }
    void Done() { ++dones; }
};

class SpinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog = std::make_unique<VDialog>("TESTSPINFIELD", nullptr);
        dialog->showModeless();
    }
    void TearDown() override { dialog.reset(); }
    ThumbWheel* Make(int decimals, double resolution, double increment, double initial) {
        auto* w = new ThumbWheel(kField, dialog.get(), decimals, resolution, increment, initial);
        w->SetCallbacks(&client, &Client::Step, &Client::Done);
        return w;
    }
    // A click on an arrow shorter than the first delay.
    void ClickArrow(RepeatingButton* arrow) { t::click(arrow, 3, 3); }

    std::unique_ptr<VDialog> dialog;
    Client client;
};

}  // namespace

TEST_F(SpinTest, ArrowsSitAtTheFieldsRightEdge) {
    int x, y, w, h;
    // An untouched field serves as the measure: a wheel plus its 12 pixel arrows must be as wide
    // as this.
    VEditLine plain(kOther, dialog.get());
    plain.getRel(x, y, w, h);
    ThumbWheel* wheel = Make(2, 1, 1, 0);
    int ex, ey, ew, eh;
    wheel->getRel(ex, ey, ew, eh);
    int ux, uy, uw, uh, dx, dy, dw, dh;
    wheel->UpArrow()->getRel(ux, uy, uw, uh);
    wheel->DownArrow()->getRel(dx, dy, dw, dh);
    EXPECT_EQ(ew + 12, w);
    EXPECT_EQ(ux, ex + ew);
    EXPECT_EQ(uy, ey);
    EXPECT_EQ(uw, 12);
    EXPECT_EQ(uh, 10);
    EXPECT_EQ(dy, ey + eh - 10);
    t::saveWindowPng(dialog.get(), "spinfield");
}

TEST_F(SpinTest, InitialValueIsShownUnsnappedAndUnlimited) {
    ThumbWheel* wheel = Make(2, 1, 1, 2.75);
    // Snapping to the resolution of 1 would have shown 2.00.
    EXPECT_EQ(wheel->getText(), "2.75");
    EXPECT_DOUBLE_EQ(wheel->GetValue(), 2.75);
}

TEST(SpinSnap, SnapsTowardZeroOnTheGrid) {
    struct Case {
        double v, res, expected;
    } cases[] = {
        {3.3, 0.5, 3.0}, {3.6, 0.5, 3.5}, {-2.7, 1, -2},
        {0.7, 0.1, 0.7}, {0.3, 0.1, 0.3}, {10.5, 0.5, 10.5},
    };
    // Compared with a tolerance, because multiples of 0.1 are not exact in binary.
    for (const Case& c : cases)
        EXPECT_NEAR(ThumbWheel::Snap(c.v, c.res), c.expected, 1e-12) << c.v << " / " << c.res;
}

TEST_F(SpinTest, ArrowClickStepsOnceAndSnaps) {
    ThumbWheel* wheel = Make(2, 0.5, 0.3, 3.0);
    // Suppressed by default, the done callback would not be counted on release.
    wheel->SuppressReleaseCallback(0);
    ClickArrow(wheel->UpArrow());
    EXPECT_EQ(wheel->getText(), "3.00") << "3.3 snaps back to 3.0";
    // A larger increment now gets past the grid: 3.0 + 0.6 = 3.6 snaps to 3.5, and 3.5 - 0.6 = 2.9
    // snaps down to 2.5.
    wheel->SetIncrement(0.6);
    ClickArrow(wheel->UpArrow());
    EXPECT_EQ(wheel->getText(), "3.50");
    ClickArrow(wheel->DownArrow());
    EXPECT_EQ(wheel->getText(), "2.50");
    // Clicks call the done callback once each and the step callback never.
    EXPECT_EQ(client.steps, 0);
    EXPECT_EQ(client.dones, 3);

    // With the release callback suppressed (the default) a click calls
    // neither.
    client = Client();
    wheel->SuppressReleaseCallback(1);
    ClickArrow(wheel->UpArrow());
    EXPECT_EQ(client.steps, 0);
    EXPECT_EQ(client.dones, 0);
}

TEST_F(SpinTest, HeldArrowAcceleratesFromTheEighthStepAndIsLimited) {
    ThumbWheel* wheel = Make(0, 1, 1, 0);
    wheel->SuppressReleaseCallback(0);
    t::mouseDown(wheel->UpArrow(), 3, 3);
    // Ticks are made by hand, so the test does not depend on the repeat timer. Each one makes a
    // step, and the release after them adds none.
    for (int i = 0; i < 9; ++i) wheel->UpArrow()->Tick();
    t::mouseUp(wheel->UpArrow(), 3, 3);
    // Seven steps of 1, then two of 5.
    EXPECT_EQ(wheel->getText(), "17");
    EXPECT_EQ(client.steps, 9);
    EXPECT_EQ(client.dones, 1);
    EXPECT_EQ(wheel->StepCount(), 0);

    ThumbWheel* limited = new ThumbWheel(kOther, dialog.get(), 1, 0.5, 1, 9.5);
    limited->SetMaximum(10);
    // 9.5 + 1 = 10.5 lies on the 0.5 grid, so it is the maximum that brings it to 10.
    limited->UpStep();
    EXPECT_EQ(limited->getText(), "10.0");
}

// Typed text is limited when it is committed, not at every keystroke.
TEST_F(SpinTest, TypedValueIsClampedOnCommitOnly) {
    ThumbWheel* wheel = Make(2, 1, 1, 12);
    wheel->SetMinimum(10);
    wheel->SetMaximum(100);
    t::DialogDriver d(dialog.get());
    d.setText(kField, "");
    t::typeKey(wheel, '1');
    // 1 is below the minimum of 10 but must survive, or 15 could not be typed.
    EXPECT_EQ(wheel->getText(), "1");
    t::typeKey(wheel, '5');
    EXPECT_EQ(wheel->getText(), "15");
    t::typeKey(wheel, kVkReturn);
    // Still "15" and not "15.00": Commit rewrites the text only when the value was outside the
    // limits.
    EXPECT_EQ(wheel->getText(), "15");
    EXPECT_DOUBLE_EQ(wheel->GetValue(), 15);

    d.setText(kField, "150");
    EXPECT_EQ(wheel->getText(), "150");
    t::typeKey(wheel, kVkReturn);
    // The limit replaces the typed number and is printed with the wheel's two decimals.
    EXPECT_EQ(wheel->getText(), "100.00");

    d.setText(kField, "5");
    wheel->Commit();  // as the dialog's OK does
    EXPECT_EQ(wheel->getText(), "10.00");
    EXPECT_GT(client.dones, 0);
}

TEST_F(SpinTest, ZeroResolutionIsRefused) {
    ThumbWheel* wheel = Make(1, 0, 1, 2.5);
    // The 0 given to the constructor is refused too, which leaves the default of 1.
    EXPECT_DOUBLE_EQ(wheel->GetResolution(), 1.0);
    wheel->SetResolution(0.5).SetResolution(0);
    EXPECT_DOUBLE_EQ(wheel->GetResolution(), 0.5);
    wheel->UpStep();
    // 2.5 + 1 = 3.5 stays on the 0.5 grid; a resolution of 1 would have given 3.0.
    EXPECT_EQ(wheel->getText(), "3.5");
}

TEST_F(SpinTest, DisableGreysFieldAndArrows) {
    ThumbWheel* wheel = Make(1, 1, 1, 2);
    wheel->Disable();
    EXPECT_FALSE(wheel->isEnabled());
    EXPECT_EQ(wheel->UpArrow()->IsEnabled(), 0);
    // A click on a disabled arrow must not step, so the text below is unchanged.
    ClickArrow(wheel->UpArrow());
    EXPECT_EQ(wheel->getText(), "2.0");
    wheel->Enable();
    EXPECT_EQ(wheel->DownArrow()->IsEnabled(), 1);
}
