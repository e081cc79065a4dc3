/*
 * Tests the layout's file format and its geometry. The file tests build records by hand with Gold,
 * read them through ReadLayout and, for the current version, compare what is written with the same
 * bytes. The other tests set up small layouts with planes facing along z, where the expected
 * positions can be worked out in the head, and check station lookup, the pushing of stations,
 * facing planes, undo and the placing of new planes.
 */
#include "model/camera_layout.h"

#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera_station.h"
#include "model/project_test_support.h"
#include "model/restriction_plane.h"
#include "services/change_agent.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using project_test::Gold;

namespace {

// The caller owns the layout. An object of another class is deleted here and gives null, as does a
// read that yields nothing.
std::unique_ptr<CameraLayout> ReadLayout(const std::string& bytes) {
    VObject* o = project_test::ReadBytes(bytes);
    if (o && !o->isA(CameraLayoutCls)) {
        delete o;
        return nullptr;
    }
    return std::unique_ptr<CameraLayout>(static_cast<CameraLayout*>(o));
}

// A layout record of the version with its optional items.
std::string LayoutFile(double version, bool worldObject, int planes) {
    // The items follow the order in which getFrom reads them, and the two version tests below
    // mirror its conditions.
    Gold g;
    g.Record("CameraLayout");
    g.Double(version);
    if (version > 1.0) g.String("Planned around the tower");
    g.Null();        // default camera
    g.Changable(0);  // stations
    if (version != 1.3) {
        if (worldObject) {
            g.Record("WorldObject");
            g.Double(1.1);
            g.Point3D(1, 2, 3);
            g.Null();  // no shape
            g.Point3D(0, 0, 0.5);
            g.Int(1);
        } else {
            g.Null();
        }
    }
    g.Changable(planes);
    for (int i = 0; i < planes; ++i) {
        g.Record("RestrictionPlane");
        g.Double(1.0);
        g.Point3D(0, 0, -5.0 * i);
        // The normals alternate: plane 0 faces up, and plane 1 stands at z = -5 facing down, so
        // the two can be told apart after reading.
        g.Point3D(0, 0, i % 2 ? -1 : 1);
    }
    return g.Bytes();
}

Point3DDouble StationPosition(CameraStation* s) {
    Point3DRandom p = s->GetPosition();
    return Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value());
}

}  // namespace

TEST(CameraLayoutFile, AWorldObjectAndPlanesReadBackAndWriteByteForByte) {
    // This has to be version 1.4, the one putTo writes; an older record would come back with
    // another version number and could not match byte for byte.
    const std::string golden = LayoutFile(1.4, true, 2);
    auto layout = ReadLayout(golden);
    ASSERT_TRUE(layout);
    EXPECT_STREQ(layout->GetDescription()->gs(), "Planned around the tower");
    ASSERT_TRUE(layout->GetWorldObject());
    EXPECT_DOUBLE_EQ(layout->GetWorldObject()->GetPosition().y(), 2);
    ASSERT_EQ(layout->GetRestrictionPlanes()->count(), 2);
    auto* second = static_cast<RestrictionPlane*>(layout->GetRestrictionPlanes()->idAt(1));
    // The link to the layout is no item of the record built above, so this checks that getFrom
    // sets it.
    EXPECT_EQ(second->GetCameraLayout(), layout.get());
    EXPECT_DOUBLE_EQ(second->GetNormal().z(), -1);
    EXPECT_EQ(project_test::WriteBytes(layout.get()), golden);
}

TEST(CameraLayoutFile, OldVersionsReadWhatTheyStored) {
    // A 1.3 record has no place for a world object, not even a null. A reader that expected one
    // would take the plane collection for it.
    auto v13 = ReadLayout(LayoutFile(1.3, false, 2));
    ASSERT_TRUE(v13);
    EXPECT_EQ(v13->GetWorldObject(), nullptr);
    EXPECT_EQ(v13->GetRestrictionPlanes()->count(), 2);
    auto v10 = ReadLayout(LayoutFile(1.0, false, 0));
    ASSERT_TRUE(v10);
    EXPECT_STREQ(v10->GetDescription()->gs(), "");
    // 1.5 lies above the highest version that getFrom accepts, 1.4.
    EXPECT_THROW(ReadLayout(LayoutFile(1.5, false, 0)), VersionException);
    // A plane that is not a plane is refused.
    std::string bytes = LayoutFile(1.4, false, 0);
    Gold bad;
    bad.Record("CameraLayout");
    bad.Double(1.4);
    bad.String("");
    bad.Null();
    bad.Changable(1);
    // The collection announces one station but a string follows, so the read must yield no layout.
    bad.String("not a station");
    EXPECT_EQ(ReadLayout(bad.Bytes() + "00"), nullptr);
}

TEST(CameraLayout, StationsAreFoundByIndex) {
    CameraLayout layout;
    // NewStation appends the station itself, so it is found at index 0 without a call to
    // AddStation.
    CameraStation* a = layout.NewStation(nullptr);
    EXPECT_EQ(layout.GetStation(0), a);
    EXPECT_EQ(layout.GetStation(1), nullptr);
    EXPECT_EQ(layout.GetStation(-1), nullptr);
    Point3DDouble p = StationPosition(a);
    EXPECT_DOUBLE_EQ(p.x(), 1);
    EXPECT_DOUBLE_EQ(p.z(), 1);
}

