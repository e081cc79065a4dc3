/*
 * Checks render objects by reading back what the kernel holds after each call: vertices, polygon
 * colour words, bounds and highlights. Most tests build an object through Create, the Add calls
 * and Finish, or through BuildPoint, and never put it on a list, so they delete its kernel object
 * themselves at the end. The last test hands its object to a render list, which then owns the
 * kernel object and deletes it on Remove.
 */
#include "planning/render_object.h"

#include <gtest/gtest.h>

#include <memory>

#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "planning/planner_test_support.h"
#include "planning/point_render_object.h"
#include "planning/render_list.h"
#include "services/unsigned32_array.h"

namespace {

// Each test gets its own settings and an empty list. The settings are declared first and so
// outlive the list.
class RenderObjectTest : public ::testing::Test {
  protected:
    // Reads the colour word from the kernel and passes null for the outputs it does not need.
    std::uint32_t Colour(const RenderObject& object, int polygon) {
        std::uint32_t word = 0;
        renderKernelGetPolygon(object.GetKernelObject(), polygon, &word, nullptr, nullptr, 0);
        return word;
    }
    plannertest::ScopedSettings settings;
    RenderList list;
};

TEST_F(RenderObjectTest, ModelPointsEnterTheKernelWithYAndZExchanged) {
    PointRenderObject point(10.0);
    // At scale 10 the model's x of 1.25 gives 12.5 and so 12; its z of 3.99 becomes kernel y 39,
    // and its y of -2.37 becomes kernel z -23.
    point.BuildPoint(Point3DDouble(1.25, -2.37, 3.99));
    std::int32_t x, y, z;
    renderKernelGetVertex(point.GetKernelObject(), 0, &x, &y, &z);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 39);
    EXPECT_EQ(z, -23);  // truncated toward zero
    EXPECT_EQ(Colour(point, 0), 5u);
    renderKernelDeleteObject(point.GetKernelObject());
}

TEST_F(RenderObjectTest, PointStateShowsTheFirstMatchingColour) {
    // Put in place before the point exists, so the point finds it whenever it looks the colour up.
    settings.Get().PutInt("NormalControlColor", 3, "Colors");
    PointRenderObject point;
    point.BuildPoint(Point3DDouble(0, 0, 0));
    struct Step {
        bool set;
        int bits;
        std::uint32_t colour;
    } steps[] = {
        {true, PointRenderObject::kSelected, 7},
        {true, PointRenderObject::kReferencePoint, 1},  // over selected
        {false, PointRenderObject::kReferencePoint, 7},
        {true, PointRenderObject::kScalePoint, 5},
        {false, PointRenderObject::kScalePoint | PointRenderObject::kSelected, 3},
    };
    // All steps act on one point, so each expected colour depends on the steps before it: selected
    // stays set while the reference and scale states are shown over it, and 3 returns once nothing
    // is set.
    for (const Step& step : steps) {
        if (step.set)
            point.SetState(step.bits);
        else
            point.ClearState(step.bits);
        EXPECT_EQ(Colour(point, 0), step.colour) << step.bits;
    }
    renderKernelDeleteObject(point.GetKernelObject());
}

