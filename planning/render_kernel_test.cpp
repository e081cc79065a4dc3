/*
 * Checks the kernel's matrices, projection, paint order, segment placement, picking, clipping and
 * object loader against numbers that can be worked out by hand. The fixture starts the kernel and
 * makes one view, one object list and one root segment; each square then hangs on its own segment
 * under that root. Drawings go through the back-end into a recording device, whose calls are
 * compared in the order they were painted. Matrix and loader tests stand apart and do without the
 * fixture.
 */
#include "planning/render_kernel.h"

#include <gtest/gtest.h>

#include <sstream>

#include "planning/recording_render_device.h"
#include "planning/render_back_end.h"

namespace {

// One degree in 16.16 fixed point, so 90 * kDegree is a quarter turn.
constexpr std::int32_t kDegree = 65536;

// A view 200 x 100 with the eye 1000 units in front of the origin.
class KernelTest : public ::testing::Test {
  protected:
    // The kernel has to run before the list and segment are made. Left and top stay 0, so the 200
    // x 100 view has its centre at (100, 50), and zoom 0x10000 is 1.0.
    void SetUp() override {
        renderKernelInit(40, 800);
        view.right = 200;
        view.bottom = 100;
        view.eyeZ = -1000;
        view.zoom = 0x10000;
        renderKernelUpdateScreen(&view);
        renderKernelUpdateView(&view);
        list = renderKernelNewObjectList();
        root = renderKernelNewSegment(nullptr);
    }
    // Objects go first, while their list and segments still exist. Deleting the root also deletes
    // the child segments made by Square, and the kernel stops last.
    void TearDown() override {
        for (RenderKernelObject* object : objects) renderKernelDeleteObject(object);
        renderKernelDeleteObjectList(list);
        renderKernelDeleteSegment(root, 0);
        renderKernelShutdown();
    }
    // A square of half size h at depth z, one polygon of the given colour.
    RenderKernelObject* Square(std::int32_t h, std::int32_t z, std::uint32_t colour) {
        // Seen from the eye the corners run anticlockwise from the lower left, which fixes the
        // order of the points a test finds in a recorded call.
        RenderKernelObject* object = renderKernelNewObject(0, 4, 1);
        renderKernelAddVertex(object, -h, -h, z);
        renderKernelAddVertex(object, h, -h, z);
        renderKernelAddVertex(object, h, h, z);
        renderKernelAddVertex(object, -h, h, z);
        const int polygon = renderKernelAddPolygon(object, colour, 4);
        for (int i = 0; i < 4; ++i) renderKernelAddPolygonVertex(object, polygon, i);
        renderKernelFinishObject(object);
        renderKernelAddToList(list, object);
        // Its own segment lets a test move one square without the others. The update from the root
        // makes the new world placement valid before a draw.
        renderKernelAttachObject(renderKernelNewSegment(root), object);
        renderKernelUpdateSegment(root);
        objects.push_back(object);
        return object;
    }

    RenderKernelView view;
    RenderKernelObjectList* list = nullptr;
    RenderKernelSegment* root = nullptr;
    std::vector<RenderKernelObject*> objects;
};

TEST(RenderKernelMatrix, AnglesRoundTripAndInverse) {
    RenderKernelMatrix m;
    renderKernelMatrixFromAngles(m, 20 * kDegree, -35 * kDegree, 10 * kDegree, 1, 1, 1);
    std::int32_t x, y, z;
    renderKernelMatrixAngles(m, &x, &y, &z);
    // 200 is about 0.003 of a degree, the room left for rounding in the 16.16 matrix.
    EXPECT_NEAR(x, 20 * kDegree, 200);
    EXPECT_NEAR(y, -35 * kDegree, 200);
    EXPECT_NEAR(z, 10 * kDegree, 200);

    // Elements 9 to 11 are the translation, so the inverse must undo a shift as well as the
    // rotation.
    m[9] = 100;
    m[10] = -50;
    m[11] = 7;
    RenderKernelMatrix inverse;
    renderKernelInvertMatrix(m, inverse);
    std::int32_t px = 1234, py = -567, pz = 890;
    renderKernelTransformPoint(m, &px, &py, &pz);
    renderKernelTransformPoint(inverse, &px, &py, &pz);
    EXPECT_NEAR(px, 1234, 2);
    EXPECT_NEAR(py, -567, 2);
    EXPECT_NEAR(pz, 890, 2);
}

TEST(RenderKernelMatrix, FromVectorAimsTheZAxis) {
    RenderKernelMatrix m;
    // The direction has length sqrt 2, not 1. A point 10000 along z must still end 10000 from the
    // origin, at 10000 / sqrt 2 = 7071 on x and -7071 on y, so the matrix may not scale.
    renderKernelMatrixFromVector(m, 65536, -65536, 0);
    std::int32_t x = 0, y = 0, z = 10000;
    renderKernelTransformPoint(m, &x, &y, &z);
    EXPECT_NEAR(x, 7071, 2);
    EXPECT_NEAR(y, -7071, 2);
    EXPECT_NEAR(z, 0, 2);
}

TEST_F(KernelTest, ProjectsAndPaintsFarToNear) {
    // Twice the size at twice the distance gives both squares the same 5 pixel half width, so the
    // colours tell which call painted which.
    Square(100, 1000, 4);  // 2000 from the eye
    Square(50, 0, 7);      // 1000 from the eye, drawn last
    RecordingRenderDevice device;
    renderBackEndDraw(&view, list, &device, 0, 0);
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[0].colour, renderBackEndPaletteColour(4));
    EXPECT_EQ(device.calls[1].colour, renderBackEndPaletteColour(7));
    // Zoom 1 maps the half width (100 px) to a 45 degree half angle: 50
    // units at 1000 are 5 pixels from the centre (100, 50); y grows down.
    const std::vector<RenderDevice::Point> near = {{95, 55}, {105, 55}, {105, 45}, {95, 45}};
    EXPECT_EQ(device.calls[1].points, near);
}

