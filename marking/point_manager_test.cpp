/*
 * Drives a ZvPointManager through marking, referencing and unreferencing on a project with two
 * photographs, and checks the points, lines and cylinders that result. The fixture gives one
 * change agent to both project and manager, and its Mark helper takes a new mark through the
 * manager's steps in order. FixedReference plays the referencing mode, so a test decides which
 * point the next mark joins. Refusals are read from a zero return and from the count of scripted
 * message boxes.
 */
#include "marking/point_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "features/epipolar_point.h"
#include "features/feature_collection.h"
#include "features/geom_point.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/reference_manager.h"
#include "marking/zv_point_manager.h"
#include "model/photo_collection.h"
#include "model/project_test_support.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "platform/win32/message_box.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"

namespace {

// A referencing mode with a fixed reference point, counting its reports.
class FixedReference : public ReferenceManager {
  public:
    // While this is null, a new mark gets a point of its own.
    ObjectPoint* point = nullptr;
    int referenced = 0;
    ObjectPoint* GetReferencePoint() override { return point; }
    // A counted report returns the new total and so is nonzero; a null mark returns 0 and leaves
    // the count alone.
    int PointReferenced(MarkedPoint* mark, int) override { return mark ? ++referenced : 0; }
};

// Two photographs of one project, marked without windows.
class PointManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The loop variable refers to the array slot itself, so each new photograph is kept in
        // photos for the tests to use.
        for (Photograph*& p : photos) {
            p = new Photograph();
            project.GetPhotoCollection()->AddPhotograph(p);
        }
        project.SetChangeAgent(&agent);
        manager.SetChangeAgent(&agent);
        manager.SetProject(&project);
    }
    // Commits while project and manager still exist: the fixture's members are destroyed only
    // after TearDown has returned.
    void TearDown() override { agent.Commit(); }

    // The point is assigned before the mark joins its photograph, and MarkAdded follows once the
    // mark has both. With a reference point set the mark takes that point, otherwise a new one, so
    // callers can read GetObjectPoint from the result at once.
    MarkedPoint* Mark(int photo, double x, double y) {
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(x), RandomVariable(y)), &agent,
                                     MarkedPoint::NormalMark);
        manager.AssignObjectPoint(mark);
        photos[photo]->AddMarkedPoint(mark);
        manager.MarkAdded(mark);
        return mark;
    }
    int Lines() {
        int n = 0;
        for (VObject* f : *project.GetFeatures()) n += dynamic_cast<Line*>(f) ? 1 : 0;
        return n;
    }

    win32::ScopedScriptedMessageBox boxes;
    // Members are destroyed in reverse order, so the agent outlives the project and the manager,
    // which both hold its address.
    ChangeAgent agent;
    Project project;
    ZvPointManager manager;
    Photograph* photos[2] = {nullptr, nullptr};
};

TEST_F(PointManagerTest, AMarkTakesTheReferencePointWhenThereIsOne) {
    FixedReference references;
    manager.SetReferenceManager(&references);
    MarkedPoint* first = Mark(0, 10, 10);
    // Set after the first mark, which therefore made its own point. The second mark joins that
    // point, leaving one point in the project and one report.
    references.point = first->GetObjectPoint();
    MarkedPoint* second = Mark(1, 20, 20);
    EXPECT_EQ(second->GetObjectPoint(), first->GetObjectPoint());
    EXPECT_EQ(references.referenced, 1);
    EXPECT_EQ(project.GetObjectPoints()->count(), 1);
    // With the one mark on each photograph, the curve helper cannot apply.
    EXPECT_EQ(manager.CanUseCurveHelper(), 0);
    // The local references object dies before the fixture's manager, so the manager has to let go
    // of its address here.
    manager.SetReferenceManager(nullptr);
}

TEST_F(PointManagerTest, AControlPointSurvivesAsTheOtherAndTwoAreRefused) {
    // The project frees control points that no shape holds.
    auto* control = new GeomPoint(new Point3DDouble(1, 2, 3));
    auto* other = new GeomPoint(new Point3DDouble(4, 5, 6));
    ObjectPoint* a = Mark(0, 10, 10)->GetObjectPoint();
    ObjectPoint* b = Mark(1, 20, 20)->GetObjectPoint();
    a->SetControl(1, control);
    // The first argument is merged into the second. Only a had a control point, so b takes it over
    // and ends up marked on both photographs.
    ASSERT_EQ(manager.ReferencePoints(a, b), 1);
    EXPECT_TRUE(b->IsControl());
    EXPECT_EQ(b->GetControlPoint(), control);
    EXPECT_EQ(b->NumPhotographs(0), 2);

    ObjectPoint* c = Mark(0, 30, 30)->GetObjectPoint();
    ObjectPoint* d = Mark(1, 40, 40)->GetObjectPoint();
    // The two points lie on different photographs, so their two control points are the only ground
    // for the refusal. Each still counting one photograph afterwards shows that no marks were
    // merged.
    c->SetControl(1, control);
    d->SetControl(1, other);
    EXPECT_EQ(manager.ReferencePoints(c, d), 0);
    EXPECT_EQ(boxes->countString(ids::kBothControlPoints), 1);
    EXPECT_EQ(c->NumPhotographs(0), 1);
    EXPECT_EQ(d->NumPhotographs(0), 1);
}

