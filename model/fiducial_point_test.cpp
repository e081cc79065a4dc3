// Photo points, fiducials and fiducial marks: records, copies, undo and the
// check and repair of their links.
#include "model/fiducial_point.h"

#include "model/camera.h"
#include "model/fiducial.h"
#include "model/gold_bytes.h"
#include "model/photograph.h"
#include "model/photo_point.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "services/change_agent.h"
#include "services/movement_reg_chng.h"
#include "services/registered_object.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Both coordinates get the same variance and fixed flag.
Point2DRandom Pixel(double x, double y, double variance = 0.0, int fixed = 0) {
    return Point2DRandom(RandomVariable(x, variance, fixed), RandomVariable(y, variance, fixed));
}

// Checks the class before the cast: an object of another class is deleted and gives null, and a
// failed read gives null too.
template <class T>
std::unique_ptr<T> Read(const std::string& bytes, const VClass& cls) {
    VObject* read = ReadRecord(bytes);
    if (read && !read->isA(cls)) {
        delete read;
        return nullptr;
    }
    return std::unique_ptr<T>(static_cast<T*>(read));
}

// Index i must exist and the entry must be a VString, as the cast is not checked.
std::string Line(VOrdCollect& log, int i) {
    return static_cast<VString*>(log.idAt(i))->str();
}

}  // namespace

TEST(PhotoPointRecord, GoldenBytesAndVersions) {
    // Different values, variances and flags for x and y show any swap of fields. Writing the point
    // again must give the very same bytes.
    GoldBytes g;
    g.Head("PhotoPoint");
    g.Double(1.2);
    g.RandomPoint("Point2DRandom", {{12.5, 0.25, 0}, {-3.0, 0.5, 1}});
    // The photograph reference, null here, is the last field of a 1.2 record.
    g.Null();
    auto point = Read<PhotoPoint>(g.bytes, PhotoPointCls);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->Position().x().getValue(), 12.5);
    EXPECT_EQ(point->Position().y().fixed(), 1);
    EXPECT_EQ(WriteRecord(point.get()), g.bytes);

    // A 1.1 record has no photograph reference; 1.3 is not readable.
    GoldBytes old;
    old.Head("PhotoPoint");
    old.Double(1.1);
    old.RandomPoint("Point2DRandom", {{1, 0, 0}, {2, 0, 0}});
    EXPECT_TRUE(Read<PhotoPoint>(old.bytes, PhotoPointCls));
    GoldBytes newer;
    newer.Head("PhotoPoint");
    newer.Double(1.3);
    newer.RandomPoint("Point2DRandom", {{1, 0, 0}, {2, 0, 0}});
    newer.Null();
    EXPECT_THROW(Read<PhotoPoint>(newer.bytes, PhotoPointCls), CException);
}

