/*
 * Builds a store from a small shape and reads the results back from the kernel objects: their
 * number, the scale, the colours, a changed point state, and a rebuild with lines switched off.
 */
#include "planning/shape_render_store.h"

#include <gtest/gtest.h>

#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "numerics/point_3d_double.h"
#include "planning/planner_test_support.h"
#include "planning/point_render_object.h"
#include "platform/views/v_ord_collect.h"

namespace {

// A two-vertex face (drawn in the wire-frame colour), a line and a named
// point; the extents are (2, 5, 5).
GeomPoint* Fill(ThreeDShape& shape) {
    Point3DDouble* v[3] = {new Point3DDouble(0, 0, 0), new Point3DDouble(2, 5, 0),
                           new Point3DDouble(0, 0, 5)};
    // The face, the line and the point below reuse these same vertex pointers, so each feature
    // refers to vertices the shape holds.
    for (Point3DDouble* p : v) shape.AddVertex(p);
    auto* face = new PolygonData;
    face->AddVertex(v[0]);
    face->AddVertex(v[1]);
    face->SetColour(0x1007);
    shape.AddFace(face);
    auto* line = new GeomLine;
    line->AddVertex(v[0]);
    line->AddVertex(v[2]);
    shape.AddLine(line);
    auto* point = new GeomPoint(v[2]);
    shape.AddPoint(point);
    return point;
}

std::uint32_t Colour(const RenderKernelObject* object) {
    std::uint32_t word = 0;
    // Asks for the colour of polygon 0 alone; the null pointers and the size 0 leave out its
    // vertex indices.
    renderKernelGetPolygon(object, 0, &word, nullptr, nullptr, 0);
    return word;
}

TEST(ShapeRenderStore, BuildsScalesAndRebuildsOnTheSameList) {
    plannertest::ScopedSettings settings;
    ThreeDShape shape("box.dxf");
    GeomPoint* point = Fill(shape);
    ShapeRenderStore store(&shape);
    EXPECT_EQ(store.Count(), 3);
    EXPECT_DOUBLE_EQ(store.GetRenderList()->GetScale(), 50000.0);
    const auto& objects = store.GetRenderList()->GetObjectList()->objects;
    // Build adds points, then lines, then faces, so index 0 is the named point, 1 the line and 2
    // the face.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(Colour(objects[0]), 5u);  // the named point
    EXPECT_EQ(Colour(objects[2]), 4u);  // a face of two vertices

    // The state changes the existing object, so its colour goes from 5 to 1 without a rebuild.
    store.SetPointState(point, PointRenderObject::kReferencePoint, 1);
    EXPECT_EQ(Colour(objects[0]), 1u);

    RenderList* list = store.GetRenderList();
    store.SetShowLines(0);
    store.Rebuild();
    EXPECT_EQ(store.GetRenderList(), list);
    // The point and the face remain once the line is left out.
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(list->GetObjectList()->objects.size(), 2u);
}

}  // namespace
