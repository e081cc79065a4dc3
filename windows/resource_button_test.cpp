/*
 * Checks how the buttons act on press, release, repeat and capture, and how a bitmap view draws.
 * Each test builds its buttons as locals inside the fixture's parent window, sends them scripted
 * or direct mouse events and reads the outcome from a Recorder that the callbacks write to. Timer
 * expiries are made by hand, so no test sleeps. Coordinates given to a button are relative to its
 * own top left corner.
 */
#include "windows/resource_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"
#include "platform/testing/scripted_user.h"
#include "windows/bit_map_view.h"
#include "windows/positional_button.h"
#include "windows/repeating_button.h"

namespace t = vantrel::testing;

namespace {

const char* const kThumbUp[3] = {"UB_ThumbUpOut", "UB_ThumbUpIn", "UB_ThumbUpDis"};
// The third name is the disabled bitmap, and here there is none, so a button built from this set
// cannot be disabled.
const char* const kRotate[3] = {"UB_RotCtlUp", "UB_RotCtlDn", nullptr};

struct Recorder {
    int actions = 0;
    int releases = 0;
    int presses = 0;
    std::vector<int> status;
    std::vector<int> actionTimes;
    // Advanced only by runTimerUntil, so in tests that do not call it the actions are stamped 0.
    int now = 0;
    void Action(ResourceButton*) {
        ++actions;
        actionTimes.push_back(now);
    }
    void Plain() {
        ++actions;
        actionTimes.push_back(now);
    }
    void Release() { ++releases; }
    void Press() { ++presses; }
    void Status(ResourceButton*, int entered) { status.push_back(entered); }
};

class ButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent = std::make_unique<VWindow>(VFrame(50, 50, 200, 100), nullptr);
        parent->show();
    }
    void TearDown() override { parent.reset(); }
    std::unique_ptr<VWindow> parent;
    // The callbacks hold pointers to this member; the buttons are locals of the test body, so they
    // are gone before it and before TearDown destroys their parent.
    Recorder rec;
};

// Expiries of the button's own timer as a fake clock would give them, up to
// the time the mouse is released.
void runTimerUntil(RepeatingButton& b, Recorder& rec, int releaseAt) {
    while (b.Timer().isRunning()) {
        // The interval is read again on each round because the first tick changes it from 480 to
        // 80 ms. With releaseAt 1000 the ticks fall at 480, 560 and so on up to 960, and the next,
        // 1040, ends the loop; with 300 the first expiry is already too late and nothing ticks.
        int next = rec.now + b.Timer().interval();
        if (next > releaseAt) break;
        rec.now = next;
        b.Timer().tick();
    }
    rec.now = releaseAt;
}

}  // namespace

TEST_F(ButtonTest, MomentaryActsOnReleaseInsideOnly) {
    ResourceButton b(kThumbUp, VFrame(10, 10, 12, 10), parent.get());
    b.SetCallback(&rec, &Recorder::Action);
    b.SetStatusCallback(&rec, &Recorder::Status);
    EXPECT_EQ(b.CurrentBitmap()->width(), 12) << "bitmap resource not found";

    t::mouseDown(&b, 3, 3);
    EXPECT_EQ(b.IsPressed(), 1);
    EXPECT_EQ(rec.actions, 0);
    t::mouseUp(&b, 3, 3);
    EXPECT_EQ(rec.actions, 1);
    EXPECT_EQ(b.IsPressed(), 0);

    // Pressed, dragged off and released outside: no action, status 0.
    t::mouseDown(&b, 3, 3);
    b.mouseExit(1);
    t::mouseUp(&b, 30, 30);
    EXPECT_EQ(rec.actions, 1);
    // Ends the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(rec.status.empty());
    EXPECT_EQ(rec.status.back(), 0);
}

TEST_F(ButtonTest, HitTestIncludesRightAndBottomEdge) {
    ResourceButton b(kThumbUp, VFrame(10, 10, 12, 10), parent.get());
    // The columns of this button run from 0 to 11 and its rows from 0 to 9, yet a press at (12,
    // 10) is taken; 13 and -1 are refused.
    EXPECT_EQ(b.mouseDown(12, 10), 1);
    b.ShowReleased();
    EXPECT_EQ(b.mouseDown(13, 0), 0);
    EXPECT_EQ(b.mouseDown(-1, 0), 0);
}