TEST(FiducialPointRecord, GoldenBytesWithItsFiducial) {
    // A mark whose fiducial is written in full inside it; the fiducial's
    // list of marks refers back to the mark.
    GoldBytes g;
    // Keeps the number of the mark's own record, so that the fiducial's list can refer back to it
    // further down.
    const int mark = g.Head("FiducialPoint");
    // Two versions in a row: 1.1 belongs to the mark, 1.2 to the photo point's part inside it.
    g.Double(1.1);
    g.Double(1.2);
    g.RandomPoint("Point2DRandom", {{100, 1, 0}, {200, 1, 0}});
    g.Null();
    g.Head("Fiducial");
    g.Double(1.0);
    g.String("UpperLeft");
    g.DoublePoint("Point2DDouble", {0.0, 24.0});
    g.Head("VOrdCollect");
    g.ListHead(1);
    // The back reference closes the circle: the mark leads to its fiducial, whose list leads to
    // the same mark object and not to a second one.
    g.Ref(mark);
    auto read = Read<FiducialPoint>(g.bytes, FiducialPointCls);
    ASSERT_TRUE(read);
    // The mark does not own its fiducial, so the test takes it over. Being declared later, it is
    // destroyed first, and the mark's destructor then no longer finds it on the registry.
    std::unique_ptr<Fiducial> fiducial(read->GetFiducial());
    ASSERT_TRUE(fiducial);
    EXPECT_EQ(fiducial->GetName().str(), "UpperLeft");
    EXPECT_EQ(fiducial->GetKey(), 0);
    ASSERT_TRUE(fiducial->GetMarks());
    EXPECT_EQ(fiducial->GetMarks()->idAt(0), read.get());
    EXPECT_EQ(WriteRecord(read.get()), g.bytes);

    // A 1.0 mark reads without a fiducial.
    GoldBytes old;
    old.Head("FiducialPoint");
    // With version 1.0 the record stops after the photo point's part, so no fiducial field
    // follows.
    old.Double(1.0);
    old.Double(1.2);
    old.RandomPoint("Point2DRandom", {{1, 0, 0}, {2, 0, 0}});
    old.Null();
    auto plain = Read<FiducialPoint>(old.bytes, FiducialPointCls);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetFiducial(), nullptr);

    // Something other than marks in a fiducial's list is a format error.
    GoldBytes hostile;
    hostile.Head("Fiducial");
    hostile.Double(1.0);
    hostile.String("X");
    hostile.DoublePoint("Point2DDouble", {0.0, 0.0});
    hostile.Head("VOrdCollect");
    hostile.ListHead(1);
    // The class test in Fiducial::getFrom meets a string here and marks the archive as damaged, so
    // no fiducial comes out.
    hostile.String("not a mark");
    EXPECT_FALSE(Read<Fiducial>(hostile.bytes, FiducialCls));
}

TEST(PhotoPointUndo, MovesOfOneActionAndNotices) {
    struct Watcher : VObject {
        // Counts only movement notices; a null notice or one of another class adds nothing.
        void Moved(VObject*, RegisteredChange* notice) {
            moves += notice && notice->isA(MovementRegChngCls) ? 1 : 0;
        }
        int moves = 0;
    } watcher;
    ChangeAgent agent;
    PhotoPoint point(Pixel(1, 2, 0.5, 1), &agent);
    RegisteredObject observer(&point.GetRegistration(), &watcher, &Watcher::Moved);
    point.SetPosition(Pixel(3, 4));
    point.SetPosition(Pixel(5, 6));
    // Both moves belong to the same open action, so they leave one pending record.
    EXPECT_EQ(agent.PendingCount(), 1);
    EXPECT_EQ(watcher.moves, 2);
    agent.Undo();
    // One undo goes back past both moves, to x 1 and not 3, and brings the variance and fixed flag
    // along.
    EXPECT_EQ(point.Position().x().getValue(), 1.0);
    EXPECT_EQ(point.Position().y().variance(), 0.5);
    EXPECT_EQ(point.Position().y().fixed(), 1);
    // A second undo reverses the first, so the point returns to the last position, x 5.
    agent.Undo();
    EXPECT_EQ(point.Position().x().getValue(), 5.0);
    // Empties the agent, so that the check for an empty agent below speaks for the next move
    // alone.
    agent.Commit();
    // Without an agent nothing is recorded, observers are still told.
    point.SetChangeAgent(nullptr);
    point.SetPosition(Pixel(7, 8));
    EXPECT_TRUE(agent.IsEmpty());
    // Two moves, an undo, its reversal and the move without an agent make five notices.
    EXPECT_EQ(watcher.moves, 5);
}

TEST(Fiducial, CopySharesTheMarksInANewList) {
    // Declared before its marks and so destroyed after them, which lets each mark's destructor
    // still leave the list. The marks enter that list through their constructor.
    Fiducial original("Upper", 1, 2);
    FiducialPoint a(Pixel(1, 1), &original, nullptr), b(Pixel(2, 2), &original, nullptr),
        c(Pixel(3, 3), &original, nullptr);
    original.GetKey() = 4;
    Fiducial copy(original);
    EXPECT_EQ(copy.GetKey(), 4);
    ASSERT_EQ(copy.GetMarks()->count(), 3);
    // The lists are separate objects with the same three marks, so dropping the copy's list leaves
    // the original's count at 3.
    EXPECT_NE(copy.GetMarks(), original.GetMarks());
    copy.ClearMarks();
    EXPECT_EQ(copy.GetMarks(), nullptr);
    EXPECT_EQ(original.GetMarks()->count(), 3);
}

