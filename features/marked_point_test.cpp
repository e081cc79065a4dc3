/*
 * Checks marks in two settings. The Scene tests place marks on photographs that look at known
 * points, then follow the links between mark, photograph and object point through re-referencing,
 * undo, copying, intersection and repair. The MarkRecords tests build archive bytes by hand and
 * compare them with what a mark writes, then read them back. Both depend on the links being kept
 * on two sides: the mark refers to its point, and the point lists the mark.
 */
#include "features/marked_point.h"

#include "features/feature_scene.h"
#include "features/feature_test_support.h"
#include "model/feature_change.h"
#include "numerics/point_3d_double.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "services/change_agent.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace feature_test;

namespace {

TEST_F(Scene, ReferencingRecordsOneChangeAndResetsBothPoints) {
    ChangeAgent agent;
    View v = LookAt({0, -10, 0}, {0, 0, 0});
    v.photo->SetChangeAgent(&agent);
    ObjectPoint& a = NewPoint();
    ObjectPoint& b = NewPoint();
    MarkedPoint* mark = Mark(a, v, Point2DDouble(100, 200));
    // Closes whatever placing the mark recorded, so that the single pending change counted below
    // comes from SetObjectPoint alone.
    agent.Commit();
    a.SetProcessed(1);
    b.SetProcessed(1);
    mark->SetObjectPoint(&b);
    EXPECT_EQ(agent.PendingCount(), 1);
    EXPECT_FALSE(a.IsProcessed());  // both approximations were reset
    EXPECT_FALSE(b.IsProcessed());
    EXPECT_TRUE(b.HasMark(mark));
    EXPECT_FALSE(a.HasMark(mark));
    // Set again because the re-referencing has just cleared both flags. Without this the checks
    // after Undo would pass on leftover values and would not show that undoing resets the
    // approximations too.
    a.SetProcessed(1);
    b.SetProcessed(1);
    agent.Undo();
    EXPECT_EQ(mark->GetObjectPoint(), &a);
    EXPECT_TRUE(a.HasMark(mark));
    EXPECT_FALSE(b.HasMark(mark));
    EXPECT_FALSE(a.IsProcessed());
    EXPECT_FALSE(b.IsProcessed());
    agent.Commit();
}

TEST_F(Scene, ImageCoordinatesReportFailureAndFiducialCoordinatesChangeNothing) {
    View v = LookAt({0, -10, 0}, {0, 0, 0});
    ObjectPoint& point = NewPoint();
    MarkedPoint* mark = Mark(point, v, Point2DDouble(320, 240));
    Point2DRandom out;
    ASSERT_TRUE(mark->GetImageCoordinates(out));
    // Photo coordinates are measured from the principal point. Pixel rows count downwards while
    // photo y points up, so y is subtracted the other way round from x.
    EXPECT_NEAR(out.x().Value(), 320 * kSx - kPpx, 1e-12);
    EXPECT_NEAR(out.y().Value(), kPpy - 240 * kSy, 1e-12);

    // Without fiducials: zero and false, and the next conversion still works.
    Point2DRandom fid(RandomVariable(5.0), RandomVariable(5.0));
    // The output starts at (5, 5), so the zero below can only have been written by the failing
    // call.
    EXPECT_FALSE(mark->GetFiducialImageCoordinates(fid));
    EXPECT_EQ(fid.x().Value(), 0.0);
    Point2DRandom again;
    ASSERT_TRUE(mark->GetImageCoordinates(again));
    EXPECT_EQ(again.x().Value(), out.x().Value());

    Point2DDouble relative;
    // With this size the pixel (320, 240) is the middle of the image: 320 / 640 and 240 / 480 are
    // both 0.5, which a double holds exactly, so the comparisons need no tolerance.
    v.photo->SetImageSize(640, 480);
    mark->GetRelativeImagePosition(relative);
    EXPECT_EQ(relative.x(), 0.5);
    EXPECT_EQ(relative.y(), 0.5);
    // A mark on no photograph has no image size to divide by and nothing to convert its position,
    // so it reports (-100, -100) for the one and false for the other.
    MarkedPoint loose;
    loose.GetRelativeImagePosition(relative);
    EXPECT_EQ(relative.x(), -100.0);
    EXPECT_FALSE(loose.GetImageCoordinates(again));
}

// A copy holds a ray of its own: it outlives the original and does not
// follow the original's move.
TEST_F(Scene, ACopiedMarkKeepsItsOwnRay) {
    View v = LookAt({0, -10, 0}, {0, 0, 0});
    ObjectPoint& point = NewPoint();
    MarkedPoint* mark = Mark(point, v, Point2DDouble(320, 240));
    const Point3DDouble* ray = mark->GetRayDirection();
    ASSERT_TRUE(ray);
    // Kept by value: the pointer leads to the mark's own cache, which the move below makes out of
    // date.
    const Point3DDouble before = *ray;
    // From here on the point has two marks. The copy dies with this test body, before the fixture
    // is torn down, and so can still take itself off the point's list.
    auto copy = std::make_unique<MarkedPoint>(*mark);
    const Point3DDouble* copied = copy->GetRayDirection();
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, ray);
    mark->SetPosition(Point2DRandom(RandomVariable(10), RandomVariable(20)));
    // The move has made the cached ray invalid, so this call computes it afresh from pixel (10,
    // 20). The copy still stands at (320, 240) and has to give the old direction.
    ASSERT_TRUE(mark->GetRayDirection());
    EXPECT_NE(mark->GetRayDirection()->x(), before.x());
    EXPECT_EQ(copy->GetRayDirection()->x(), before.x());
    EXPECT_EQ(copy->GetRayDirection()->z(), before.z());
}

