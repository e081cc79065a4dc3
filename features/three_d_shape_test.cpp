#include "features/three_d_shape.h"

#include "features/feature_test_support.h"
#include "features/geom_line.h"
#include "features/geom_point.h"
#include "features/polygon_data.h"
#include "features/world_object.h"
#include "numerics/extents.h"
#include "numerics/point_3d_double.h"
#include "platform/mfc/c_not_supported_exception.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/message_box.h"
#include "services/units.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using feature_test::Bytes;
using feature_test::Golden;

namespace {

// Each corner gets a vertex object of its own, even when two have equal coordinates, so any
// sharing seen later is the shape's work. The polygon does not free its vertices; a shape must
// take them over or the test must delete them.
PolygonData* Face(std::initializer_list<std::array<double, 3>> corners) {
    auto* face = new PolygonData;
    for (const auto& c : corners) face->AddVertex(new Point3DDouble(c[0], c[1], c[2]));
    return face;
}

// Starts at the origin, so several of these lines in one shape have that vertex in common.
GeomLine* LineTo(double x, double y, double z) {
    auto* line = new GeomLine;
    line->AddVertex(new Point3DDouble(0, 0, 0));
    line->AddVertex(new Point3DDouble(x, y, z));
    return line;
}

GeomPoint* Named(const char* name, double x, double y, double z, double precision = 0.0) {
    auto* p = new GeomPoint(new Point3DDouble(x, y, z));
    p->SetName(name);
    p->SetPrecision(precision);
    return p;
}

// The shape must have a point list and i must lie within it; nothing is checked here.
const char* NameOf(const ThreeDShape& shape, int i) {
    return static_cast<GeomPoint*>(shape.GetPoints()->idAt(i))->GetName().gs();
}

TEST(ThreeDShape, FeaturesShareVerticesOfEqualCoordinates) {
    ThreeDShape shape("two faces");
    shape.AddFace(Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    shape.AddFace(Face({{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(shape.GetNumFaces(), 2);
    // The vertex list is now (0,0,0), (1,0,0), (1,1,0), (0,1,0): three from the first face and one
    // from the second.
    EXPECT_EQ(shape.GetNumVertices(), 4);  // the shared edge is stored once
    PolygonData* first = shape.GetFace(0);
    PolygonData* second = shape.GetFace(1);
    // Compares pointers: the corners must be the same object, not merely lie at the same place.
    EXPECT_EQ(first->GetVertex(0), second->GetVertex(0));
    EXPECT_EQ(first->GetVertex(2), second->GetVertex(1));
    EXPECT_EQ(shape.IndexOfVertex(second->GetVertex(2)), 3);
    EXPECT_EQ(shape.IndexOfFace(second), 1);

    // A named point and a line on existing vertices add none.
    shape.AddPoint(Named("corner", 1, 1, 0));
    auto* diagonal = new GeomLine;
    diagonal->AddVertex(new Point3DDouble(1, 0, 0));
    diagonal->AddVertex(new Point3DDouble(0, 1, 0));
    shape.AddLine(diagonal);
    EXPECT_EQ(shape.GetNumVertices(), 4);
    // Two faces, one line and one point.
    EXPECT_EQ(shape.GetNumPolygons(), 4);
    EXPECT_EQ(shape.FindPointAt(first->GetVertex(2)), shape.GetPoints()->idAt(0));
    Extents e = shape.GetExtents();
    // The box measures 1 by 1 by 0, and its size is the length of the diagonal.
    EXPECT_NEAR(e.GetSize(), std::sqrt(2.0), 1e-15);
    EXPECT_THROW(ThreeDShape copy(shape), CNotSupportedException);
}

// Faces added together share their corners exactly as faces added one by
// one do: with the shape's vertices, with each other, within one face, and
// 0 with -0.
TEST(ThreeDShape, FacesAddedTogetherShareVerticesAsOneByOne) {
    // Builds new faces at each call, because each shape takes ownership of what it is given.
    auto faces = [] {
        return std::vector<PolygonData*>{
            Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}),
            Face({{-0.0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 0}}),
            Face({{2, 2, 2}, {1, 0, 0}, {5, 5, 5}}),
        };
    };
    ThreeDShape one("one by one"), together("together");
    // Puts (5,5,5) into both shapes beforehand, so the last corner of the third face has to be
    // matched with a vertex that was there before the faces.
    for (ThreeDShape* shape : {&one, &together}) shape->AddPoint(Named("top", 5, 5, 5));
    for (PolygonData* face : faces()) one.AddFace(face);
    together.AddFaces(faces());
    ASSERT_EQ(together.GetNumFaces(), 3);
    ASSERT_EQ(together.GetNumVertices(), one.GetNumVertices());
    // (5,5,5) from the point, then (0,0,0), (1,0,0), (1,1,0), (0,1,0) and (2,2,2) from ten
    // corners.
    EXPECT_EQ(together.GetNumVertices(), 6);
    // The two shapes hold different objects, so the corners are compared by their position in each
    // vertex list. This also proves that both ways append the vertices in the same order.
    for (int f = 0; f < 3; ++f)
        for (int v = 0; v < one.GetFace(f)->NumVertices(); ++v)
            EXPECT_EQ(together.IndexOfVertex(together.GetFace(f)->GetVertex(v)),
                      one.IndexOfVertex(one.GetFace(f)->GetVertex(v)))
                << "face " << f << " corner " << v;
}

TEST(ThreeDShape, NameVerticesNamesTheThreeAxesInVertexOrder) {
    ThreeDShape shape;
    // The first line brings the origin and its own end, the other two only their ends, which gives
    // four vertices in the order the names must follow.
    shape.AddLine(LineTo(1, 0, 0));
    shape.AddLine(LineTo(0, 1, 0));
    shape.AddLine(LineTo(0, 0, 1));
    shape.NameVertices();
    ASSERT_EQ(shape.GetPoints()->count(), 4);
    EXPECT_EQ(shape.GetNumVertices(), 4);  // the points share the vertices
    const char* expected[] = {"_c1", "_c2", "_c3", "_c4"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(NameOf(shape, i), expected[i]);
        EXPECT_EQ(static_cast<GeomPoint*>(shape.GetPoints()->idAt(i))->GetPoint(),
                  shape.GetVertex(i));
    }
    // Named points keep their names; a second call adds nothing.
    shape.NameVertices();
    EXPECT_EQ(shape.GetPoints()->count(), 4);
    EXPECT_STREQ(NameOf(shape, 3), "_c4");
}

// The distances from the origin are 5, 1 and 1. The precisions cover the three cases of an unset
// value: zero, negative and too small to count.
TEST(ThreeDShape, FindingNamedPoints) {
    ThreeDShape shape;
    shape.AddPoint(Named("", 5, 0, 0));
    shape.AddPoint(Named("near", 1, 0, 0, -0.01));
    shape.AddPoint(Named("tie", -1, 0, 0, 1e-11));
    Point3DDouble origin(0, 0, 0);
    EXPECT_STREQ(shape.FindNearestPoint(origin, -1.0)->GetName().gs(), "near");  // first of a tie
    EXPECT_EQ(shape.FindNearestPoint(origin, 0.0), nullptr);
    EXPECT_EQ(shape.FindNearestPoint(origin, 1.0), nullptr);  // strictly closer
    // Seen from (4,0,0) the points are 1, 3 and 5 away, so only the unnamed one lies within 1.5; a
    // missing name does not exclude it.
    EXPECT_STREQ(shape.FindNearestPoint(Point3DDouble(4, 0, 0), 1.5)->GetName().gs(), "");
    EXPECT_EQ(shape.FindPointByName(VString("")), nullptr);
    EXPECT_STREQ(shape.FindPointByName(VString("tie"))->GetName().gs(), "tie");
    EXPECT_EQ(shape.FindPointByName(VString("TIE")), nullptr);

    shape.SetPrecisionWhereUnset(0.25);
    auto precision = [&](int i) {
        return static_cast<GeomPoint*>(shape.GetPoints()->idAt(i))->GetPrecision();
    };
    EXPECT_EQ(precision(0), 0.25);
    // A negative precision counts as set and survives, whereas 0 and 1e-11 were replaced.
    EXPECT_EQ(precision(1), -0.01);
    EXPECT_EQ(precision(2), 0.25);
}

TEST(ReferenceGeometry, VerticesNormalsAndEquality) {
    GeomLine empty;
    EXPECT_EQ(empty.GetVertex(0), nullptr);
    EXPECT_EQ(empty.NumVertices(), 0);
    EXPECT_EQ(empty.GetColour(), 4);
    EXPECT_EQ(GeomPoint().GetColour(), 0);

    std::unique_ptr<PolygonData> triangle(Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    Point3DDouble n;
    triangle->GetNormal(n);
    EXPECT_EQ(n.x(), 0.0);
    EXPECT_EQ(n.y(), 0.0);
    // The corners run counter-clockwise seen from above, so the unit normal points up.
    EXPECT_EQ(n.z(), 1.0);
    std::unique_ptr<PolygonData> collinear(Face({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
    collinear->GetNormal(n);
    // Corners on one line span no plane; the normal is then the zero vector and not a division by
    // zero.
    EXPECT_EQ(n.norm(), 0.0);
    // No shape owns these vertices, so they are deleted by hand while the polygons can still name
    // them.
    for (int i = 0; i < 3; ++i) {
        delete triangle->GetVertex(i);
        delete collinear->GetVertex(i);
    }

    Point3DDouble* shared = new Point3DDouble(1, 2, 3);
    // Points a and c hold the same vertex object and b holds an equal one, which separates
    // identity from equal coordinates.
    GeomPoint a(shared), b(new Point3DDouble(1, 2, 3)), c(shared);
    EXPECT_FALSE(a.isEqual(&b));  // same place, other vertex object
    EXPECT_TRUE(a.isEqual(&c));
    GeomPoint copy(a);
    // Copying a point makes a new vertex, so the copy's vertex needs a delete of its own.
    EXPECT_NE(copy.GetPoint(), shared);
    EXPECT_EQ(copy.GetColour(), 4);
    // Held by both a and c, but deleted once.
    delete shared;
    delete b.GetPoint();
    delete copy.GetPoint();
}

TEST(ReferenceGeometry, MovingALinkedPolygonMovesTheSharedVertices) {
    ThreeDShape shape;
    shape.AddFace(Face({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    shape.AddFace(Face({{0, 0, 0}, {1, 1, 0}, {0, 1, 5}}));
    PolygonData* bottom = shape.GetFace(0);
    // Linking makes a move of the bottom face carry the second face along.
    bottom->AddLinkedPolygon(shape.GetFace(1));
    std::unique_ptr<VOrdCollect> all(bottom->AllPoints());
    // Six corners in the two faces, but only four different vertices. The caller owns the returned
    // list, not the points in it.
    EXPECT_EQ(all->count(), 4);
    bottom->MoveAlongAxis(Point3DDouble(7, 8, 2));  // the normal is z alone
    // Only the 2 along the normal counts: the corner at height 5 rises to 7, while the 7 and 8 in
    // the offset have no effect.
    EXPECT_EQ(shape.GetVertex(3)->z(), 7.0);
    // This vertex belongs to both faces. A height of 2 and not 4 shows that it was moved once.
    EXPECT_EQ(shape.GetVertex(0)->z(), 2.0);
    EXPECT_EQ(shape.GetVertex(0)->x(), 0.0);
}

TEST(ReferenceGeometry, ConvertingToMetresConvertsPrecisionsToo) {
    ThreeDShape shape;
    shape.AddPoint(Named("a", 1000, -250, 5, 2.0));
    Units mm;
    mm.SetUnit(Units::kMillimetres);
    shape.ConvertToMetres(mm);
    auto* p = static_cast<GeomPoint*>(shape.GetPoints()->idAt(0));
    EXPECT_DOUBLE_EQ(p->GetPoint()->x(), 1.0);
    EXPECT_DOUBLE_EQ(p->GetPoint()->y(), -0.25);
    // The precision of 2 millimetres is scaled like the coordinates.
    EXPECT_DOUBLE_EQ(p->GetPrecision(), 0.002);
}

class ShapeRecords : public feature_test::ArchiveFiles {};

// A triangle whose corners are all named points, with a name.
Bytes ShapeGolden() {
    // Spells out the record field by field in the order putTo writes it: version, vertex count,
    // face count, then the vertices.
    Golden g;
    g.Head("ThreeDShape").D(1.1).I(3).I(1);
    g.List(3);
    // NextObject is asked before each point is written, so a, b and c hold the numbers by which
    // later records refer back to these three vertices.
    int a = g.NextObject();
    g.Point3D(0, 0, 0);
    int b = g.NextObject();
    g.Point3D(2, 0, 0);
    int c = g.NextObject();
    g.Point3D(0, 2, 0);
    // The polygon's corners are references and not new points, which is how sharing is kept in the
    // file. Colour 7 and an empty list of linked polygons complete it.
    g.List(1).Head("PolygonData").D(1.2).D(1.0).I(7).List(3).Ref(a).Ref(b).Ref(c).List(0);
    // The name, kind 1, and a null for the line list that this shape never created.
    g.String("shape.dxf").I(1).Null();
    g.List(3);
    const char* names[] = {"A", "B", "C"};
    int vertices[] = {a, b, c};
    for (int i = 0; i < 3; ++i)
        g.Head("GeomPoint").D(1.2).D(1.0).I(4).List(1).Ref(vertices[i]).String(names[i]).D(0.5 * i);
    return g.bytes();
}

// Goes from objects to bytes, back to objects and to bytes again, so an error made alike in
// writing and reading would still show against the hand-built record.
TEST_F(ShapeRecords, ShapeGoldenBytesKeepTheSharing) {
    ThreeDShape shape("shape.dxf");
    PolygonData* face = Face({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    face->SetColour(7);
    shape.AddFace(face);
    shape.AddPoint(Named("A", 0, 0, 0, 0.0));
    shape.AddPoint(Named("B", 2, 0, 0, 0.5));
    shape.AddPoint(Named("C", 0, 2, 0, 1.0));
    const Bytes golden = ShapeGolden();
    EXPECT_EQ(Write(&shape), golden);

    std::unique_ptr<VObject> back(Read(golden));
    ASSERT_TRUE(back && back->isA(ThreeDShapeCls));
    auto* read = static_cast<ThreeDShape*>(back.get());
    EXPECT_EQ(read->GetNumVertices(), 3);
    // The references must come back as the shape's own vertex objects, not as copies.
    EXPECT_EQ(read->GetFace(0)->GetVertex(1), read->GetVertex(1));
    EXPECT_EQ(static_cast<GeomPoint*>(read->GetPoints()->idAt(2))->GetPoint(), read->GetVertex(2));
    EXPECT_EQ(read->GetFace(0)->GetColour(), 7);
    EXPECT_STREQ(read->GetName()->gs(), "shape.dxf");
    // Equal bytes also show that reading added no points: each vertex already had a named one.
    EXPECT_EQ(Write(read), golden);

    // Every cut of the file is refused cleanly.
    ExpectEveryCutRefused(golden);
}

// A 1.0 record stops after kind. Here it holds two vertices, no faces and no name, so the points
// found afterwards can only come from NameVertices at the end of the read.
TEST_F(ShapeRecords, OldShapeGainsNamedPointsForEveryVertex) {
    Golden g;
    g.Head("ThreeDShape")
        .D(1.0)
        .I(2)
        .I(0)
        .List(2)
        .Point3D(1, 0, 0)
        .Point3D(0, 1, 0)
        .Null()
        .Null()
        .I(1);
    std::unique_ptr<VObject> back(Read(g.bytes()));
    ASSERT_TRUE(back);
    auto* shape = static_cast<ThreeDShape*>(back.get());
    ASSERT_TRUE(shape->GetPoints());
    ASSERT_EQ(shape->GetPoints()->count(), 2);
    EXPECT_STREQ(NameOf(*shape, 0), "_c1");
    // The old record has no line list, and reading does not make up an empty one.
    EXPECT_EQ(shape->GetLines(), nullptr);
}

TEST_F(ShapeRecords, ReadingNamesUnnamedPointsFromOneCounterAndKeepsOthers) {
    // The counter runs across everything this program reads: this test is
    // the only one of this program that reads unnamed points.
    Golden v10, v11, named;
    v10.Head("GeomPoint").D(1.0).D(1.0).I(4).List(1).Point3D(1, 2, 3);
    v11.Head("GeomPoint").D(1.1).D(1.0).I(4).List(1).Point3D(1, 2, 3).String("");
    named.Head("GeomPoint").D(1.1).D(1.0).I(4).List(1).Point3D(1, 2, 3).String("T7");
    const char* expected[] = {"cp1", "cp2", "T7", "cp3"};
    // Version 1.0 has no name field and 1.1 stores an empty one; both draw from the counter. The
    // stored "T7" uses up no number, so the repeated first file gets "cp3".
    const Bytes* files[] = {&v10.bytes(), &v11.bytes(), &named.bytes(), &v10.bytes()};
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<VObject> back(Read(*files[i]));
        ASSERT_TRUE(back && back->isA(GeomPointCls));
        auto* p = static_cast<GeomPoint*>(back.get());
        EXPECT_STREQ(p->GetName().gs(), expected[i]);
        // Neither of these versions stores a precision, so it reads as 0.
        EXPECT_EQ(p->GetPrecision(), 0.0);
        EXPECT_EQ(p->GetPoint()->z(), 3.0);
        // Read without a shape, the point's vertex has no other owner.
        delete p->GetPoint();
    }
}

// Version 1.0 has no list of linked polygons and 1.1 stores a null one. Both must give a polygon
// with an empty list, not a null pointer.
TEST_F(ShapeRecords, OldPolygonLayoutsAndTheLinkedList) {
    Golden v10, v11;
    v10.Head("PolygonData").D(1.0).I(9).I(0).List(1).Point3D(1, 1, 1);
    v11.Head("PolygonData").D(1.1).I(9).I(0).List(1).Point3D(1, 1, 1).Null();
    for (const Bytes* bytes : {&v10.bytes(), &v11.bytes()}) {
        std::unique_ptr<VObject> back(Read(*bytes));
        ASSERT_TRUE(back && back->isA(PolygonDataCls));
        auto* p = static_cast<PolygonData*>(back.get());
        EXPECT_EQ(p->GetColour(), 9);
        ASSERT_EQ(p->NumVertices(), 1);
        ASSERT_TRUE(p->GetLinkedPolygons());
        EXPECT_EQ(p->GetLinkedPolygons()->count(), 0);
        delete p->GetVertex(0);
    }
}

TEST_F(ShapeRecords, WorldObjectRecords) {
    WorldObject world;
    world.GetPosition() = Point3DDouble(1, 2, 3);
    world.GetAngles() = Point3DDouble(0, 90, 0);
    world.SetLayoutFlag(1);
    Golden g;
    g.Head("WorldObject").D(1.1).Point3D(1, 2, 3).Null().Point3D(0, 90, 0).I(1);
    EXPECT_EQ(Write(&world), g.bytes());
    std::unique_ptr<VObject> back(Read(g.bytes()));
    ASSERT_TRUE(back && back->isA(WorldObjectCls));
    EXPECT_EQ(static_cast<WorldObject*>(back.get())->GetLayoutFlag(), 1);
    EXPECT_EQ(Write(back.get()), g.bytes());

    // Version 1.0 ends before the layout flag, which then reads as 0.
    Golden old;
    old.Head("WorldObject").D(1.0).Point3D(1, 2, 3).Null().Point3D(0, 0, 0);
    std::unique_ptr<VObject> oldBack(Read(old.bytes()));
    ASSERT_TRUE(oldBack);
    EXPECT_EQ(static_cast<WorldObject*>(oldBack.get())->GetLayoutFlag(), 0);
    EXPECT_EQ(static_cast<WorldObject*>(oldBack.get())->GetPosition().y(), 2.0);
}

TEST_F(ShapeRecords, VersionsOutsideTheirRangeAreRefused) {
    // Each record carries a version just above the newest its class accepts; for the shape that is
    // 1.2 after 1.1.
    Golden feature, line, point, polygon, shape, world;
    feature.Head("GeomFeature").D(1.1).I(4).Null();
    line.Head("GeomLine").D(1.1).D(1.0).I(4).Null();
    point.Head("GeomPoint").D(1.3).D(1.0).I(4).Null();
    polygon.Head("PolygonData").D(1.3).D(1.0).I(4).Null().Null();
    shape.Head("ThreeDShape").D(1.2).I(0).I(0).Null().Null().Null().I(1);
    world.Head("WorldObject").D(1.2).Point3D(0, 0, 0).Null().Point3D(0, 0, 0).I(0);
    for (const Golden* g : {&feature, &line, &point, &polygon, &shape, &world})
        EXPECT_THROW(delete Read(g->bytes()), VersionException);
}

// Feeds text to a WorldObject without a file.
class ControlList : public ::testing::Test {
  protected:
    ThreeDShape* Parse(const std::string& text) {
        world.ParseControlList(text, "targets.txt");
        return world.GetShape();
    }
    // The point list is created with the first point, so both a missing shape and a missing list
    // count as 0.
    int Points() {
        return world.GetShape() && world.GetShape()->GetPoints()
                   ? world.GetShape()->GetPoints()->count()
                   : 0;
    }
    // Declared before world, so the scripted box is in place when world is built and is still
    // there when world is destroyed.
    win32::ScopedScriptedMessageBox boxes;
    WorldObject world;
};

TEST_F(ControlList, ReadsNamedPointsLineByLine) {
    // Covers a comment, a plain line, a line with a precision and surplus words, one with too few
    // numbers, a blank one, and one with a tab, an exponent and a plus sign.
    ThreeDShape* shape = Parse(
        "# corner targets\r\n"
        "A1 0.0 0.0 0.0\r\n"
        "A2 1.25 0.0 0.0 0.002 extra words\r\n"
        "A3 2.0\r\n"
        "   \r\n"
        "A4\t-1e-3 +2 3\n");
    ASSERT_TRUE(shape);
    ASSERT_EQ(Points(), 3);
    EXPECT_STREQ(NameOf(*shape, 0), "A1");
    auto* a2 = static_cast<GeomPoint*>(shape->GetPoints()->idAt(1));
    EXPECT_EQ(a2->GetPoint()->x(), 1.25);
    EXPECT_EQ(a2->GetPrecision(), 0.002);
    // Index 2, because the incomplete A3 line added no point.
    auto* a4 = static_cast<GeomPoint*>(shape->GetPoints()->idAt(2));
    EXPECT_EQ(a4->GetPoint()->x(), -1e-3);
    EXPECT_EQ(a4->GetPoint()->y(), 2.0);
    EXPECT_EQ(a4->GetPrecision(), 0.0);
    // Only the A3 line is reported; the comment and the blank line pass without a message.
    EXPECT_EQ(boxes->countString(930), 1);
    ASSERT_TRUE(boxes->last());
    EXPECT_NE(boxes->last()->request.text.find("A3 2.0"), std::string::npos);
    EXPECT_STREQ(shape->GetName()->gs(), "targets.txt");
}

TEST_F(ControlList, CommentsAndBlankLinesGiveAShapeWithoutPoints) {
    ASSERT_TRUE(Parse("# only\n\n#  comments\n  \t \n"));
    // The shape exists, but without a first point its list was never created.
    EXPECT_EQ(world.GetShape()->GetPoints(), nullptr);
    EXPECT_EQ(boxes->countString(930), 0);
}

TEST_F(ControlList, LongNamesAreRefusedAndLongLinesStayWhole) {
    // 79 characters is the longest name accepted, and 80 is refused.
    const std::string longest(79, 'n');
    const std::string tooLong(80, 'x');
    // A line far longer than a line buffer: one point, and its tail is
    // never read as further points.
    const std::string wide = "W1 1 2 3 0.5" + std::string(300, ' ') + "B2 4 5 6 7";
    Parse(longest + " 1 2 3\n" + tooLong + " 1 2 3\n" + wide + "\n");
    ASSERT_EQ(Points(), 2);
    EXPECT_EQ(world.GetShape()->GetName()->str(), "targets.txt");
    EXPECT_EQ(NameOf(*world.GetShape(), 0), longest);
    // The second point is W1: the refused name left no gap, and the words after W1's precision
    // were ignored.
    EXPECT_STREQ(NameOf(*world.GetShape(), 1), "W1");
    EXPECT_EQ(boxes->countString(930), 1);
}

TEST_F(ControlList, NamesHoldingANulByteAreRefused) {
    using namespace std::string_literals;
    // A NUL first would name no point; one inside would end the name early
    // and let bytes past the 79th slip through the length check.
    Parse("\0 1 2 3\n"s + "N\0x 4 5 6\n"s + std::string(70, 'n') + "\0"s + std::string(20, 'n') +
          " 7 8 9\nok 1 1 1\n"s);
    ASSERT_EQ(Points(), 1);
    EXPECT_STREQ(NameOf(*world.GetShape(), 0), "ok");
    // Three lines are refused, yet they share one box. The last name has 91 bytes but only 70
    // before its NUL, so a length taken up to the NUL would let it pass.
    EXPECT_EQ(boxes->countString(930), 1);
}

TEST_F(ControlList, BadLinesAreToldInOneBox) {
    std::string text = "A 1 2 3\n";
    for (int i = 0; i < 8; ++i) text += "bad" + std::to_string(i) + " 1\n";
    Parse(text);
    EXPECT_EQ(Points(), 1);
    ASSERT_EQ(boxes->countString(930), 1);
    const std::string& shown = boxes->last()->request.text;
    // Eight lines are bad: the box quotes the first five, bad0 to bad4, and counts the other 3.
    EXPECT_NE(shown.find("bad0 1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("bad4 1"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("bad5"), std::string::npos) << shown;
    EXPECT_NE(shown.find("(3 more)"), std::string::npos) << shown;
}

TEST_F(ControlList, UnreadableFileShowsItsMessageAndGivesNoShape) {
    WorldObject missing("/nonexistent/folder/points.txt");
    EXPECT_EQ(missing.HasShape(), 0);
    EXPECT_EQ(boxes->countString(931), 1);
    // Without an installed reader a PLG or DXF file gives no shape either.
    WorldObject dxf("/nonexistent/model.DXF");
    EXPECT_EQ(dxf.HasShape(), 0);

    const std::string path = ::testing::TempDir() + "/points.ctl";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // WorldObject opens the file.
    std::ofstream(path) << "P 1 2 3 0.1\n";
    WorldObject file(path.c_str());
    ASSERT_EQ(file.HasShape(), 1);
    EXPECT_EQ(file.GetShape()->GetPoints()->count(), 1);
    std::remove(path.c_str());
}

}  // namespace