TEST_F(RenderObjectTest, PolygonHighlightsAndEdges) {
    RenderObject object;
    // The counts match the five vertices and three polygons added before Finish.
    object.Create(5, 3);
    for (int i = 0; i < 5; ++i) object.AddVertex(i, 0, 0);
    const int first[] = {0, 1, 2};
    const int second[] = {1, 2, 3, 4};
    const int third[] = {2, 0, 4};
    object.AddPolygon(3, 0x2004, first);
    object.AddPolygon(4, 7, second);
    object.AddPolygon(3, 0x8001, third);
    object.Finish();

    // The two calls highlight polygons 0 and 1. The count is 3 because polygon 2 was added with
    // the word 0x8001 and counts as highlighted from the start.
    object.TogglePolygonHighlight(0);
    object.HighlightPolygon(1);
    std::unique_ptr<Unsigned32Array> highlighted(object.HighlightedPolygons());
    ASSERT_EQ(highlighted->count(), 3);
    object.TogglePolygonHighlight(0);
    // The second toggle gives back the whole word, including the bits beside the colour.
    EXPECT_EQ(Colour(object, 0), 0x2004u);
    highlighted.reset(object.HighlightedPolygons());
    ASSERT_EQ(highlighted->count(), 2);
    std::uint32_t index = 0;
    highlighted->get(0, index);
    EXPECT_EQ(index, 1u);

    // Vertices 1 and 2 are in polygons 0 and 1. Excluding the first finds the neighbour across the
    // edge.
    EXPECT_EQ(object.FindPolygonWithEdge(1, 2, -1), 0);
    EXPECT_EQ(object.FindPolygonWithEdge(1, 2, 0), 1);
    EXPECT_EQ(object.FindPolygonWithEdge(0, 4, -1), 2);
    EXPECT_EQ(object.FindPolygonWithEdge(0, 3, -1), -1);

    // Polygons 1 and 2 are still highlighted here, yet the object as a whole does not count as
    // selected.
    EXPECT_FALSE(object.IsSelected());
    object.ToggleHighlight();
    EXPECT_TRUE(object.IsSelected());
    object.ToggleHighlight();
    EXPECT_FALSE(object.IsSelected());
    renderKernelDeleteObject(object.GetKernelObject());
}

TEST_F(RenderObjectTest, NearestPolygonVertexAlongXThenY) {
    RenderObject object;
    object.Create(4, 1);
    // The vertices all lie at the origin, as the search uses only the screen points passed to it.
    for (int i = 0; i < 4; ++i) object.AddVertex(0, 0, 0);
    // Reversed on purpose for the checks below: place p of the polygon holds vertex 3 - p, so a
    // place returned as a vertex number would show.
    const int vertices[] = {3, 2, 1, 0};
    object.AddPolygon(4, 4, vertices);
    // Screen points in the polygon's order.
    const int screen[] = {10, 10, 50, 10, 50, 40, 12, 40};
    int a = 0, b = 0;
    object.NearestPolygonVertex(11, 38, 0, screen, a, b);
    // x: places 0 and 3 tie at 1; nothing along y comes as close. The
    // places become vertex numbers.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 0);
    // Along x the distances are 20, 20, 20 and 18, so place 3 leads until the zeros along y
    // replace it.
    object.NearestPolygonVertex(30, 10, 0, screen, a, b);
    EXPECT_EQ(a, 3);  // y: places 0 and 1 tie at 0 after x found 18
    EXPECT_EQ(b, 2);
    renderKernelDeleteObject(object.GetKernelObject());
}

TEST_F(RenderObjectTest, PlacedObjectsFollowTheirSegment) {
    list.SetScale(Extents(Point3DDouble(0, 0, 0)));  // no size: 250000 per unit
    // The scale is taken here, so the list's scale has to be set first.
    PointRenderObject point(list.GetScale());
    point.BuildPoint(Point3DDouble(0, 0, 0));
    list.AddPlaced(point, Point3DDouble(1, 2, 3), Point3DDouble(0, 1, 0));
    std::int32_t x, y, z;
    // The point was built at the origin, so its position comes from the segment alone: (1, 2, 3)
    // times 250000 with y and z exchanged.
    renderKernelGetObjectBounds(point.GetKernelObject(), &x, &y, &z);
    EXPECT_EQ(x, 250000);
    EXPECT_EQ(y, 750000);
    EXPECT_EQ(z, 500000);
    // The list owned the kernel object and deletes it with the segment.
    list.Remove(&point);
    // The render object outlives its kernel object, and Remove leaves it with no dangling
    // pointers.
    EXPECT_EQ(point.GetSegment(), nullptr);
    EXPECT_EQ(point.GetKernelObject(), nullptr);
    EXPECT_TRUE(list.GetObjectList()->objects.empty());
}

}  // namespace
