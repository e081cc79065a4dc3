/*
 * Checks the back-end by the calls that arrive at a recording device. The fixture sets up a
 * parallel view and an empty list; its Draw helper renders that list to install the device and
 * offset, then hands one polygon straight to the back-end. The XOR and measuring tests instead
 * send real objects through a whole kernel render. The switches live in program-wide state, so
 * TearDown resets them for the next test.
 */
#include "planning/render_back_end.h"

#include <gtest/gtest.h>

#include "planning/recording_render_device.h"

namespace {

using Point = RenderDevice::Point;

// Draws the given polygons through the back-end into a recording.
class BackEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        renderKernelInit(40, 800);
        list = renderKernelNewObjectList();
        view.right = 200;
        view.bottom = 100;
        view.zoom = -0x10000;  // parallel: 65536 units are 100 pixels
        renderKernelUpdateView(&view);
    }
    void TearDown() override {
        renderBackEndSetOutlineOnly(false);
        renderBackEndSetPointsAsSquares(false);
        renderBackEndSetXorDrawing(false);
        // Takes the fixture's device out of the shared state before the fixture is destroyed. It
        // needs the list and view, so it comes before their clean-up.
        renderBackEndDraw(&view, list, nullptr, 0, 0);
        renderKernelDeleteObjectList(list);
        renderKernelShutdown();
    }
    void Draw(int count, const std::int32_t* points, std::uint32_t word, int dx = 0, int dy = 0) {
        renderBackEndDraw(&view, list, &device, dx, dy);
        // Drops what an earlier Draw in the same test recorded, so that the counts cover this
        // polygon alone.
        device.calls.clear();
        renderBackEndPolygon(count, points, word);
    }

    RenderKernelView view;
    RenderKernelObjectList* list = nullptr;
    RecordingRenderDevice device;
};

TEST_F(BackEndTest, PointsAreCrossesOrSquares) {
    const std::int32_t point[] = {10, 20};
    Draw(1, point, 0x8005);  // the highlight bit adds no outline to a point
    ASSERT_EQ(device.calls.size(), 2u);
    // Across from 10 + 3 to 10 - 4; the next line does the same downwards around 20.
    EXPECT_EQ(device.calls[0].points, (std::vector<Point>{{13, 20}, {6, 20}}));
    EXPECT_EQ(device.calls[1].points, (std::vector<Point>{{10, 23}, {10, 16}}));
    EXPECT_EQ(device.calls[0].colour, renderBackEndPaletteColour(5));

    renderBackEndSetPointsAsSquares(true);
    Draw(1, point, 5);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].points, (std::vector<Point>{{6, 16}, {13, 16}, {13, 23}, {6, 23}}));
}

TEST_F(BackEndTest, FillKindsAndHighlight) {
    // Three points, so a highlighted case records one fill and three outline lines, 4 calls in
    // all.
    const std::int32_t square[] = {0, 0, 10, 0, 10, 10};
    struct Case {
        std::uint32_t word;
        RenderDevice::Fill fill;
        RenderDevice::Colour colour;
        std::size_t calls;  // a highlighted fill is outlined too
    } cases[] = {
        {0x0007, RenderDevice::Fill::solid, {255, 0, 0}, 1},
        {0x1004, RenderDevice::Fill::solid, {0, 0, 255}, 1},
        {0x20B9, RenderDevice::Fill::solid, {185, 185, 185}, 1},
        {0x3006, RenderDevice::Fill::crossHatched, {0, 255, 255}, 1},
        {0xA0B9, RenderDevice::Fill::solid, {15, 15, 15}, 4},
        {0x8004, RenderDevice::Fill::solid, {255, 255, 255}, 4},
    };
    for (const Case& c : cases) {
        Draw(3, square, c.word);
        ASSERT_EQ(device.calls.size(), c.calls) << std::hex << c.word;
        EXPECT_EQ(device.calls[0].fill, c.fill) << std::hex << c.word;
        EXPECT_EQ(device.calls[0].colour, c.colour) << std::hex << c.word;
        if (c.calls > 1) {
            // The outline takes slot 0, whatever the colour of the fill.
            EXPECT_EQ(device.calls[1].colour, renderBackEndPaletteColour(0));
        }
    }
}