TEST(Fiducial, NewPositionRemakesEveryMarkedPhotographsTransform) {
    Camera camera;
    camera.SetHasFiducials(1);
    camera.AddFiducial(new Fiducial("A", 0, 0));
    camera.AddFiducial(new Fiducial("B", 10, 0));
    Photograph one, two;
    for (Photograph* p : {&one, &two}) {
        p->SetImageSize(2000, 1000);
        p->SetCamera(&camera, 0);
        // The marks lie at x 100 and 1100 for fiducials at 0 and 10 mm, so 1000 pixels stand for
        // 10 mm.
        for (int i = 0; i < 2; ++i)
            p->AddFiducialMark(Point2DDouble(100 + 1000 * i, 100),
                               static_cast<Fiducial*>(camera.GetFiducials()->idAt(i)));
        // The transform must exist first, or its being invalid at the end would prove nothing.
        ASSERT_EQ(p->MakeFiducialTransform(), 1);
    }
    // The new position reaches each photograph through its mark of this fiducial: SetPosition
    // calls NotifyPhotograph, which calls FiducialsChanged. The transforms are then invalid until
    // they are made again.
    static_cast<Fiducial*>(camera.GetFiducials()->idAt(1))->SetPosition(Point2DDouble(20, 0));
    EXPECT_EQ(one.FiducialTransformValid(), 0);
    EXPECT_EQ(two.FiducialTransformValid(), 0);
    for (Photograph* p : {&one, &two}) p->SetCamera(nullptr, 0);
}

TEST(FiducialPointCheck, MarkWithoutFiducialIsRemovedOnceAndDeletedByTheCaller) {
    // Runs with and without an agent, because a recorded removal would leave the agent a mark to
    // delete at commit.
    for (bool withAgent : {false, true}) {
        SCOPED_TRACE(withAgent);
        ChangeAgent agent;
        Photograph photo;
        if (withAgent) photo.SetChangeAgent(&agent);
        photo.AddFiducialMark(Point2DDouble(1, 1), nullptr);
        auto* mark = static_cast<FiducialPoint*>(photo.GetFiducialMarks()->idAt(0));
        // Closes the action that added the mark, so that the commit further down concerns only
        // what the repair did.
        agent.Commit();

        VOrdCollect log;
        int deleteMe = 0;
        EXPECT_EQ(mark->CheckIntegrity(nullptr, &log, 0, deleteMe), 0);
        EXPECT_EQ(deleteMe, 0);
        // Any nonzero value means repair for a mark; 3 has no special case in its CheckIntegrity.
        EXPECT_EQ(mark->CheckIntegrity(nullptr, &log, 3, deleteMe), 1);
        EXPECT_EQ(deleteMe, 1);
        // The repair has already taken the mark out of the photograph, while the object itself
        // still lives.
        EXPECT_EQ(photo.FiducialMarkCount(), 0);
        // The caller deletes the mark; nothing else does, now or at commit.
        const int marks = FiducialPoint::Registry().count();
        delete mark;
        agent.Commit();
        EXPECT_EQ(FiducialPoint::Registry().count(), marks - 1);
        // One line from the check and one from the repair. The photograph link adds none: it is
        // intact in the check, and the repair returns before testing it.
        ASSERT_EQ(log.count(), 2);
        EXPECT_EQ(Line(log, 0), "e Fiducial Mark does not have an associated Fiducial.");
        EXPECT_EQ(Line(log, 1),
                  "r Fiducial Mark does not have an associated Fiducial - will be deleted.");
        log.freeAll();
        photo.SetChangeAgent(nullptr);
    }
}

