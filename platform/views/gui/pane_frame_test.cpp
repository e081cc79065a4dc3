// Child windows with a border and a title bar: the client area lies inside
// them, the title bar shows the title, and a press on it reaches nobody.
#include "platform/views/gui/detail/pane_frame.h"

#include <gtest/gtest.h>

#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_view.h"

namespace t = vantrel::testing;

namespace {

class Pressed : public VView {
  public:
    Pressed(const VFrame& frame, VWindow* parent, int style) : VView(frame, parent, style) {}
    int mouseDown(int x, int y) override {
        ++downs;
        lastY = y;
        return 1;
    }
    int downs = 0;
    int lastY = -1;
};

TEST(PaneFrame, TheClientAreaLiesInsideTheBorderAndUnderTheTitleBar) {
    Pressed top(VFrame(0, 0, 400, 300), nullptr, 0);
    auto* plain = new Pressed(VFrame(0, 0, 100, 80), &top, 0);
    auto* bordered = new Pressed(VFrame(100, 0, 100, 80), &top, 1);
    auto* captioned = new Pressed(VFrame(200, 0, 200, 150), &top, 33);
    captioned->setTitle("Top View");
    top.show();
    t::drain();
    struct Case {
        Pressed* view;
        int frameW, frameH;
        bool caption;
    };
    for (const Case& c : {Case{plain, 100, 80, false}, Case{bordered, 100, 80, false},
                          Case{captioned, 200, 150, true}}) {
        int x = 0, y = 0, w = 0, h = 0, cw = 0, ch = 0;
        c.view->getRel(x, y, w, h);
        c.view->getClientSize(cw, ch);
        EXPECT_EQ(w, c.frameW);
        EXPECT_EQ(h, c.frameH);
        const int border = c.view == plain ? 0 : 1;
        EXPECT_EQ(cw, c.frameW - 2 * border);
        if (c.caption)
            EXPECT_LT(ch, c.frameH - 2 * border - 10);
        else
            EXPECT_EQ(ch, c.frameH - 2 * border);
        // The client's origin is where its own first pixel is on the screen.
        int sx = 0, sy = 0;
        c.view->mapToScreen(sx, sy);
        int px = x, py = y;
        top.mapToScreen(px, py);
        EXPECT_EQ(sx - px, border);
        EXPECT_EQ(sy - py, c.frameH - ch - border);
    }
    EXPECT_EQ(captioned->getTitle(), "Top View");
}

TEST(PaneFrame, APressOnTheTitleBarReachesNeitherThePaneNorItsParent) {
    Pressed top(VFrame(0, 0, 400, 300), nullptr, 0);
    auto* pane = new Pressed(VFrame(50, 40, 200, 150), &top, 33);
    top.show();
    t::drain();
    t::click(&top, 120, 45);
    EXPECT_EQ(pane->downs, 0);
    EXPECT_EQ(top.downs, 0);
    // Below the title bar the pane has it, in its client pixels.
    int cw = 0, ch = 0;
    pane->getClientSize(cw, ch);
    const int clientTop = 150 - ch - 1;
    t::click(&top, 120, 40 + clientTop + 10);
    EXPECT_EQ(pane->downs, 1);
    EXPECT_EQ(pane->lastY, 10);
    EXPECT_EQ(top.downs, 0);
}

}  // namespace
