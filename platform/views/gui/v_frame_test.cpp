/*
 * Checks VFrame::toPixels with a table of frames and parent sizes, then the proportional flag of
 * two rows.
 */
#include "platform/views/gui/v_frame.h"

#include <gtest/gtest.h>

namespace {

// Frames built from fractions follow the parent's client size; frames
// built from integers stay absolute pixels.
TEST(VFrame, FractionsScaleWithTheParentAndPixelsDoNot) {
    // With a 400 by 300 parent, the fractions 0.25, 0.5, 0.5, 0.25 give 100, 150, 200, 75; a
    // parent of size zero collapses the same frame to zeros.
    struct Case {
        VFrame frame;
        int parentW, parentH;
        int x, y, w, h;
    } cases[] = {
        {VFrame(FrameFraction(0), FrameFraction(0), FrameFraction(1), FrameFraction(1)), 400, 300,
         0, 0, 400, 300},
        {VFrame(FrameFraction(0.25), FrameFraction(0.5), FrameFraction(0.5), FrameFraction(0.25)),
         400, 300, 100, 150, 200, 75},
        {VFrame(FrameFraction(0.25), FrameFraction(0.5), FrameFraction(0.5), FrameFraction(0.25)),
         0, 0, 0, 0, 0, 0},
        {VFrame(1, 2, 30, 40), 400, 300, 1, 2, 30, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - cases));
        int x, y, w, h;
        c.frame.toPixels(c.parentW, c.parentH, x, y, w, h);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
    // These checks pick rows by position: row 0 must stay a fraction frame and row 3 a pixel frame
    // if the table is reordered.
    EXPECT_TRUE(cases[0].frame.isProportional());
    EXPECT_FALSE(cases[3].frame.isProportional());
}

}  // namespace