// Clicking the mark of a in the active window while b is the reference
// point is refused in each of these, and the project stays byte for byte
// what it was: no control state, no mark and no point has moved.
TEST_F(PointManagerTest, ARefusedReferenceLeavesTheProjectAsItWas) {
    FixedReference references;
    manager.SetReferenceManager(&references);
    auto* control = new GeomPoint(new Point3DDouble(1, 2, 3));
    auto* other = new GeomPoint(new Point3DDouble(4, 5, 6));
    // A point of a curve-helper pair, marked on both photographs.
    auto curvePoint = [&] {
        auto* point = new EpipolarPoint(project.GetEpipolarPoints(), 90, &agent);
        project.GetEpipolarPoints()->add(point);
        for (Photograph* photo : photos) {
            auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(5), RandomVariable(5)),
                                         &agent, MarkedPoint::EpipolarMark);
            mark->SetObjectPoint(point);
            photo->AddEpipolarMark(mark);
        }
        // The cases click in the window of photograph 1, so the mark there is the one handed back.
        return point->GetMarkOn(photos[1]);
    };
    struct Case {
        const char* name;
        // Makes a's mark on photograph 1 and the reference point b.
        std::function<MarkedPoint*(ObjectPoint*& b)> make;
        int message;
    };
    const Case cases[] = {
        {"both on photograph 1",
         [&](ObjectPoint*& b) {
             // Both b and a get a mark on photograph 0. Then a takes in the point made on
             // photograph 1, and that second mark is the one clicked: b is not marked there, yet
             // the points still clash on photograph 0.
             b = Mark(0, 10, 10)->GetObjectPoint();
             MarkedPoint* a = Mark(0, 20, 20);
             manager.ReferencePoints(Mark(1, 20, 20)->GetObjectPoint(), a->GetObjectPoint());
             return a->GetObjectPoint()->GetMarkOn(photos[1]);
         },
         ids::kPointsShareAPhoto},
        {"a control point to a plain one",
         [&](ObjectPoint*& b) {
             b = Mark(0, 30, 30)->GetObjectPoint();
             MarkedPoint* a = Mark(0, 40, 40);
             // Set before the merge; a is the second argument below and so survives with its
             // control point.
             a->GetObjectPoint()->SetControl(1, control);
             manager.ReferencePoints(Mark(1, 40, 40)->GetObjectPoint(), a->GetObjectPoint());
             return a->GetObjectPoint()->GetMarkOn(photos[1]);
         },
         ids::kPointsShareAPhoto},
        {"a plain point to a control one",
         [&](ObjectPoint*& b) {
             b = Mark(0, 50, 50)->GetObjectPoint();
             b->SetControl(1, other);
             MarkedPoint* a = Mark(0, 60, 60);
             manager.ReferencePoints(Mark(1, 60, 60)->GetObjectPoint(), a->GetObjectPoint());
             return a->GetObjectPoint()->GetMarkOn(photos[1]);
         },
         ids::kPointsShareAPhoto},
        {"two control points",
         [&](ObjectPoint*& b) {
             b = Mark(0, 70, 70)->GetObjectPoint();
             b->SetControl(1, other);
             // Here a is marked only on photograph 1 and b only on photograph 0. No photograph is
             // shared, which leaves the two control points as the reason to refuse.
             MarkedPoint* a = Mark(1, 70, 70);
             a->GetObjectPoint()->SetControl(1, control);
             return a;
         },
         ids::kBothControlPoints},
        {"a curve-helper point",
         [&](ObjectPoint*& b) {
             b = Mark(0, 80, 80)->GetObjectPoint();
             return curvePoint();
         },
         ids::kPointsShareAPhoto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks made while a reference point is set would take it.
        references.point = nullptr;
        ObjectPoint* b = nullptr;
        MarkedPoint* a = c.make(b);
        ASSERT_NE(a, nullptr);
        references.point = b;
        // Closes the changes of the case's set-up before the snapshot, so that only the refused
        // call lies between the two byte strings.
        agent.Commit();
        const std::string before = project_test::WriteBytes(&project);
        // Four of the five cases expect the same message and the boxes go on counting from case to
        // case, so the check is for one more than before, not for a total.
        const int shown = boxes->countString(c.message);
        EXPECT_EQ(manager.ReferenceToReferencePoint(a), 0);
        EXPECT_EQ(boxes->countString(c.message), shown + 1);
        EXPECT_EQ(references.referenced, 0);
        EXPECT_EQ(project_test::WriteBytes(&project), before);
    }
    manager.SetReferenceManager(nullptr);
}