TEST_F(Scene, IntersectingLeavesTheMarksAlone) {
    // The cameras stand at (-10, -10, 0) and (10, -10, 0) and both look at the origin, so the two
    // rays meet there at a right angle and the intersection is well determined.
    View a = LookAt({-10, -10, 0}, {0, 0, 0}), b = LookAt({10, -10, 0}, {0, 0, 0});
    ObjectPoint& point = NewPoint();
    Mark(point, a, ExactPixel(a, {0, 0, 0}));
    Mark(point, b, ExactPixel(b, {0, 0, 0}));
    // Every live mark is on this registry, so a temporary mark left behind by the intersection
    // would raise the count.
    const int live = MarkedPoint::AllInstances()->count();
    Point3DRandom out;
    ASSERT_TRUE(point.GetApproximation(out));
    EXPECT_GE(point.GetMaxMissDistance(), 0.0);
    EXPECT_GE(point.GetMaxRayAngle(), 0);
    EXPECT_EQ(MarkedPoint::AllInstances()->count(), live);
    EXPECT_EQ(point.GetMarks()->count(), 2);
}

// Each row damages a fresh mark in one way and runs the check once. With repair 0 the fault is
// only reported and the answer is false. With repair 3 a missing list entry is put back, while a
// mark that lacks its point or its photograph cannot be mended and asks to be deleted through
// deleteMe. A mark that lacks both gives one line only, the one about the point.
TEST_F(Scene, CheckAndRepairTable) {
    View v = LookAt({0, -10, 0}, {0, 0, 0});
    struct Row {
        const char* damage;
        int repair;
        std::vector<std::string> lines;
        bool answer;
        int deleteMe;
    };
    const Row rows[] = {
        {"no point", 0, {"e Marked Point does not have an associated 3D Point."}, false, 0},
        {"no point",
         3,
         {"r Marked Point does not have an associated 3D Point - will be deleted."},
         true,
         1},
        {"unknown to point", 0, {"e Marked Point is not pointed to by its 3D Point."}, false, 0},
        {"unknown to point",
         3,
         {"r Marked Point is now correctly pointed to by its 3D Point."},
         true,
         0},
        {"unknown to photo", 0, {"e Marked Point is not pointed to by its photograph."}, false, 0},
        {"unknown to photo",
         3,
         {"r Marked Point is now correctly pointed to by its photograph."},
         true,
         0},
        {"no photo", 0, {"e Marked Point does not have an associated photograph."}, false, 0},
        {"no photo",
         3,
         {"r Marked Point does not have an associated photograph - will be deleted."},
         true,
         1},
        {"neither", 0, {"e Marked Point does not have an associated 3D Point."}, false, 0},
        {"neither",
         3,
         {"r Marked Point does not have an associated 3D Point - will be deleted."},
         true,
         1},
        {"sound", 0, {}, true, 0},
    };
    for (const Row& row : rows) {
        const std::string damage = row.damage;
        ObjectPoint& point = NewPoint();
        // Belongs to the photograph once it is added there. In the rows that never add it, the
        // test has to delete it itself.
        auto* mark = new MarkedPoint(Point2DRandom(), nullptr, MarkedPoint::NormalMark);
        if (damage != "no photo" && damage != "neither") v.photo->AddMarkedPoint(mark);
        if (damage != "no point" && damage != "neither") mark->SetObjectPoint(&point);
        // Removes one side of the link only: the mark goes on referring to the point, which no
        // longer lists it.
        if (damage == "unknown to point") point.GetMarks()->removeSame(mark);
        if (damage == "unknown to photo") v.photo->GetMarkedPoints()->RemoveSilently(mark);
        VOrdCollect report;
        // Starts at a value that no row expects, which shows that the check also writes the 0.
        int deleteMe = -1;
        bool answer = mark->CheckIntegrity(nullptr, &report, row.repair, &deleteMe);
        EXPECT_EQ(answer, row.answer) << damage << " " << row.repair;
        EXPECT_EQ(deleteMe, row.deleteMe) << damage << " " << row.repair;
        // Has to stop the test on a mismatch, because the loop below uses the report's count to
        // index the expected lines.
        ASSERT_EQ(report.count(), static_cast<int>(row.lines.size()))
            << damage << " " << row.repair;
        for (int i = 0; i < report.count(); ++i)
            EXPECT_STREQ(static_cast<VString*>(report.idAt(i))->gs(), row.lines[i].c_str());
        report.freeAll();
        // Holds for the two rows that mend a list entry. The mark must then be on both lists, not
        // just on the one that was damaged.
        if (row.repair && !row.deleteMe) {
            EXPECT_TRUE(point.HasMark(mark));
            EXPECT_TRUE(v.photo->GetMarkedPoints()->findSame(mark));
        }
        // As the project check does: a mark to delete has left every list.
        if (deleteMe == 1) {
            EXPECT_FALSE(v.photo->GetMarkedPoints()->findSame(mark));
            EXPECT_FALSE(point.HasMark(mark));
            delete mark;
        } else if (v.photo->GetMarkedPoints()->findSame(mark)) {
            // A mark that its photograph still lists is removed through the photograph, its owner.
            // The unrepaired rows without such an entry, for example "unknown to photo" with
            // repair 0, fall through to the plain delete.
            v.photo->RemovePhotoPoint(mark);
        } else {
            delete mark;
        }
    }
}

