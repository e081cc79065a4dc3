/*
 * Builds one kernel object from a small shape, once under a DXF name and once under a PLG name,
 * then reads back its sizes, colours, indices and coordinates. Afterwards it moves a vertex and
 * checks that SetVertices carries the change over.
 */
#include "planning/three_d_shape_render_object.h"

#include <gtest/gtest.h>

#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "numerics/point_3d_double.h"
#include "planning/planner_test_support.h"

namespace {

// A triangle face, one line and a named point over four vertices.
void Fill(ThreeDShape& shape) {
    Point3DDouble* v[4] = {new Point3DDouble(0, 0, 0), new Point3DDouble(1, 0, 0),
                           new Point3DDouble(0, 1, 0), new Point3DDouble(0, 0, 2)};
    for (Point3DDouble* p : v) shape.AddVertex(p);
    auto* face = new PolygonData;
    // The face takes v[0] to v[2] in order, which is why its third index is expected to be 2.
    for (int i = 0; i < 3; ++i) face->AddVertex(v[i]);
    face->SetColour(0x1007);
    shape.AddFace(face);
    auto* line = new GeomLine;
    line->AddVertex(v[0]);
    line->AddVertex(v[3]);
    shape.AddLine(line);
    shape.AddPoint(new GeomPoint(v[3]));
}

TEST(ThreeDShapeRenderObject, FacesLinesAndNamedPointsOfAShape) {
    plannertest::ScopedSettings settings;
    // The shape's name is all that differs between the passes; it decides whether the named point
    // is drawn, giving 3 polygons or 2.
    for (const char* name : {"box.dxf", "box.plg"}) {
        ThreeDShape shape(name);
        Fill(shape);
        ThreeDShapeRenderObject object(&shape, 100.0);
        int vertices = 0, polygons = 0;
        renderKernelGetObjectSize(object.GetKernelObject(), &vertices, &polygons);
        EXPECT_EQ(vertices, 4) << name;
        // Named points of a PLG shape are not drawn.
        ASSERT_EQ(polygons, shape.IsPlgShape() ? 2 : 3) << name;
        std::uint32_t colour;
        int count, indices[3];
        renderKernelGetPolygon(object.GetKernelObject(), 0, &colour, &count, indices, 3);
        EXPECT_EQ(colour, 0x1007u);
        EXPECT_EQ(indices[2], 2);
        // Faces are added before lines, so polygon 0 is the triangle and polygon 1 the line.
        renderKernelGetPolygon(object.GetKernelObject(), 1, &colour, &count, indices, 3);
        EXPECT_EQ(colour, 4u);  // lines in the wire-frame colour
        EXPECT_EQ(count, 2);
        std::int32_t x, y, z;
        // Vertex 3 is (0, 0, 2), and at scale 100 its height becomes 200.
        renderKernelGetVertex(object.GetKernelObject(), 3, &x, &y, &z);
        EXPECT_EQ(y, 200);  // the model's z is the kernel's second axis

        // Changes the shape's own vertex in place; the kernel keeps 200 until SetVertices writes 3
        // * 100 = 300.
        shape.GetVertex(3)->z() = 3;
        object.SetVertices(&shape);
        renderKernelGetVertex(object.GetKernelObject(), 3, &x, &y, &z);
        EXPECT_EQ(y, 300);
        renderKernelDeleteObject(object.GetKernelObject());
    }
}

}  // namespace
