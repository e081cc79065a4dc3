/*
 * Checks planes, bounding boxes, transform results and class records against values worked out by
 * hand. The table of plane pairs is built by a helper that keeps each normal at its given length,
 * and coordinates are compared to within 1e-12 under a label that names the failing step. The box
 * test is one running sequence: its expectations rest on the points and scalings applied earlier,
 * so its steps cannot be reordered. The last two tests cover who owns a transform's result and how
 * classes are found and constructed through their records.
 */
#include "numerics/plane_3d.h"

#include "numerics/dia_matrix_double.h"
#include "numerics/extents.h"
#include "numerics/point_2d_random.h"
#include "numerics/point.h"
#include "numerics/sym_matrix_double.h"
#include "numerics/transform.h"
#include "platform/testsupport/near_matchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void expectNear(const Point3DDouble& p, double x, double y, double z, const char* what) {
    EXPECT_THAT(p, testsupport::PointNear(Point3DDouble(x, y, z), 1e-12)) << what;
}

// Goes through Set, which stores the normal as given, so the table can hold long, opposite and
// zero normals.
Plane3D plane(double nx, double ny, double nz, double d) {
    Plane3D p;
    p.Set(Point3DDouble(nx, ny, nz), d);
    return p;
}

}  // namespace

TEST(Plane3D, FromPoints) {
    Plane3D p;
    Point3DDouble normal;
    // Starts at 1 so that the 0 expected below can only come from Get.
    double d = 1.0;
    p.Get(normal, &d);
    expectNear(normal, 0, 0, 0, "new plane");
    EXPECT_EQ(d, 0.0);

    // z = 2: the unit normal of (p1 - p3) x (p2 - p3) and the offset.
    ASSERT_EQ(p.FromPoints(Point3DDouble(1, 0, 2), Point3DDouble(0, 1, 2), Point3DDouble(0, 0, 2)),
              1);
    p.Get(normal, &d);
    expectNear(normal, 0, 0, 1, "normal");
    EXPECT_DOUBLE_EQ(d, -2.0);

    // Collinear points: 0, and the normal holds the cross product as it is.
    Plane3D q;
    // Here p1 - p3 = (-2, -2, -2) and p2 - p3 = (-1, -1, -1), whose cross product is (0, 0, 0) and
    // cannot be normalised.
    EXPECT_EQ(q.FromPoints(Point3DDouble(0, 0, 0), Point3DDouble(1, 1, 1), Point3DDouble(2, 2, 2)),
              0);
    q.Get(normal, &d);
    expectNear(normal, 0, 0, 0, "collinear");
}