class MarkRecords : public ArchiveFiles {};

// An object point of version 1.4 with id 9 and nothing else set.
void PointRecord(Golden& g) {
    g.Head("ObjectPoint").D(1.4).Point3R(0, 0, 0).I(0).I(0).I(0).I(0).I(9).I(0);
    g.Null().Null().Null();
}

TEST_F(MarkRecords, GoldenBytesAndVersionGates) {
    ObjectPoint point;
    point.SetId(9);
    // Declared after the point and therefore destroyed before it, so the mark can leave the
    // point's list while the point still exists.
    MarkedPoint mark(Point2DRandom(RandomVariable(12.5, 0.25), RandomVariable(-3.0, 0.25)), nullptr,
                     MarkedPoint::SurfaceMark);
    mark.SetObjectPoint(&point);
    Golden g;
    // Two versions follow each other: 1.3 for the mark itself and 1.2 for the part that holds the
    // position. The type comes last, after the whole record of the point, and SurfaceMark is
    // stored as 2.
    g.Head("MarkedPoint").D(1.3).D(1.2).Point2R(12.5, -3.0, 0.25).Null();
    PointRecord(g);
    g.I(2);
    EXPECT_EQ(Write(&mark), g.bytes());
    {
        std::unique_ptr<VObject> back(Read(g.bytes()));
        ASSERT_TRUE(back && back->isA(MarkedPointCls));
        auto* read = static_cast<MarkedPoint*>(back.get());
        ASSERT_TRUE(read->GetObjectPoint());
        EXPECT_TRUE(read->GetObjectPoint()->HasMark(read));  // the point's list is rebuilt
        EXPECT_EQ(read->GetType(), MarkedPoint::SurfaceMark);
        EXPECT_EQ(Write(read), g.bytes());
        ExpectEveryCutRefused(g.bytes());
        // Nothing else owns the point that was read in. Being declared later than back, it is
        // destroyed first and makes the mark forget it, so the mark's destructor does not reach
        // for a dead point.
        std::unique_ptr<ObjectPoint> readPoint(read->GetObjectPoint());
    }

    struct Gate {
        double version;
        bool body;
        bool type;
    };
    // Version 1.0 stores the bare position, without the inner version and the null reference that
    // 1.1 and 1.2 have. None of the three stores a type, so the mark has to keep 0, NormalMark.
    for (Gate gate : {Gate{1.0, false, false}, Gate{1.1, true, false}, Gate{1.2, true, false}}) {
        Golden old;
        old.Head("MarkedPoint").D(gate.version);
        if (gate.body)
            old.D(1.2).Point2R(4.0, 5.0).Null();
        else
            old.Point2R(4.0, 5.0);
        PointRecord(old);
        std::unique_ptr<VObject> back(Read(old.bytes()));
        ASSERT_TRUE(back) << gate.version;
        auto* read = static_cast<MarkedPoint*>(back.get());
        EXPECT_EQ(read->GetType(), 0);
        Point2DRandom p;
        read->GetPosition(p);
        EXPECT_EQ(p.y().Value(), 5.0) << gate.version;
        std::unique_ptr<ObjectPoint> readPoint(read->GetObjectPoint());
    }
    // A kind of mark this program does not know (a damaged or later file)
    // is kept as stored and written back so.
    for (int stored : {16, -3}) {
        Golden odd;
        // Both references are null, so the record also shows that a mark without a point can be
        // read and written.
        odd.Head("MarkedPoint").D(1.3).D(1.2).Point2R(1.0, 2.0).Null().Null().I(stored);
        std::unique_ptr<VObject> back(Read(odd.bytes()));
        ASSERT_TRUE(back) << stored;
        EXPECT_EQ(static_cast<int>(static_cast<MarkedPoint*>(back.get())->GetType()), stored);
        EXPECT_EQ(Write(back.get()), odd.bytes()) << stored;
    }
    // These lie just outside the accepted versions, 1.0 to 1.3. The delete matters only if Read
    // wrongly returns an object.
    for (double bad : {0.9, 1.4}) {
        Golden b;
        b.Head("MarkedPoint").D(bad).D(1.2).Point2R(0, 0).Null().Null().I(0);
        EXPECT_THROW(delete Read(b.bytes()), VersionException) << bad;
    }
}

}  // namespace
