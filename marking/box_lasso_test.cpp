/*
 * Checks on a shown view that the lasso's outline appears, follows its corner and goes away again,
 * by comparing pixel snapshots taken before and after drawing.
 */
#include "marking/box_lasso.h"

#include <gtest/gtest.h>

#include <vector>

#include "numerics/point_2d_double.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_view.h"

namespace t = vantrel::testing;

namespace {

// One packed 0xRRGGBB value a pixel, row by row, so (x, y) is at y * width + x.
std::vector<unsigned> Pixels(VWindow* w, int width, int height) {
    VPort port(w);
    port.open();
    std::vector<unsigned> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            VColor c = port.pixel(x, y);
            out.push_back(unsigned(c.red()) << 16 | unsigned(c.green()) << 8 | c.blue());
        }
    return out;
}

TEST(BoxLasso, DrawnTwiceLeavesThePictureAsItWas) {
    VView view(VFrame(40, 40, 60, 50), nullptr);
    view.show();
    t::drain();
    {
        VPort port(&view);
        ASSERT_TRUE(port.open());
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 60; ++x)
                port.setPixel(x, y, VColor((x * 37) & 255, (y * 53) & 255, (x * y) & 255));
    }
    std::vector<unsigned> before = Pixels(&view, 60, 50);
    // Dragged up and to the left, from fractional positions.
    BoxLasso band(&view, Point2DDouble(40.9, 30.2), Point2DDouble(10.5, 5.99));
    EXPECT_EQ(band.GetRectangle(), VRect(10, 5, 40, 30));
    std::vector<unsigned> drawn = Pixels(&view, 60, 50);
    EXPECT_NE(drawn, before);
    int changedOnTop = 0;
    // Walks the top edge, y = 5 and x from 10 to 39: thirty pixels, of which a dotted pen changes
    // only some.
    for (std::size_t i = 5 * 60 + 10; i < 5 * 60 + 40; ++i) changedOnTop += drawn[i] != before[i];
    EXPECT_GT(changedOnTop, 5);  // dotted
    EXPECT_LT(changedOnTop, 30);
    const std::size_t inside = 20 * 60 + 25;
    EXPECT_EQ(drawn[inside], before[inside]);
    band.MoveCorner(Point2DDouble(55.2, 45.8));
    EXPECT_EQ(band.GetRectangle(), VRect(40, 30, 55, 45));
    band.Draw();
    // Both rectangles have now been drawn twice: the first by the constructor and MoveCorner, the
    // second by MoveCorner and Draw.
    EXPECT_EQ(Pixels(&view, 60, 50), before);
}

}  // namespace