TEST_F(ButtonTest, ToggleActsOnEveryPressAlternately) {
    ResourceButton b(kThumbUp, VFrame(10, 10, 12, 10), parent.get());
    b.SetMomentary(0);
    b.SetCallback(&rec, &Recorder::Action);
    std::vector<int> pressed;
    for (int i = 0; i < 3; ++i) {
        t::click(&b, 2, 2);
        // Read after the release, so a 1 means the button stays down between clicks.
        pressed.push_back(b.IsPressed());
    }
    EXPECT_EQ(rec.actions, 3);
    EXPECT_EQ(pressed, (std::vector<int>{1, 0, 1}));
}

TEST_F(ButtonTest, DisablingNeedsADisabledBitmap) {
    ResourceButton withDis(kThumbUp, VFrame(10, 10, 12, 10), parent.get());
    withDis.SetCallback(&rec, &Recorder::Action);
    withDis.SetEnabled(0);
    EXPECT_EQ(withDis.IsEnabled(), 0);
    t::click(&withDis, 2, 2);
    EXPECT_EQ(rec.actions, 0);
    withDis.SetEnabled(1);
    EXPECT_EQ(withDis.IsEnabled(), 1);

    ResourceButton noDis(kRotate, VFrame(30, 10, 24, 22), parent.get());
    noDis.SetCallback(&rec, &Recorder::Action);
    noDis.SetEnabled(0);
    EXPECT_EQ(noDis.IsEnabled(), 1);
    t::click(&noDis, 2, 2);
    // The recorder is shared by both buttons, so this one action is the click on noDis; the click
    // on withDis added none.
    EXPECT_EQ(rec.actions, 1);
}

// Buttons without callbacks still press, repeat and release as usual.
TEST_F(ButtonTest, UnsetCallbacksAreSkipped) {
    ResourceButton b(kThumbUp, VFrame(10, 10, 12, 10), parent.get());
    // A null object counts as no callback even with an operation given. The type is spelled out
    // because nullptr gives none to deduce.
    b.SetCallback<Recorder>(nullptr, &Recorder::Action);
    t::mouseDown(&b, 2, 2);
    EXPECT_EQ(b.IsPressed(), 1);
    t::mouseUp(&b, 2, 2);
    EXPECT_EQ(b.IsPressed(), 0);
    b.mouseEnter(0);
    b.mouseExit(0);
    EXPECT_EQ(b.IsPressed(), 0);

    RepeatingButton r(kThumbUp, VFrame(40, 10, 12, 10), parent.get());
    t::mouseDown(&r, 2, 2);
    // With nothing to call, the tick must still move the timer from the first delay to the repeat
    // delay.
    r.Timer().tick();
    EXPECT_EQ(r.IsPressed(), 1);
    EXPECT_EQ(r.Timer().interval(), RepeatingButton::kRepeatDelay);
    t::mouseUp(&r, 2, 2);
    EXPECT_EQ(r.IsPressed(), 0);
    EXPECT_FALSE(r.Timer().isRunning());
}

// Held for one second: the action at 480 ms and then every 80 ms (7 times
// up to 1000 ms), then the release callback once.
TEST_F(ButtonTest, RepeatingButtonTimelineOnAFakeClock) {
    RepeatingButton b(kThumbUp, VFrame(10, 10, 12, 10), parent.get());
    b.SetCallback(&rec, &Recorder::Action);
    b.SetReleaseCallback(&rec, &Recorder::Release);
    t::mouseDown(&b, 3, 3);
    EXPECT_EQ(b.IsPressed(), 1);
    EXPECT_TRUE(b.Timer().isRunning());
    EXPECT_EQ(b.Timer().interval(), RepeatingButton::kFirstDelay);
    runTimerUntil(b, rec, 1000);
    EXPECT_EQ(b.Timer().interval(), RepeatingButton::kRepeatDelay);
    t::mouseUp(&b, 3, 3);
    EXPECT_EQ(rec.actionTimes, (std::vector<int>{480, 560, 640, 720, 800, 880, 960}));
    EXPECT_EQ(rec.releases, 1);
    EXPECT_FALSE(b.Timer().isRunning());
    EXPECT_EQ(b.IsPressed(), 0);

    // A click of 300 ms calls only the release callback.
    rec = Recorder();
    // The fresh Recorder was assigned into the same object, so the callbacks set above still reach
    // it, and its clock starts again at 0.
    t::mouseDown(&b, 3, 3);
    runTimerUntil(b, rec, 300);
    t::mouseUp(&b, 3, 3);
    EXPECT_EQ(rec.actions, 0);
    EXPECT_EQ(rec.releases, 1);
}