TEST_F(PointManagerTest, UnreferencingSplitsAPointAndDropsTheLinesThatCannotStand) {
    MarkedPoint* a0 = Mark(0, 10, 10);
    MarkedPoint* b0 = Mark(0, 50, 10);
    manager.AddLinePoint(a0);
    manager.AddLinePoint(b0);
    manager.EndMarkSequence();
    MarkedPoint* a1 = Mark(1, 12, 10);
    // The separate point of a1 is merged into a0's, which now stands on both photographs and so
    // has something to split.
    ASSERT_EQ(manager.ReferencePoints(a1->GetObjectPoint(), a0->GetObjectPoint()), 1);
    ASSERT_EQ(Lines(), 1);
    ObjectPoint* a = a0->GetObjectPoint();

    // A point on one photograph only has nothing to split.
    manager.UnreferenceMark(b0, photos[0]);
    EXPECT_EQ(b0->GetObjectPoint()->NumPhotographs(0), 1);
    EXPECT_EQ(Lines(), 1);

    // The line a-b needs a's mark on photograph 0, where b stands alone.
    std::unique_ptr<VOrdCollect> dependent(manager.FindDependentFeatures(a0, photos[0]));
    EXPECT_EQ(dependent->count(), 1);
    std::unique_ptr<VOrdCollect> none(manager.FindDependentFeatures(a1, photos[1]));
    EXPECT_EQ(none->count(), 0);
    // Separates the set-up from the split, so that the undo below takes back the split alone.
    agent.Commit();
    manager.UnreferenceMark(a0, photos[0]);
    // The mark a0 moves to a new point while a keeps the mark on photograph 1. The line's ends
    // then share no photograph, and it goes.
    EXPECT_NE(a0->GetObjectPoint(), a);
    EXPECT_EQ(a->NumPhotographs(0), 1);
    EXPECT_EQ(Lines(), 0);
    // One undo puts it all back.
    agent.Undo();
    EXPECT_EQ(a0->GetObjectPoint(), a);
    EXPECT_EQ(Lines(), 1);
}

TEST_F(PointManagerTest, CylindersOnOnePhotographAreNotReferenced) {
    int startsEdge = 0;
    auto edge = [&](int photo, double x) {
        auto* p = new CylinderPoint(Point2DRandom(RandomVariable(x), RandomVariable(5)), &agent);
        return manager.AddCylinderPoint(p, photos[photo], &startsEdge);
    };
    std::vector<int> starts;
    CylinderMark* first = nullptr;
    // Cylinder points pair up into edges: startsEdge is 1 for the first point of a pair and 0 for
    // the second. Four points give two edges and complete the mark, so the next four on this
    // photograph begin another cylinder.
    for (int i = 0; i < 4; ++i) {
        first = edge(0, 10 + i);
        starts.push_back(startsEdge);
    }
    EXPECT_EQ(starts, (std::vector<int>{1, 0, 1, 0}));
    CylinderMark* second = nullptr;
    for (int i = 0; i < 4; ++i) second = edge(0, 40 + i);
    ASSERT_NE(first->GetCylinder(), second->GetCylinder());
    EXPECT_EQ(manager.ReferenceCylinders(first->GetCylinder(), second->GetCylinder()), 0);
    EXPECT_EQ(boxes->countString(ids::kCylindersShareAPhoto), 1);
    // On another photograph the mark joins the first cylinder.
    CylinderMark* third = nullptr;
    for (int i = 0; i < 4; ++i) third = edge(1, 70 + i);
    // Taken before the merge, because third answers with the surviving cylinder afterwards. The
    // feature collection must no longer contain this one.
    Cylinder* lone = third->GetCylinder();
    EXPECT_EQ(manager.ReferenceCylinders(lone, first->GetCylinder()), 1);
    EXPECT_EQ(third->GetCylinder(), first->GetCylinder());
    EXPECT_EQ(project.GetFeatures()->indexOfSame(lone), -1);
}

}  // namespace
