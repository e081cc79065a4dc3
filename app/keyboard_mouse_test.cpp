/*
 * Runs the keyboard's mouse against a real window whose pane logs each event as text, such as
 * "drag 11,20", in pane coordinates. The fixture shows a frame with one such window, and the tests
 * place the system pointer, send arrows or Enter, and compare the log. Its order matters as much
 * as its positions.
 */
#include "app/keyboard_mouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_view.h"
#include "windows/xq_mdi_view.h"

namespace t = vantrel::testing;

namespace {

// A pane that writes down what reaches it.
class RecordingPane : public VView {
  public:
    RecordingPane(const VFrame& frame, VWindow* parent) : VView(frame, parent, 0) {}
    int mouseDown(int x, int y) override { return Log("down", x, y); }
    int mouseUp(int x, int y) override { return Log("up", x, y); }
    int mouseMove(int x, int y, int held) override { return Log(held ? "drag" : "move", x, y); }
    int Log(const char* what, int x, int y) {
        events.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
        return 1;
    }
    std::vector<std::string> events;
};

// Has one pane of 100 by 80 and finds just that one, so a test can put the cursor over no pane by
// pointing beyond it.
class PaneWindow : public XqMdiView {
  public:
    explicit PaneWindow(VMdiAppView* frame) : XqMdiView(0, "", frame, "pane") {
        pane = new RecordingPane(VFrame(0, 0, 100, 80), this);
    }
    void RefreshUI() override {}
    VWindow* PaneAtScreenPoint(int x, int y) override {
        int left = 0, top = 0;
        pane->mapToScreen(left, top);
        // The right and bottom edges are outside: x from left to left + 99 hits.
        return x >= left && y >= top && x < left + 100 && y < top + 80 ? pane : nullptr;
    }
    RecordingPane* pane;
};

class KeyboardMouseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame.show();
        window = new PaneWindow(&frame);
        window->show();
        t::drain();
    }
    // Puts the system pointer over the pane, as a person's mouse would.
    void PointAt(int x, int y) {
        // The parameters come in as pane coordinates and are turned into screen coordinates in
        // place.
        window->pane->mapToScreen(x, y);
        VNotifier::instance()->setCursorPos(x, y);
    }
    std::vector<std::string>& Events() { return window->pane->events; }

    VMdiAppView frame{VFrame(10, 10, 400, 300)};
    PaneWindow* window = nullptr;  // the frame's
    KeyboardMouse mouse;
};

TEST_F(KeyboardMouseTest, ShiftArrowsDragThePaneAndThePlainArrowReleases) {
    PointAt(10, 20);
    int px = 0, py = 0;
    VNotifier::instance()->getCursorPos(px, py);
    for (int i = 0; i < 3; ++i) mouse.MoveCursor(window, 1, 0, 1);
    EXPECT_TRUE(mouse.IsDragging());
    mouse.MoveCursor(window, 1, 0, 0);
    EXPECT_FALSE(mouse.IsDragging());
    // The first Shift arrow presses at 10,20 before it steps, then drags to 11. The plain arrow
    // releases at 13,20, where the drag had come to, and only then moves on to 14.
    const std::vector<std::string> expected = {"down 10,20", "drag 11,20", "drag 12,20",
                                               "drag 13,20", "up 13,20",   "move 14,20"};
    EXPECT_EQ(Events(), expected);
    // The system pointer went along.
    int x = 0, y = 0;
    VNotifier::instance()->getCursorPos(x, y);
    // Three steps with Shift and one without make four pixels.
    EXPECT_EQ(x, px + 4);
    EXPECT_EQ(y, py);
}

TEST_F(KeyboardMouseTest, EnterClicksAndMovingTheRealMouseTakesTheCursorAlong) {
    PointAt(50, 40);
    mouse.MoveCursor(window, 0, -1, 0);
    mouse.EnterKey(window);
    // The cursor stood at 50,39. The pointer jumps with no event to the mouse object, and the next
    // arrow notices it and steps from 5,5 to 5,6.
    PointAt(5, 5);
    mouse.MoveCursor(window, 0, 1, 0);
    const std::vector<std::string> expected = {"move 50,39", "down 50,39", "up 50,39", "move 5,6"};
    EXPECT_EQ(Events(), expected);
}

TEST_F(KeyboardMouseTest, OutsideEveryPaneTheArrowsDoNothing) {
    // 150 is to the right of the pane, which is 100 wide.
    PointAt(150, 5);
    mouse.MoveCursor(window, 1, 0, 1);
    mouse.EnterKey(window);
    EXPECT_TRUE(Events().empty());
    int x = 0, y = 0, sx = 150, sy = 5;
    window->pane->mapToScreen(sx, sy);
    mouse.GetCursor(x, y);
    // The arrow returned before stepping, so the cursor is still where the pointer was put.
    EXPECT_EQ(x, sx);
    // A window that closes in a drag takes no more events.
    PointAt(10, 10);
    // The pointer is over the pane again, so this Shift arrow starts the drag that the closing
    // cuts short.
    mouse.MoveCursor(window, 1, 0, 1);
    mouse.ChildClosing(window);
    EXPECT_FALSE(mouse.IsDragging());
}

}  // namespace