TEST_F(BackEndTest, OutlineOnlyClosesThePolygon) {
    renderBackEndSetOutlineOnly(true);
    const std::int32_t triangle[] = {0, 0, 10, 0, 10, 10};
    Draw(3, triangle, 7, 100, 200);
    ASSERT_EQ(device.calls.size(), 3u);
    // The third line runs from (10, 10) back to (0, 0), with both ends moved by (100, 200).
    EXPECT_EQ(device.calls[2].points, (std::vector<Point>{{110, 210}, {100, 200}}));
    EXPECT_EQ(device.calls[2].colour, renderBackEndPaletteColour(7));
}

TEST_F(BackEndTest, OffsetPolygonsOfAnySizeAreTranslated) {
    std::vector<std::int32_t> points;
    for (int i = 0; i < 50; ++i) {
        points.push_back(i);
        points.push_back(2 * i);
    }
    Draw(50, points.data(), 4, 5, -5);
    ASSERT_EQ(device.calls.size(), 1u);
    ASSERT_EQ(device.calls[0].points.size(), 50u);
    // The last point is (49, 98) before the offset of (5, -5).
    EXPECT_EQ(device.calls[0].points[49], (Point{54, 93}));
}

TEST_F(BackEndTest, XorSwitchReachesTheDevice) {
    RenderKernelObject* object = renderKernelNewObject(0, 1, 1);
    renderKernelAddVertex(object, 0, 0, 0);
    // One vertex is enough: the polygon is drawn as a cross, and its first line carries the XOR
    // flag.
    renderKernelAddPolygonVertex(object, renderKernelAddPolygon(object, 7, 1), 0);
    renderKernelAddToList(list, object);
    renderBackEndSetXorDrawing(true);
    renderBackEndDraw(&view, list, &device, 0, 0);
    ASSERT_FALSE(device.calls.empty());
    EXPECT_TRUE(device.calls[0].xorOn);
    // The list does not own the object, so the test deletes it, which also takes it out of the
    // list.
    renderKernelDeleteObject(object);
}

TEST_F(BackEndTest, MeasureKeepsThePreviousResultForAnEmptyList) {
    RenderKernelObject* object = renderKernelNewObject(0, 2, 1);
    renderKernelAddVertex(object, -65536, -65536, 0);
    renderKernelAddVertex(object, 65536, 0, 0);
    const int line = renderKernelAddPolygon(object, 4, 2);
    renderKernelAddPolygonVertex(object, line, 0);
    renderKernelAddPolygonVertex(object, line, 1);
    renderKernelAddToList(list, object);
    int w = 0, h = 0, cx = 0, cy = 0;
    renderBackEndMeasure(&view, list, &w, &h, &cx, &cy);
    // The view's centre is (100, 50). The vertices land at (0, 150) and (200, 50), so the box is
    // 200 by 100 around (100, 100).
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(cx, 100);
    EXPECT_EQ(cy, 100);
    renderKernelRemoveFromList(object);
    // Starting from -1 shows that the second call writes its outputs, from the bounds kept since
    // the first.
    int w2 = -1, h2 = -1, cx2 = -1, cy2 = -1;
    renderBackEndMeasure(&view, list, &w2, &h2, &cx2, &cy2);
    EXPECT_EQ(std::vector<int>({w2, h2, cx2, cy2}), std::vector<int>({w, h, cx, cy}));
    renderKernelDeleteObject(object);
}

TEST(BackEndColour, HighlightColourIsTheFirstMatchingSlot) {
    renderBackEndSetHighlightColour({255, 0, 0});
    EXPECT_EQ(renderBackEndHighlightColour(), 7);
    // This colour is in no slot, so the 7 found before must remain.
    renderBackEndSetHighlightColour({1, 2, 3});
    EXPECT_EQ(renderBackEndHighlightColour(), 7);
    // Blue is also in slot 10. Ending on slot 4 puts back the initial highlight colour for
    // whatever runs next.
    renderBackEndSetHighlightColour({0, 0, 255});
    EXPECT_EQ(renderBackEndHighlightColour(), 4);
}

}  // namespace