TEST_F(KernelTest, SegmentsPlaceTheirObjects) {
    RenderKernelObject* object = Square(10, 0, 5);
    // Moving changes the placement within the parent; the bounds, which are in world coordinates,
    // are read after the update.
    renderKernelMoveSegment(object->segment, 100, 0, 0);
    renderKernelUpdateSegment(object->segment);
    std::int32_t x, y, z;
    const std::int32_t radius = renderKernelGetObjectBounds(object, &x, &y, &z);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(radius, 15);  // ceil(10 sqrt 2)
    // The turn takes corner 0 from (-10, -10) to (10, -10) about the segment's own origin. At
    // world x = 110 it projects to 100 + 11 = 111; unturned it would be at 90 and give 109.
    renderKernelRotateSegment(object->segment, 0, 0, 90 * kDegree, 0);
    renderKernelUpdateSegment(object->segment);
    RecordingRenderDevice device;
    renderBackEndDraw(&view, list, &device, 0, 0);
    ASSERT_EQ(device.calls.size(), 1u);
    // A quarter turn in its plane keeps the square's place on the screen.
    EXPECT_EQ(device.calls[0].points[0].x, 111);
}

TEST_F(KernelTest, PickFindsTheFrontMostPolygon) {
    // At 2000 from the eye this one spans 20 pixels each side of the centre, x 80 to 120, while
    // the near one spans 95 to 105. Hence x = 92 hits only the far square.
    RenderKernelObject* back = Square(400, 1000, 4);
    RenderKernelObject* front = Square(50, 0, 7);
    // No polygon has index -5, so the value shows whether a pick wrote its results. A miss must
    // leave both untouched.
    int polygon = -5, second = -5;
    EXPECT_EQ(renderBackEndPick(&polygon, &second, 100, 50, &view, list), front);
    EXPECT_EQ(polygon, 0);
    EXPECT_EQ(second, 0);
    // Outside the near square only the far one is under the point.
    EXPECT_EQ(renderBackEndPick(&polygon, &second, 92, 50, &view, list), back);
    polygon = second = -5;
    EXPECT_EQ(renderBackEndPick(&polygon, &second, 5, 5, &view, list), nullptr);
    EXPECT_EQ(polygon, -5);
    EXPECT_EQ(second, -5);
    // A drawing after a pick is no pick.
    RecordingRenderDevice device;
    renderBackEndDraw(&view, list, &device, 0, 0);
    EXPECT_EQ(renderKernelGetPickedPolygon(), nullptr);
}

TEST_F(KernelTest, NearClipAndHighlightFlag) {
    RenderKernelObject* object = Square(10, -950, 5);  // 50 from the eye, inside near 100
    RecordingRenderDevice device;
    renderBackEndDraw(&view, list, &device, 0, 0);
    EXPECT_TRUE(device.calls.empty());

    renderKernelHighlightObject(object);
    // The literal, rather than the named constant, pins the flag's value.
    EXPECT_EQ(renderKernelGetObjectFlags(object) & 0x2000u, 0x2000u);
    renderKernelUnhighlightObject(object);
    EXPECT_EQ(renderKernelGetObjectFlags(object) & 0x2000u, 0u);
}

TEST(RenderKernelLoad, ReadsAPolygonObjectAndStopsAfterIt) {
    // The text covers a skipped # line, a hexadecimal colour and a word after the object that the
    // loader must leave in the stream.
    std::istringstream in("# a wedge\nwedge 3 1\n0 0 0\n10 0 0\n0 10 5\n0x8005 3 0 1 2\nREST\n");
    RenderKernelObject* object = renderKernelLoadObject(in);
    ASSERT_NE(object, nullptr);
    int vertices, polygons;
    renderKernelGetObjectSize(object, &vertices, &polygons);
    EXPECT_EQ(vertices, 3);
    EXPECT_EQ(polygons, 1);
    std::uint32_t colour;
    // Room for two of the three indices: the count still reports 3, and only two are copied.
    int count, indices[2];
    renderKernelGetPolygon(object, 0, &colour, &count, indices, 2);
    EXPECT_EQ(colour, 0x8005u);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(indices[1], 1);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "REST");
    renderKernelDeleteObject(object);
}

TEST(RenderKernelLoad, MalformedObjectsGiveNull) {
    // In turn: no text, no counts, a vertex list cut short, three polygon vertices in an object of
    // two, index 9 out of range, a negative count, and a colour that is no number.
    for (const char* text :
         {"", "cube", "cube 2 1\n0 0 0\n1 1", "cube 2 1\n0 0 0\n1 1 1\n5 3 0 1 1",
          "cube 2 1\n0 0 0\n1 1 1\n5 2 0 9", "cube -1 0", "cube 1 1\n0 0 0\nred 1 0"}) {
        std::istringstream in(text);
        EXPECT_EQ(renderKernelLoadObject(in), nullptr) << text;
    }
}

}  // namespace