TEST(CameraLayout, RestrictionsMoveOnlyStationsBehindAPlane) {
    // z is the starting height and expected the height afterwards, for a plane at z = 0 facing up:
    // a station on the plane stays, one at -2 is lifted to 0, and one at 3 is already in front.
    struct Row {
        double z;
        double expected;
    } rows[] = {{0.0, 0.0}, {-2.0, 0.0}, {3.0, 3.0}};
    for (const Row& r : rows) {
        CameraLayout layout;
        layout.AddRestrictionPlane(
            new RestrictionPlane(Point3DDouble(0, 0, 0), Point3DDouble(0, 0, 1), nullptr, &layout));
        CameraStation* s = layout.NewStation(nullptr);
        s->SetPosition(Point3DRandom(RandomVariable(4.0), RandomVariable(5.0), RandomVariable(r.z)),
                       1);
        layout.ApplyRestrictions();
        Point3DDouble p = StationPosition(s);
        EXPECT_DOUBLE_EQ(p.z(), r.expected) << r.z;
        // The shift runs along the normal (0, 0, 1), so x must keep its 4.
        EXPECT_DOUBLE_EQ(p.x(), 4.0);
    }
}

TEST(CameraLayout, OppositePlanesKeepEachOthersSide) {
    CameraLayout layout;
    auto* floor =
        new RestrictionPlane(Point3DDouble(0, 0, 0), Point3DDouble(0, 0, 1), nullptr, &layout);
    auto* ceiling =
        new RestrictionPlane(Point3DDouble(0, 0, 10), Point3DDouble(0, 0, -1), nullptr, &layout);
    // Both planes must be in the layout before SetPoint is called, because the constraint looks
    // for the facing plane in the layout's collection.
    layout.AddRestrictionPlane(floor);
    layout.AddRestrictionPlane(ceiling);
    // The floor proposed above the ceiling stops at the ceiling.
    floor->SetPoint(Point3DDouble(0, 0, 12));
    EXPECT_DOUBLE_EQ(floor->GetPoint().z(), 10);
    // Below the ceiling the test gives -4 + 10 = 6, which is not negative, so the proposed point
    // is kept.
    floor->SetPoint(Point3DDouble(0, 0, 4));
    EXPECT_DOUBLE_EQ(floor->GetPoint().z(), 4);
}

TEST(CameraLayout, TwoMovesOfAPlaneInOneActionUndoToTheFirstPoint) {
    // Declared before the layout, the agent is destroyed after it, so the layout never outlives
    // the agent it points at.
    ChangeAgent agent;
    CameraLayout layout;
    layout.SetChangeAgent(&agent);
    auto* plane =
        new RestrictionPlane(Point3DDouble(0, 0, 1), Point3DDouble(0, 0, 1), &agent, &layout);
    layout.AddRestrictionPlane(plane);
    // Ends the action of setting up, so that the count below covers the two moves alone.
    agent.Commit();
    plane->SetPoint(Point3DDouble(0, 0, 2));
    plane->SetPoint(Point3DDouble(0, 0, 3));
    // One record for two moves means that the second was merged into the first, so undoing must
    // lead back to 1 and not to the 2 in between.
    EXPECT_EQ(agent.PendingCount(), 1);
    agent.Undo();
    EXPECT_DOUBLE_EQ(plane->GetPoint().z(), 1);
    // The records name the plane: they go before it.
    agent.Commit();
}

TEST(CameraLayout, NewPlanesFaceTheWorldObjectsBox) {
    CameraLayout layout;
    // Made with new because the layout takes ownership and deletes it; an object on the stack
    // would be destroyed twice.
    auto* world = new WorldObject();
    auto* shape = new ThreeDShape("box");
    // The two opposite corners span a box of 4 by 6 by 8 centred on the origin, so a plane facing
    // up belongs at 8 / -2 = -4.
    shape->AddVertex(new Point3DDouble(-2, -3, -4));
    shape->AddVertex(new Point3DDouble(2, 3, 4));
    world->SetShape(shape);
    layout.SetWorldObject(world);
    RestrictionPlane* plane = layout.NewRestrictionPlane(Point3DDouble(0, 0, 1));
    EXPECT_DOUBLE_EQ(plane->GetPoint().z(), -4);
    EXPECT_EQ(layout.GetRestrictionPlanes()->count(), 1);
    CameraStation* s = layout.NewStation(nullptr);
    s->SetPosition(Point3DRandom(RandomVariable(9.0), RandomVariable(0.0), RandomVariable(0.0)), 1);
    Point3DDouble lo, hi;
    // An ASSERT, since lo and hi are worth comparing only if the call filled them. The station at
    // x = 9 lies outside the box, which ends at 2, and raises the upper x, while the lower z still
    // comes from the box.
    ASSERT_EQ(layout.GetExtents().GetExtents(&lo, &hi), 1);
    EXPECT_DOUBLE_EQ(hi.x(), 9);
    EXPECT_DOUBLE_EQ(lo.z(), -4);
}