TEST(FiducialPointCheck, LinksRepairedAndStrayMarks) {
    Fiducial fiducial("F", 0, 0);
    Photograph photo;
    // Listed by neither its fiducial nor its photograph.
    auto* lost = new FiducialPoint(Pixel(5, 5), nullptr, nullptr);
    // SetFiducial stores the pointer without touching the fiducial's list, which produces the
    // one-sided link this test needs.
    lost->SetFiducial(&fiducial);
    lost->SetPhotograph(&photo);
    VOrdCollect log;
    int deleteMe = 0;
    EXPECT_EQ(lost->CheckIntegrity(nullptr, &log, 0, deleteMe), 0);
    EXPECT_EQ(lost->CheckIntegrity(nullptr, &log, 3, deleteMe), 1);
    // Both links can be mended, so the mark stays and no deletion is asked for.
    EXPECT_EQ(deleteMe, 0);
    EXPECT_TRUE(fiducial.GetMarks()->findSame(lost));
    EXPECT_TRUE(photo.GetFiducialMarks()->findSame(lost));
    EXPECT_EQ(lost->CheckIntegrity(nullptr, &log, 0, deleteMe), 1);
    // The check gives two lines, the repair two more, and the second check adds none because both
    // links now hold.
    ASSERT_EQ(log.count(), 4);
    EXPECT_EQ(Line(log, 0), "e Fiducial Mark is not pointed to by its Fiducial.");
    EXPECT_EQ(Line(log, 1), "e Fiducial Mark is not pointed to by its photograph.");
    log.freeAll();

    // A mark with neither fiducial nor photograph: reported, deleted by the
    // caller in repair, the later steps skipped.
    FiducialPoint orphan;
    // Logs two lines, for the missing fiducial and for the missing photograph.
    EXPECT_EQ(orphan.CheckIntegrity(nullptr, &log, 0, deleteMe), 0);
    EXPECT_EQ(Line(log, 0), "e Fiducial Mark does not have an associated Fiducial.");
    EXPECT_EQ(orphan.CheckIntegrity(nullptr, &log, 3, deleteMe), 1);
    EXPECT_EQ(deleteMe, 1);
    // Two lines from the check and one from the repair, which stops once the deletion is decided.
    EXPECT_EQ(log.count(), 3);
    log.freeAll();
}

TEST(FiducialCheck, FiducialListingAnotherFiducialsMarkIsDeletedInRepair) {
    Camera camera;
    auto* owner = new Fiducial("Owner", 0, 0);
    auto* intruder = new Fiducial("Intruder", 0, 0);
    camera.AddFiducial(owner);
    camera.AddFiducial(intruder);
    FiducialPoint mark(Pixel(1, 1), owner, nullptr);
    // Now two fiducials list the mark, but the mark itself points only at the owner, and that
    // decides which of them is wrong.
    intruder->AddMark(&mark);
    VOrdCollect log;
    // The owner passes, since the mark it lists points back at it.
    EXPECT_EQ(owner->CheckIntegrity(nullptr, &log, 0), 1);
    EXPECT_EQ(intruder->CheckIntegrity(nullptr, &log, 0), 0);
    EXPECT_EQ(Line(log, 0), "e Fiducial Intruder incorrectly points to a FiducialMark.");
    int deleted = 0;
    // Taken just before the repair and compared as a difference, so other live fiducials do not
    // matter.
    const int live = Fiducial::Registry().count();
    // Mode 2 repairs the links. The intruder deletes itself here, so its pointer must not be used
    // afterwards.
    EXPECT_EQ(intruder->CheckIntegrity(nullptr, &log, 2, deleted), 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(Fiducial::Registry().count(), live - 1);
    // The camera has dropped the intruder and keeps the owner.
    EXPECT_EQ(camera.GetFiducials()->count(), 1);
    EXPECT_EQ(Line(log, 1), "r Fiducial Intruder will be deleted.");
    log.freeAll();
}