// Parallel planes are decided on unit normals: the planes count as parallel
// when their normals are less than 1e-10 radians apart, so planes at 1e-6
// radians intersect, whatever the length of the normals given.
TEST(Plane3D, IntersectTable) {
    const double a = 1e-6;
    struct Case {
        const char* name;
        Plane3D p, q;
        int result;
        double px, py, pz, dx, dy, dz;
    };
    // Columns after the two planes: the result, the point, the direction. For x = 1 and y = 2 the
    // direction is (1, 0, 0) x (0, 1, 0) = (0, 0, 1), and the point has z = 0 because it lies in
    // the plane through the origin orthogonal to that direction. At 1e-6 radians the cross product
    // is (-sin a, 0, 0), which normalises to (-1, 0, 0). Exchanging p and q would turn the sign of
    // the direction.
    const Case cases[] = {
        {"x = 1 and y = 2", plane(1, 0, 0, -1), plane(0, 1, 0, -2), 1, 1, 2, 0, 0, 0, 1},
        {"long normals", plane(3, 0, 0, -3), plane(0, 5, 0, -10), 1, 1, 2, 0, 0, 0, 1},
        {"1e-6 radians apart", plane(0, 0, 1, 0), plane(0, std::sin(a), std::cos(a), 0), 1, 0, 0, 0,
         -1, 0, 0},
        {"exactly parallel", plane(0, 0, 1, 0), plane(0, 0, 1, -1), 0, 0, 0, 0, 0, 0, 0},
        {"parallel, opposite and long", plane(0, 0, 2, 0), plane(0, 0, -7, 1), 0, 0, 0, 0, 0, 0, 0},
        {"1e-11 radians apart", plane(0, 0, 1, 0), plane(0, 1e-11, 1, 0), 0, 0, 0, 0, 0, 0, 0},
        {"no normal", plane(0, 0, 0, 1), plane(0, 0, 1, 0), 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 9s differ from every expected coordinate, so an output left unwritten by a
        // successful call fails the comparison.
        Point3DDouble point(9, 9, 9), direction(9, 9, 9);
        EXPECT_EQ(c.p.Intersect(c.q, point, direction), c.result) << c.name;
        // Intersect writes its outputs only on success; the zeros in the failing rows are fillers
        // and are not compared.
        if (!c.result) continue;
        expectNear(point, c.px, c.py, c.pz, c.name);
        expectNear(direction, c.dx, c.dy, c.dz, c.name);
    }
}

TEST(Extents, GrowsPointByPoint) {
    Extents e;
    // An empty box returns 0 and must leave lo at its 7s.
    Point3DDouble lo(7, 7, 7), hi(8, 8, 8);
    EXPECT_EQ(e.GetExtents(&lo, &hi), 0);
    expectNear(lo, 7, 7, 7, "untouched");
    expectNear(e.Size(), 0, 0, 0, "empty size");

    Extents one(Point3DDouble(1, 2, 3));
    ASSERT_EQ(one.GetExtents(&lo, &hi), 1);
    expectNear(lo, 1, 2, 3, "single min");
    expectNear(hi, 1, 2, 3, "single max");
    expectNear(one.Size(), 0, 0, 0, "single size");
    EXPECT_EQ(one.GetSize(), 0.0);

    one.Add(Point3DDouble(-1, 5, 3));
    one.Add(Point2DDouble(4, 0));
    // Only the values count: the 9 given with x must not widen the box, whose min x stays -1. This
    // point brings min z down to -3.
    one.Add(Point3DRandom(RandomVariable(0, 9), RandomVariable(0), RandomVariable(-3)));
    ASSERT_EQ(one.GetExtents(&lo, &hi), 1);
    expectNear(lo, -1, 0, -3, "min");
    expectNear(hi, 4, 5, 3, "max");
    expectNear(one.Size(), 5, 5, 6, "size");
    expectNear(one.Center(), 1.5, 2.5, 0, "center");
    EXPECT_DOUBLE_EQ(one.GetSize(), std::sqrt(25.0 + 25.0 + 36.0));

    Extents copy(one), assigned;
    assigned = one;
    // Assigning through a reference to the object itself must keep the box.
    Extents& self = assigned;
    assigned = self;
    ASSERT_EQ(assigned.GetExtents(&lo, &hi), 1);
    expectNear(hi, 4, 5, 3, "assigned to itself");
    copy.Scale(2.0);
    ASSERT_EQ(copy.GetExtents(&lo, &hi), 1);
    expectNear(lo, -2, 0, -6, "scaled min");
    // Scaling is about the origin, not the box's center: max (4, 5, 3) becomes (8, 10, 6).
    expectNear(hi, 8, 10, 6, "scaled max");
    // A negative factor mirrors the box and keeps min below max.
    assigned.Scale(-1.0);
    ASSERT_EQ(assigned.GetExtents(&lo, &hi), 1);
    expectNear(lo, -4, -5, -3, "mirrored min");
    expectNear(hi, 1, 0, 3, "mirrored max");

    one.Reset();
    EXPECT_EQ(one.GetExtents(&lo, &hi), 0);
    expectNear(one.Center(), 0, 0, 0, "reset");
}

namespace {

class ProducingStep : public Transform {
  public:
    // Fills the inherited result with a new object, as a step does when it runs.
    void Run() { result = new Point3DDouble(1, 2, 3); }
};

}  // namespace

TEST(Transform, ResultOutlivesTheStep) {
    auto step = std::make_unique<ProducingStep>();
    EXPECT_EQ(step->GetResult(), nullptr);
    step->Run();
    // The caller owns what GetResult returns: the step is destroyed first, and the object is still
    // read and then deleted through this pointer.
    std::unique_ptr<VObject> result(step->GetResult());
    step.reset();
    ASSERT_TRUE(result->isA(Point3DDoubleCls));
    EXPECT_EQ(static_cast<Point3DDouble&>(*result).z(), 3.0);
}

TEST(ClassRecords, AreRegisteredUnderTheirNames) {
    struct Record {
        const char* name;
        const VClass* cls;
    };
    for (const Record& r :
         {Record{"MatrixDouble", &MatrixDoubleCls}, Record{"SymMatrixDouble", &SymMatrixDoubleCls},
          Record{"DiaMatrixDouble", &DiaMatrixDoubleCls}, Record{"VectorDouble", &VectorDoubleCls},
          Record{"Point2DDouble", &Point2DDoubleCls}, Record{"Point3DDouble", &Point3DDoubleCls},
          Record{"RandomVariable", &RandomVariableCls}, Record{"MatrixRandom", &MatrixRandomCls},
          Record{"VectorRandom", &VectorRandomCls}, Record{"Point2DRandom", &Point2DRandomCls},
          Record{"Point3DRandom", &Point3DRandomCls}, Record{"Transform", &TransformCls},
          Record{"Plane3D", &Plane3DCls}, Record{"Extents", &ExtentsCls},
          Record{"Point", &PointCls}}) {
        // The name must lead to the very same record object, not to an equal one.
        EXPECT_EQ(VClass::find(r.name), r.cls) << r.name;
        // construct hands over a new object, deleted here at the end of each pass; its className
        // must agree with the name it was found under.
        std::unique_ptr<VObject> made(r.cls->construct());
        ASSERT_NE(made, nullptr) << r.name;
        EXPECT_STREQ(made->className(), r.name);
    }
    EXPECT_TRUE(Point3DRandomCls.isA(MatrixRandomCls));
    EXPECT_TRUE(SymMatrixDoubleCls.isA(MatrixDoubleCls));
    // The points are built at their size, so that a record can be read into
    // what the archive creates.
    std::unique_ptr<VObject> point(Point3DDoubleCls.construct());
    EXPECT_EQ(static_cast<Point3DDouble&>(*point).size(), 3);
}