TEST_F(ButtonTest, RepeatingButtonStopsWhenTheButtonIsFoundUpOrLeft) {
    RepeatingButton b(kThumbUp, VFrame(10, 10, 12, 10), parent.get());
    b.SetCallback(&rec, &Recorder::Action);
    b.SetReleaseCallback(&rec, &Recorder::Release);
    t::mouseDown(&b, 3, 3);
    b.Tick();
    EXPECT_EQ(rec.actions, 1);
    // Leaving with the button held releases.
    b.mouseExit(1);
    EXPECT_FALSE(b.Timer().isRunning());
    EXPECT_EQ(rec.releases, 1);
    t::mouseUp(parent.get(), 100, 80);

    // A tick that finds the left button up stops and shows released.
    t::mouseDown(&b, 3, 3);
    // The release goes to the parent, so the button has not heard of it when the tick comes.
    t::mouseUp(parent.get(), 100, 80);
    b.Tick();
    EXPECT_FALSE(b.Timer().isRunning());
    EXPECT_EQ(b.IsPressed(), 0);
    EXPECT_EQ(rec.actions, 1);
}

TEST_F(ButtonTest, PositionalButtonActsOnPressAndEveryMoveUntilRelease) {
    PositionalButton b(kRotate, VFrame(10, 10, 24, 22), parent.get());
    b.SetCallback(&rec, &Recorder::Action);
    b.SetPressCallback(&rec, &Recorder::Press);
    b.SetReleaseCallback(&rec, &Recorder::Release);
    b.mouseDown(5, 5);
    EXPECT_EQ(rec.presses, 1);
    EXPECT_EQ(rec.actions, 1);
    EXPECT_EQ(b.CaptureCount(), 1);
    EXPECT_EQ(VNotifier::instance()->mouseCapture(), &b);
    // Both points are outside the 24 by 22 button, yet each move acts while it is held: 1 for the
    // press plus 2 for the moves gives 3.
    b.mouseMove(40, 5, 1);
    b.mouseMove(-30, 50, 1);
    EXPECT_EQ(rec.actions, 3);
    // Unlike a RepeatingButton, leaving while held does not release it.
    b.mouseExit(1);
    EXPECT_EQ(b.IsPressed(), 1);
    b.mouseUp(-30, 50);
    EXPECT_EQ(rec.releases, 1);
    EXPECT_EQ(b.CaptureCount(), 0);
    EXPECT_EQ(VNotifier::instance()->mouseCapture(), nullptr);
    EXPECT_EQ(b.IsPressed(), 0);
}

TEST_F(ButtonTest, BitMapViewStretchesItsBitmapOverTheView) {
    BitMapView empty(VFrame(0, 0, 40, 30), parent.get(), nullptr);
    EXPECT_EQ(empty.paint(), 1);
    auto* bm = new VBitMap(2, 2, VColor(200, 0, 0));
    // Over a 40 by 30 view each of the 2 by 2 pixels covers 20 by 15, so (5, 5) shows the red one
    // at (0, 0) and (35, 25) the blue one at (1, 1).
    bm->setPixel(1, 1, VColor(0, 0, 200));
    BitMapView view(VFrame(50, 0, 40, 30), parent.get(), bm, nullptr);
    std::string path = t::saveWindowPng(&view, "bitmapview");
    VBitMap shot = VBitMap::fromFile(path);
    ASSERT_EQ(shot.width(), 40);
    EXPECT_EQ(shot.pixel(5, 5), VColor(200, 0, 0));
    EXPECT_EQ(shot.pixel(35, 25), VColor(0, 0, 200));
    // Built from a resource name (the about and splash boxes).
    BitMapView named(VFrame(0, 40, 24, 22), parent.get(), std::string("UB_RotCtlUp"));
    ASSERT_NE(named.GetBitmap(), nullptr);
    EXPECT_EQ(named.GetBitmap()->width(), 24);
}
