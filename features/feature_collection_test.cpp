/*
 * Exercises features, surface points and their collections in four ways: editing with undo,
 * integrity checks, geometry, and archive records compared byte by byte. The Model fixture builds
 * a small scene in which photographs, points and features share one undo agent, and its helpers
 * link each new object to its collection. Tests that undo commit first, so that the setup stays in
 * place. The record tests write an object, compare it with hand-built bytes, read it back and
 * write it again. The last test works on real image files in a temporary folder.
 */
#include "features/feature_collection.h"

#include "features/feature_scene.h"
#include "features/feature_test_support.h"
#include "features/line.h"
#include "features/material.h"
#include "features/surface_draw.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "imaging/image_test_support.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "numerics/point_3d_double.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "services/owning_ord_collect.h"
#include "services/version_exception.h"
#include "model/project_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace feature_test;

namespace {

// Takes the report's text and empties the report, so one list can serve several checks in a row
// and each comparison sees the lines of its own check.
std::vector<std::string> Lines(VOrdCollect& report) {
    std::vector<std::string> lines;
    for (VObject* m : report) lines.push_back(static_cast<VString*>(m)->gs());
    report.freeAll();
    return lines;
}

// A project's worth of points and features with one undo agent: ordinary
// points and surface points in their collections, features in theirs.
class Model : public Scene {
  protected:
    void SetUp() override {
        Scene::SetUp();
        for (int i = 0; i < 3; ++i) {
            // The x coordinate runs through -8, 0 and 8, giving three different views of the
            // origin. The numbers set below start at 1, while views is indexed from 0.
            views.push_back(LookAt({-8.0 + 8 * i, -12, 3}, {0, 0, 0}, 0.1 * i));
            views.back().photo->SetChangeAgent(&agent);
            views.back().photo->SetNumber(i + 1);
        }
    }
    void TearDown() override {
        // Closes the open step before the scene is taken apart.
        agent.Commit();
        // Detached from every collection and agent, then deleted in order.
        for (VObject* f : features) static_cast<Feature*>(f)->SetChangeAgent(nullptr);
        // The pointers are copied first because removeAll empties the collection, and the features
        // still have to be deleted. They go before the points they refer to.
        std::vector<VObject*> owned(features.begin(), features.end());
        features.removeAll();
        for (VObject* f : owned) delete f;
        // A point that loses its last mark leaves its owner collection. Clearing the photographs
        // would therefore change these lists, so the points are cut off from them first.
        for (ChangableCollection* c : {&ordinary, &surface})
            for (VObject* p : *c) static_cast<ObjectPoint*>(p)->SetOwnerCollection(nullptr);
        photos.clear();
        for (ChangableCollection* c : {&ordinary, &surface}) {
            // As with the features, the copy keeps the pointers once the list is empty.
            std::vector<VObject*> members(c->begin(), c->end());
            c->removeAll();
            for (VObject* p : members) delete p;
        }
    }
    // The position depends on id and view, so marks differ: point 2 on view 1 is marked at (200,
    // 52).
    ObjectPoint* Point(int id, std::vector<int> marked) {
        auto* p = new ObjectPoint(&ordinary, id, &agent);
        ordinary.add(p);
        for (int v : marked) Mark(*p, views[v], Point2DDouble(100.0 * id, 50.0 * v + id));
        return p;
    }
    // The mark is set before the facet, so the point already lies on a photograph when it joins
    // the facet. Id 11 is marked at (77, 3).
    SurfacePoint* OnFacet(SurfaceElement* facet, int id, int view) {
        auto* p = new SurfacePoint(&surface, id, &agent);
        surface.add(p);
        Mark(*p, views[view], Point2DDouble(7.0 * id, 3.0));
        p->SetSurfaceElement(facet);
        return p;
    }
    // The owner is set by hand next to the add. Stage 3 of the collection check uses it to find a
    // line that has dropped off the list.
    Line* Join(ObjectPoint* a, ObjectPoint* b) {
        auto* line = new Line(&agent, Line::kMarked);
        line->AddObjectPoint(a);
        line->AddObjectPoint(b);
        line->SetOwner(&features);
        features.add(line);
        return line;
    }
    // The agent is set before the corners go in, as it is for a line, which gets it in its
    // constructor. The order a, b, c is the order of the corners.
    SurfaceElement* Facet(ObjectPoint* a, ObjectPoint* b, ObjectPoint* c) {
        auto* facet = new SurfaceElement;
        facet->SetChangeAgent(&agent);
        for (ObjectPoint* p : {a, b, c}) facet->AddObjectPoint(p);
        facet->SetOwner(&features);
        features.add(facet);
        return facet;
    }
    // Every object's record, in a fixed order of our own.
    Bytes Snapshot(const std::vector<VObject*>& objects) {
        // Writing all objects under one root puts them in one stream, so the links between them
        // are compared along with their own fields. Two snapshots can be compared only if the
        // objects are passed in the same order.
        VOrdCollect root;
        for (VObject* o : objects) root.add(o);
        return Write(&root);
    }
    std::vector<VObject*> Members(const VOrdCollect& c) { return {c.begin(), c.end()}; }

    // The archive files are set up on the first write, so tests that write nothing never create
    // them.
    Bytes Write(const VObject* object) {
        files.SetUpFiles();
        return files.WriteBytes(object);
    }
    // ArchiveFiles is itself a test fixture. The empty TestBody makes it possible to hold one as a
    // member, and since the framework does not run this object, SetUp and TearDown are called by
    // hand. A non-empty path_ tells that SetUp has run.
    struct Files : ArchiveFiles {
        void TestBody() override {}
        void SetUpFiles() {
            if (path_.empty()) SetUp();
        }
        Bytes WriteBytes(const VObject* o) { return ArchiveFiles::Write(o); }
        ~Files() override {
            if (!path_.empty()) TearDown();
        }
    } files;

    // Declared before the collections that point to it, so it is destroyed after them.
    ChangeAgent agent;
    ChangableCollection ordinary{&agent};
    ChangableCollection surface{&agent};
    FeatureCollection features{&agent};
    std::vector<View> views;
};

// A and B are marked on different photographs, as two points must be that turn out to be one. The
// features cover three outcomes: A-B collapses, A-C moves to B, and A-C-D becomes a duplicate of
// B-C-D.
TEST_F(Model, ReferencingAOntoBMergesFeaturesAndUndoRestoresEveryRecord) {
    ObjectPoint* a = Point(1, {0});
    ObjectPoint* b = Point(2, {1});
    ObjectPoint* c = Point(3, {0, 1});
    ObjectPoint* d = Point(4, {0, 1});
    Line* ab = Join(a, b);
    Line* ac = Join(a, c);
    SurfaceElement* acd = Facet(a, c, d);
    SurfaceElement* bcd = Facet(b, c, d);
    SurfacePoint* s1 = OnFacet(acd, 11, 2);
    SurfacePoint* s2 = OnFacet(acd, 12, 2);
    SurfacePoint* s3 = OnFacet(bcd, 13, 2);
    // Ends the setup step; the Undo further down then takes back the merge and nothing before it.
    agent.Commit();
    const std::vector<VObject*> everything = {
        views[0].photo, views[1].photo, views[2].photo, a, b, c, d, s1, s2, s3, ab, ac, acd, bcd};
    // The records and the list orders are both kept, because the snapshot covers the objects but
    // not the two collections that hold them.
    const Bytes before = Snapshot(everything);
    const auto featuresBefore = Members(features), pointsBefore = Members(ordinary);

    // What photo marking does: the features first, then A's marks.
    features.ReplaceObjectPoint(a, b);
    // This is A's only mark. Moving it to B leaves A without marks, which is what takes A out of
    // the ordinary points.
    MarkedPoint* markOfA = a->GetMarkOn(views[0].photo);
    markOfA->SetObjectPoint(b);

    // The walk starts with AB, AC, ACD, BCD. AB is removed, AC is changed in place, and ACD is
    // removed after handing over its surface points.
    EXPECT_EQ(Members(features), (std::vector<VObject*>{ac, bcd}));  // A-B became B-B; ACD is BCD
    EXPECT_EQ(ac->GetObjectPoint(0), b);
    EXPECT_EQ(acd->GetSurfacePoints()->count(), 0);
    // Its own s3 plus s1 and s2 taken over from ACD.
    EXPECT_EQ(bcd->GetSurfacePoints()->count(), 3);
    EXPECT_EQ(s1->GetSurfaceElement(), bcd);
    EXPECT_EQ(ordinary.indexOfSame(a), -1);  // A lost its last mark
    EXPECT_TRUE(b->HasMark(markOfA));

    // One Undo covers both the feature change and the moved mark, since no commit lies between
    // them.
    agent.Undo();
    EXPECT_EQ(Members(features), featuresBefore);
    EXPECT_EQ(Members(ordinary), pointsBefore);
    EXPECT_EQ(s2->GetSurfaceElement(), acd);
    EXPECT_EQ(markOfA->GetObjectPoint(), a);
    const Bytes after = Snapshot(everything);
    EXPECT_TRUE(after == before);
    // Finds the first differing byte and prints up to 80 bytes of each snapshot, starting 40 bytes
    // before it, or at the start if the difference comes earlier.
    if (after != before) {
        std::size_t i = 0;
        while (i < after.size() && i < before.size() && after[i] == before[i]) ++i;
        ADD_FAILURE() << "first difference at " << i << " of " << before.size() << "/"
                      << after.size() << ": "
                      << ::testing::PrintToString(before.substr(i > 40 ? i - 40 : 0, 80)) << " vs "
                      << ::testing::PrintToString(after.substr(i > 40 ? i - 40 : 0, 80));
    }
}

// Each kind of damage is first reported and then repaired, and the exact report text is compared.
// A repairing stage answers true, while stage 0 answers false for the same damage.
TEST_F(Model, CollectionCheckTables) {
    ObjectPoint* a = Point(1, {0});
    ObjectPoint* b = Point(2, {1});
    Line* ab = Join(a, b);
    VOrdCollect report;
    EXPECT_TRUE(features.CheckIntegrity(nullptr, &report, 0));
    EXPECT_TRUE(Lines(report).empty());

    // A feature lost from the collection is put back by stage 3.
    features.RemoveSilently(ab);
    // The line is off the list but still names the collection as its owner, so stage 3 finds it
    // among the live features: 0 held against 1 found.
    EXPECT_TRUE(features.CheckIntegrity(nullptr, &report, 3));
    EXPECT_EQ(
        Lines(report),
        (std::vector<std::string>{"r The Feature Collection has been rebuilt with 1 Features."}));
    EXPECT_EQ(features.idAt(0), ab);

    // A null member hides the rest from a walk.
    features.VOrdCollect::insertAt(0, nullptr);
    // The list now holds null and the line. Its count is 2, but a walk stops at the null in front
    // and gets 0.
    EXPECT_FALSE(features.CheckIntegrity(nullptr, &report, 0));
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{"e The Feature Collection has 0 Features but reports 2."}));
    // The rebuild drops the null and keeps the line behind it, hence 1.
    EXPECT_TRUE(features.CheckIntegrity(nullptr, &report, 1));
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{"r The Feature Collection has been reset to 1 Features."}));

    ab->GetPoints()->add(nullptr);
    ab->GetPoints()->add(b);
    // The points are now a, b, null, b: the count says 4 and the walk ends after 2. Stage 1 then
    // removes the null and leaves 3.
    EXPECT_FALSE(ab->CheckIntegrity(nullptr, &report, 0));
    EXPECT_EQ(Lines(report), (std::vector<std::string>{"e Feature has 2 3D Points but reports 4"}));
    EXPECT_TRUE(ab->CheckIntegrity(nullptr, &report, 1));
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{"r Feature 3D Point collection reset to 3."}));
    // Takes off the extra b, so the line is back to its two points before teardown.
    ab->GetPoints()->removeAt(2);
}

// Two facets on the same three corners, with one surface point that belongs to f. The checks run
// on g, whose list is damaged by hand.
TEST_F(Model, SurfaceElementCheckTable) {
    ObjectPoint* a = Point(1, {0});
    ObjectPoint* b = Point(2, {0});
    ObjectPoint* c = Point(3, {0});
    SurfaceElement* f = Facet(a, b, c);
    SurfaceElement* g = Facet(b, a, c);
    SurfacePoint* s = OnFacet(f, 9, 1);
    VOrdCollect report;
    // A surface point on the list that names another facet.
    g->GetSurfacePoints()->add(s);
    EXPECT_FALSE(g->CheckIntegrity(nullptr, &report, 0));
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{"e SurfacePoint's pointer to its SurfaceElement is bad."}));
    // The list wins over the pointer: the surface point is made to name g, and it also leaves the
    // list of f.
    EXPECT_TRUE(g->CheckIntegrity(nullptr, &report, 2));
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{
                  "e SurfacePoint's pointer to its SurfaceElement has been fixed."}));
    EXPECT_EQ(s->GetSurfaceElement(), g);
    EXPECT_EQ(f->GetSurfacePoints()->count(), 0);

    g->GetSurfacePoints()->insertAt(0, nullptr);
    // A null in front of s makes the count 2 while the walk gets 0. Stage 1 drops the null, and s
    // remains.
    EXPECT_FALSE(g->CheckIntegrity(nullptr, &report, 0));
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{"e SurfaceElement has 0 SurfacePoints but reports 2."}));
    EXPECT_TRUE(g->CheckIntegrity(nullptr, &report, 1));
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{"e SurfaceElement reset with 1 SurfacePoints."}));
}

// A surface point takes its place from one mark, so marking it on a second photograph must drop
// the first mark from the point and from the first photograph alike.
TEST_F(Model, ANewSurfaceMarkReplacesTheOldOneOnItsPhotographToo) {
    ObjectPoint* a = Point(1, {0, 1});
    ObjectPoint* b = Point(2, {0, 1});
    ObjectPoint* c = Point(3, {0, 1});
    SurfaceElement* f = Facet(a, b, c);
    SurfacePoint* s = OnFacet(f, 9, 1);
    MarkedPoint* first = s->GetMarkOn(views[1].photo);
    // Commits the first mark, so the Undo takes back the second mark alone.
    agent.Commit();
    MarkedPoint* second = Mark(*s, views[2], Point2DDouble(40, 40));
    EXPECT_EQ(s->GetMarks()->count(), 1);
    EXPECT_TRUE(s->HasMark(second));
    // No photograph keeps a mark of the point that the point no longer has.
    EXPECT_FALSE(views[1].photo->GetMarkedPoints()->findSame(first));
    EXPECT_TRUE(s->IsReferenced());
    // Both sides of the link must return: the point's list of marks and the photograph's list.
    agent.Undo();
    EXPECT_TRUE(s->HasMark(first));
    EXPECT_FALSE(s->HasMark(second));
    EXPECT_TRUE(views[1].photo->GetMarkedPoints()->findSame(first));
    EXPECT_EQ(first->GetPhotograph(), views[1].photo);
    agent.Commit();

    // A copy of the mark joins the point beside the original, which stays
    // on its photograph.
    {
        // Copying a mark does not replace the original as a new mark does, so the point has two
        // for a while. The end of the block destroys the copy, which takes itself off the point.
        MarkedPoint copy(*first);
        EXPECT_EQ(s->GetMarks()->count(), 2);
        EXPECT_TRUE(views[1].photo->GetMarkedPoints()->findSame(first));
    }
    EXPECT_EQ(s->GetMarks()->count(), 1);
}

TEST_F(Model, SurfaceDrawPlacesOnThePlaneInFrontOfTheCamera) {
    // A horizontal facet at z = 0 seen from above.
    View top = AddView({0, 0, 10}, 0, 0, 0);
    // This view is made after SetUp, so it has to be given the agent here.
    top.photo->SetChangeAgent(&agent);
    ObjectPoint* corners[3];
    const V3 at[3] = {{-5, -5, 0}, {5, -5, 0}, {0, 5, 0}};
    for (int i = 0; i < 3; ++i) {
        // The corners have no marks; their positions are set directly, so the plane is known
        // exactly.
        corners[i] = Point(i + 1, {});
        corners[i]->SetProcessed(1);
        corners[i]->SetApproximation(Point3DRandom(
            RandomVariable(at[i][0]), RandomVariable(at[i][1]), RandomVariable(at[i][2])));
    }
    SurfaceElement* f = Facet(corners[0], corners[1], corners[2]);
    // Built by hand and not with OnFacet, because the mark must sit on the exact pixel of (1, 2,
    // 0). The ray through it then meets the plane z = 0 at x = 1, y = 2.
    auto* s = new SurfacePoint(&surface, 20, &agent);
    surface.add(s);
    s->SetPrecision(0.5);
    MarkedPoint* mark = Mark(*s, top, ExactPixel(top, {1.0, 2.0, 0.0}));
    s->SetSurfaceElement(f);
    Point3DRandom out;
    ASSERT_TRUE(s->GetApproximation(out));
    EXPECT_NEAR(out.x().Value(), 1.0, 1e-9);
    EXPECT_NEAR(out.y().Value(), 2.0, 1e-9);
    EXPECT_EQ(out.x().variance(), 0.0);  // whatever precision it had

    // The same plane behind the camera: refused.
    for (int i = 0; i < 3; ++i)
        corners[i]->SetApproximation(Point3DRandom(RandomVariable(at[i][0]),
                                                   RandomVariable(at[i][1]), RandomVariable(20.0)));
    // The camera stands at z = 10 and looks down, so a plane at z = 20 lies behind it.
    Point3DRandom behind;
    EXPECT_FALSE(SurfaceDraw(mark, f, &behind).Compute());
    // A plane through the station, parallel to the ray: refused.
    const V3 wall[3] = {{0, -5, 0}, {0, 5, 0}, {0, 0, 20}};
    for (int i = 0; i < 3; ++i)
        corners[i]->SetApproximation(Point3DRandom(
            RandomVariable(wall[i][0]), RandomVariable(wall[i][1]), RandomVariable(wall[i][2])));
    Point3DRandom parallelOut;
    // All corners have x = 0, as does the station at (0, 0, 10). The ray of this mark runs within
    // that plane, so there is no single point where they meet.
    MarkedPoint* centre =
        new MarkedPoint(Point2DRandom(RandomVariable(kPpx / kSx), RandomVariable(kPpy / kSy)),
                        nullptr, MarkedPoint::NormalMark);
    top.photo->AddMarkedPoint(centre);
    EXPECT_FALSE(SurfaceDraw(centre, f, &parallelOut).Compute());

    // A weak photograph: usable, so HasApproximation, but not placed.
    top.photo->SetOrientationState(Photograph::kWeaklyOriented);
    // Drops the position found earlier, so that the two answers below are worked out for the weak
    // photograph.
    s->ResetApproximation();
    EXPECT_TRUE(s->HasApproximation(0));
    EXPECT_FALSE(s->GetApproximation(out));
    // Undoing a facet change puts it back and resets the point.
    agent.Commit();
    // With the step before it committed, Undo has just this facet change to take back.
    s->SetSurfaceElement(nullptr);
    agent.Undo();
    EXPECT_EQ(s->GetSurfaceElement(), f);
    agent.Commit();
}

// Each facet has the other's surface point as a corner: s1 lies on f1, which needs s2, which lies
// on f2, which needs s1. No position can come out of that, and the calls must return instead of
// recursing without end.
TEST_F(Model, FacetsOnEachOthersSurfacePointsDoNotLoop) {
    ObjectPoint* a = Point(1, {0, 1});
    ObjectPoint* b = Point(2, {0, 1});
    auto* s1 = new SurfacePoint(&surface, 11, &agent);
    auto* s2 = new SurfacePoint(&surface, 12, &agent);
    surface.add(s1);
    surface.add(s2);
    Mark(*s1, views[0], Point2DDouble(10, 10));
    Mark(*s2, views[1], Point2DDouble(20, 20));
    SurfaceElement* f1 = Facet(a, b, s2);
    SurfaceElement* f2 = Facet(b, a, s1);
    // The loop closes with the second of these two calls; both facets have to exist first.
    s1->SetSurfaceElement(f1);
    s2->SetSurfaceElement(f2);
    EXPECT_FALSE(s1->HasApproximation(0));
    Point3DRandom out;
    EXPECT_FALSE(s1->GetApproximation(out));
    s1->ResetApproximation();  // tells f2, whose surface point tells f1 again
    EXPECT_FALSE(s2->GetApproximation(out));
}

// The corner order of a facet built from marks is chosen by the sign of a cross product in pixel
// coordinates. The cases are a triangle that must be swapped, a photograph without its marks, and
// a triangle with a zero-length edge.
TEST_F(Model, FacetsFaceThePhotographTheyWereMadeOn) {
    View v = views[0];
    ObjectPoint* a = Point(1, {});
    ObjectPoint* b = Point(2, {});
    ObjectPoint* c = Point(3, {});
    Mark(*a, v, Point2DDouble(0, 0));
    Mark(*b, v, Point2DDouble(10, 0));
    Mark(*c, v, Point2DDouble(0, 10));  // (b - a) x (c - a) > 0 in pixels: swapped
    VOrdCollect ops;
    for (ObjectPoint* p : {a, b, c}) ops.add(p);
    SurfaceElement facet(&ops, v.photo);
    // With a (0, 0), b (10, 0) and c (0, 10) the product is 10 x 10 - 0 x 0 = 100, so the second
    // and third corners change places. Afterwards it is -100.
    EXPECT_EQ(facet.GetObjectPoint(1), c);
    EXPECT_EQ(facet.GetObjectPoint(2), b);
    // Starts at a value that is neither answer, so the 0 expected below shows that the call wrote
    // it.
    int notMarked = -1;
    EXPECT_EQ(facet.FacesMarkedPhoto(v.photo, &notMarked), 1);
    EXPECT_EQ(notMarked, 0);
    // None of the corners is marked on this photograph: the answer is 0, and notMarked tells this
    // apart from a facet that faces away.
    EXPECT_EQ(facet.FacesMarkedPhoto(views[1].photo, &notMarked), 0);
    EXPECT_EQ(notMarked, 1);

    ObjectPoint* d = Point(4, {});
    ObjectPoint* e = Point(5, {});
    ObjectPoint* f = Point(6, {});
    Mark(*d, v, Point2DDouble(5, 5));
    Mark(*e, v, Point2DDouble(5, 5));
    Mark(*f, v, Point2DDouble(9, 1));
    VOrdCollect flat;
    for (ObjectPoint* p : {d, e, f}) flat.add(p);
    // d and e share the pixel (5, 5), so the first edge is zero and so is the product. Zero does
    // not count as positive, and the corners keep their order.
    SurfaceElement degenerate(&flat, v.photo);
    EXPECT_EQ(degenerate.FacesPhoto(v.photo), 1);  // a zero-length edge faces
    EXPECT_EQ(degenerate.GetObjectPoint(1), e);

    // Under a photo texture the facet's own colour is plain white.
    Material texture;
    texture.SetDiffuseType(Material::PhotoTexture);
    facet.SetMaterial(&texture);
    Colour white = facet.GetColour(reinterpret_cast<Project*>(&facet));
    EXPECT_EQ(white.Red(), 255);
}

TEST(LineTube, RingsAroundTheAxis) {
    ObjectPoint a, b;
    auto place = [](ObjectPoint& p, double x, double y, double z) {
        p.SetProcessed(1);
        p.SetApproximation(Point3DRandom(RandomVariable(x), RandomVariable(y), RandomVariable(z)));
    };
    // Declared after its two points, so it is destroyed while they still exist.
    Line line;
    line.AddObjectPoint(&a);
    line.AddObjectPoint(&b);
    struct Case {
        V3 from, to;
        int sides;
        double scale;
        int flipZ;
    };
    // Straight up, straight down, a slanted line with scale and flipped z, and a line in a general
    // direction. The two vertical ones are the special directions for turning a ring onto the
    // axis.
    const Case cases[] = {{{0, 0, 0}, {0, 0, 2}, 4, 1.0, 0},
                          {{1, 1, 3}, {1, 1, 0}, 4, 1.0, 0},
                          {{0, 0, 0}, {3, 4, 0}, 6, 2.0, 1},
                          {{1, 2, 3}, {-2, 5, 7}, 3, 1.0, 0}};
    for (const Case& c : cases) {
        place(a, c.from[0], c.from[1], c.from[2]);
        place(b, c.to[0], c.to[1], c.to[2]);
        // MakeTube creates both lists and the test deletes them at the end of the round.
        OwningOrdCollect *starts = nullptr, *ends = nullptr;
        Point3DDouble endPoints[2];
        ASSERT_TRUE(
            line.MakeTube(c.sides, &starts, &ends, endPoints, 0.5, nullptr, c.scale, c.flipZ));
        ASSERT_EQ(starts->count(), c.sides);
        const double sign = c.flipZ ? -1.0 : 1.0;
        EXPECT_DOUBLE_EQ(endPoints[1].z(), sign * c.scale * c.to[2]);
        V3 axis{c.to[0] - c.from[0], c.to[1] - c.from[1], c.to[2] - c.from[2]};
        // The third case gives 5 for the axis (3, 4, 0).
        double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (int i = 0; i < c.sides; ++i) {
            auto* s = static_cast<Point3DDouble*>(starts->idAt(i));
            auto* e = static_cast<Point3DDouble*>(ends->idAt(i));
            // Back in model units: on a circle of the radius about the start,
            // perpendicular to the axis, and the end ring one axis further.
            V3 q{s->x() / c.scale, s->y() / c.scale, sign * s->z() / c.scale};
            V3 r{q[0] - c.from[0], q[1] - c.from[1], q[2] - c.from[2]};
            // The radius is meant in model units: at scale 2 the ring comes out with radius 1, and
            // dividing by the scale gives 0.5 again.
            EXPECT_NEAR(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 0.5, 1e-12);
            EXPECT_NEAR((r[0] * axis[0] + r[1] * axis[1] + r[2] * axis[2]) / len, 0.0, 1e-12);
            // The rings are matched point by point, so each edge of the tube runs parallel to the
            // axis. In the third case the x difference is 2 x 3 = 6.
            EXPECT_NEAR(e->x() - s->x(), c.scale * axis[0], 1e-12);
            EXPECT_NEAR(sign * (e->z() - s->z()), c.scale * axis[2], 1e-12);
        }
        // Holds for the first case alone; the second also has four sides but runs downwards.
        if (c.sides == 4 && c.to[2] > c.from[2]) {
            // Vertical: identity; the ring runs at 0, -90, -180, -270 degrees.
            auto* p1 = static_cast<Point3DDouble*>(starts->idAt(1));
            EXPECT_NEAR(p1->x(), 0.0, 1e-12);
            EXPECT_NEAR(p1->y(), -0.5, 1e-12);
        }
        delete starts;
        delete ends;
    }
    // Both ends in one place leave no axis. The call must refuse and leave the two list pointers
    // null, so there is nothing to delete.
    place(b, 0, 0, 0);
    place(a, 0, 0, 0);
    OwningOrdCollect *starts = nullptr, *ends = nullptr;
    Point3DDouble endPoints[2];
    EXPECT_FALSE(line.MakeTube(4, &starts, &ends, endPoints, 0.5, nullptr, 1.0, 0));
    EXPECT_EQ(starts, nullptr);
    EXPECT_EQ(ends, nullptr);
    EXPECT_TRUE(Line().AllPointsHaveApproximation());  // an empty list
    // A line does not take a material whose colour comes from a photograph, so it still has none
    // afterwards.
    Material photoColour;
    photoColour.SetDiffuseType(Material::PhotoColor);
    line.SetMaterial(&photoColour);
    EXPECT_EQ(line.GetMaterial(), nullptr);
}

// Here the framework runs the archive fixture itself, so no manual setup is needed as in Model.
class FeatureRecords : public ArchiveFiles {};

// The expected record of a point with nothing set but its id. The calls follow the stored order
// field by field, so a change in the order or type of a field shows up as a byte difference.
void PointRecord(Golden& g, int id) {
    g.Head("ObjectPoint")
        .D(1.4)
        .Point3R(0, 0, 0)
        .I(0)
        .I(0)
        .I(0)
        .I(0)
        .I(id)
        .I(0)
        .Null()
        .Null()
        .Null();
}

TEST_F(FeatureRecords, LineAndSurfaceGoldenBytes) {
    ObjectPoint a, b, c;
    a.SetId(1);
    b.SetId(2);
    c.SetId(3);
    Line line(nullptr, Line::kSurfaceDrawn);
    line.AddObjectPoint(&a);
    line.AddObjectPoint(&b);
    Golden lg;
    // The first 1.1 is the line's version and the second that of the feature body inside it.
    lg.Head("Line").D(1.1).D(1.1).I(2).I(2).List(2);
    PointRecord(lg, 1);
    PointRecord(lg, 2);
    // The two nulls stand for the absent material and name; the last number is the line's kind, 1
    // for surface drawn.
    lg.Null().Null().I(1);
    EXPECT_EQ(Write(&line), lg.bytes());
    {
        std::unique_ptr<VObject> back(Read(lg.bytes()));
        ASSERT_TRUE(back && back->isA(LineCls));
        auto* read = static_cast<Line*>(back.get());
        EXPECT_EQ(read->GetKind(), 1);
        ASSERT_EQ(read->Count(), 2);
        EXPECT_EQ(read->GetObjectPoint(1)->GetFeatures()->idAt(0), read);  // both sides
        EXPECT_EQ(Write(read), lg.bytes());
        // The line does not delete its points, so the test takes over the two that the read
        // created.
        std::unique_ptr<ObjectPoint> p0(read->GetObjectPoint(0)), p1(read->GetObjectPoint(1));
    }

    // A facet with one surface point, which names the facet back.
    SurfaceElement facet;
    for (ObjectPoint* p : {&a, &b, &c}) facet.AddObjectPoint(p);
    SurfacePoint s;
    s.SetId(4);
    s.SetPlaced(1);
    s.SetSurfaceElement(&facet);
    Golden sg;
    // The surface element's version and class code come before the feature body, which starts with
    // its own version.
    sg.Head("SurfaceElement").D(1.2).I(0x5CB45D60).D(1.1).I(3).I(3).List(3);
    // Points a and b belong to the line as well by now, yet their records are the same as before:
    // a point's record does not list its features.
    PointRecord(sg, 1);
    PointRecord(sg, 2);
    PointRecord(sg, 3);
    sg.Null().Null().List(1).Head("SurfacePoint").D(1.0);
    // The surface point's own version is followed by a complete point body, here with id 4.
    sg.D(1.4).Point3R(0, 0, 0).I(0).I(0).I(0).I(0).I(4).I(0).Null().Null().Null();
    // The placed flag, then the facet as a reference to the first object of the stream. Writing it
    // out again would never end, since the facet contains this point.
    sg.I(1).Ref(0);
    EXPECT_EQ(Write(&facet), sg.bytes());
    std::unique_ptr<VObject> back(Read(sg.bytes()));
    ASSERT_TRUE(back && back->isA(SurfaceElementCls));
    auto* read = static_cast<SurfaceElement*>(back.get());
    ASSERT_EQ(read->GetSurfacePoints()->count(), 1);
    auto* sp = static_cast<SurfacePoint*>(read->GetSurfacePoints()->idAt(0));
    EXPECT_EQ(sp->GetSurfaceElement(), read);
    EXPECT_EQ(sp->IsPlaced(), 1);
    EXPECT_EQ(Write(read), sg.bytes());
    // A record cut short at any place must be refused, not read as a smaller object.
    ExpectEveryCutRefused(sg.bytes());
    ExpectEveryCutRefused(lg.bytes());
    // Collected while the facet can still be asked for its corners.
    std::unique_ptr<ObjectPoint> owned[] = {std::unique_ptr<ObjectPoint>(read->GetObjectPoint(0)),
                                            std::unique_ptr<ObjectPoint>(read->GetObjectPoint(1)),
                                            std::unique_ptr<ObjectPoint>(read->GetObjectPoint(2))};
    // The facet goes first, then the surface point, which it does not delete.
    back.reset();
    delete sp;
}

TEST_F(FeatureRecords, CollectionGoldenBytesGiveTheFeaturesTheirOwner) {
    ObjectPoint a, b;
    a.SetId(1);
    b.SetId(2);
    auto* line = new Line;
    line->AddObjectPoint(&a);
    line->AddObjectPoint(&b);
    FeatureCollection collection;
    collection.add(line);
    Golden g;
    // The first 1.0 comes from FeatureCollection::putTo; what follows, up to the line, is written
    // by its base class.
    g.Head("FeatureCollection").D(1.0).D(1.0).I(1).Head("VObjArray").I(1);
    g.Head("Line").D(1.1).D(1.1).I(2).I(2).List(2);
    PointRecord(g, 1);
    PointRecord(g, 2);
    g.Null().Null().I(0);
    EXPECT_EQ(Write(&collection), g.bytes());
    // The collection does not delete its members. The line is taken off before it is deleted, so
    // no dangling pointer stays on the list.
    collection.RemoveSilently(line);
    delete line;

    std::unique_ptr<VObject> back(Read(g.bytes()));
    ASSERT_TRUE(back && back->isA(FeatureCollectionCls));
    auto* read = static_cast<FeatureCollection*>(back.get());
    ASSERT_EQ(read->count(), 1);
    auto* readLine = static_cast<Line*>(read->idAt(0));
    // The bytes hold no owner; getFrom sets it after claiming the members.
    EXPECT_EQ(readLine->GetOwner(), read);
    EXPECT_EQ(Write(read), g.bytes());
    std::unique_ptr<ObjectPoint> p0(readLine->GetObjectPoint(0)), p1(readLine->GetObjectPoint(1));
    read->RemoveSilently(readLine);
    delete readLine;
    ExpectEveryCutRefused(g.bytes());
}

// Older records must load with defaults for the fields they lack, and versions above the known
// ones must throw. Damaged contents are a third case: either kept for the check to find, or
// refused.
TEST_F(FeatureRecords, VersionGates) {
    // Feature body 1.0: no material or name. Line 1.0: kind 0.
    Golden line10;
    // Nothing follows the point list: the two nulls and the kind seen in the 1.1 record are
    // absent.
    line10.Head("Line").D(1.0).D(1.0).I(2).I(0).List(0);
    std::unique_ptr<VObject> line(Read(line10.bytes()));
    ASSERT_TRUE(line && line->isA(LineCls));
    EXPECT_EQ(static_cast<Line*>(line.get())->GetKind(), 0);
    EXPECT_EQ(static_cast<Line*>(line.get())->GetMaterial(), nullptr);

    // Surface element 1.0: no class code, no surface point list; 1.1: the list.
    Golden s10, s11;
    s10.Head("SurfaceElement").D(1.0).D(1.1).I(3).I(0).List(0).Null().Null();
    s11.Head("SurfaceElement").D(1.1).D(1.1).I(3).I(0).List(0).Null().Null().List(0);
    for (const Golden* g : {&s10, &s11}) {
        std::unique_ptr<VObject> back(Read(g->bytes()));
        ASSERT_TRUE(back && back->isA(SurfaceElementCls));
        auto* s = static_cast<SurfaceElement*>(back.get());
        // Neither test record is allowed to leave the code unset: 1.0 and 1.1 store none, so the
        // object keeps its built-in one.
        EXPECT_EQ(s->GetClassCode(), SurfaceElement::kClassCode);
        // The list must exist even after a 1.0 record, which does not store one.
        ASSERT_TRUE(s->GetSurfacePoints());
        EXPECT_EQ(s->GetSurfacePoints()->count(), 0);
    }
    // A damaged class code is read as stored and found by the check.
    Golden bad;
    // A 1.2 record with 7 in the place of the class code.
    bad.Head("SurfaceElement").D(1.2).I(7).D(1.1).I(3).I(0).List(0).Null().Null().List(0);
    std::unique_ptr<VObject> damaged(Read(bad.bytes()));
    ASSERT_TRUE(damaged);
    VOrdCollect report;
    EXPECT_FALSE(static_cast<SurfaceElement*>(damaged.get())->CheckIntegrity(nullptr, &report, 0));
    EXPECT_EQ(Lines(report),
              (std::vector<std::string>{
                  "e A SurfaceElement object has incorrect class code so is probably corrupted."}));
    // Counts a point list cannot serve are a damaged file.
    Golden wrongSlots;
    // The first count is 0, where the valid line records have 2.
    wrongSlots.Head("Line").D(1.1).D(1.1).I(0).I(0).List(0).Null().Null().I(0);
    // Counts the live objects around the refused read: a half-built line must not be left behind.
    const project_test::LiveCounts before;
    EXPECT_EQ(Read(wrongSlots.bytes()), nullptr);
    EXPECT_EQ(project_test::LiveCounts(), before);

    // Each record is one step above the highest accepted version at one level. featureHigh has a
    // valid line version around a feature body that is too new. The last two end after the
    // version, because reading stops there.
    Golden lineHigh, featureHigh, surfaceHigh, pointHigh, collectionHigh;
    lineHigh.Head("Line").D(1.2).D(1.1).I(2).I(0).List(0).Null().Null().I(0);
    featureHigh.Head("Line").D(1.1).D(1.2).I(2).I(0).List(0).Null().Null().I(0);
    surfaceHigh.Head("SurfaceElement").D(1.3).I(0).D(1.1).I(3).I(0).List(0).Null().Null().List(0);
    pointHigh.Head("SurfacePoint").D(1.1);
    collectionHigh.Head("FeatureCollection").D(1.1);
    for (const Golden* g : {&lineHigh, &featureHigh, &surfaceHigh, &pointHigh, &collectionHigh})
        EXPECT_THROW(delete Read(g->bytes()), VersionException);
}

}  // namespace

namespace {

// The mean colour of the pixels inside the marked triangle, read from the
// photograph's image file.
TEST(SurfaceColour, MeanOfThePixelsInsideTheMarkedTriangle) {
    testsupport::TempFolder dir("face-colour");
    const std::string path = dir.file("face_colour.ppm");
    imagetest::WriteColourFile(path, 16, 16, 255, 128, 0);
    // The points and the material stand outside the block, so they outlive the project, the
    // photograph and the facet that use them.
    ObjectPoint a, b, c;
    Material colour;
    colour.SetDiffuseType(Material::PhotoColor);
    {
        Project project;
        auto* photo = new Photograph(path.c_str());
        photo->SetImageSize(16, 16);
        project.GetPhotoCollection()->AddPhotograph(photo);
        colour.SetPhotograph(photo);
        // A right triangle well inside the 16 x 16 image, which has one colour throughout, so the
        // mean does not depend on which edge pixels are counted.
        const double at[3][2] = {{1, 1}, {12, 1}, {1, 12}};
        ObjectPoint* corners[] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            auto* mark =
                new MarkedPoint(Point2DRandom(RandomVariable(at[i][0]), RandomVariable(at[i][1])),
                                nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(corners[i]);
        }
        SurfaceElement facet;
        for (ObjectPoint* p : corners) facet.AddObjectPoint(p);
        facet.SetMaterial(&colour);
        Colour got = facet.GetColour(&project);
        EXPECT_EQ(got.Red(), 254);  // 255 x (255 / 256)
        // 128 x 255 / 256 = 127.5, and the fraction is cut off.
        EXPECT_EQ(got.Green(), 127);
        EXPECT_EQ(got.Blue(), 0);
        // A grey image gives its level to every component.
        imagetest::WriteGreyFile(path, 16, 16, 100);
        // The file changed under the same path; setting the name again makes the photograph use
        // the new contents.
        photo->SetFileName(path.c_str());
        got = facet.GetColour(&project);
        // 100 x 255 / 256 = 99.6, cut to 99.
        EXPECT_EQ(got.Red(), 99);
        EXPECT_EQ(got.Green(), 99);
        EXPECT_EQ(got.Blue(), 99);
        // A file that is no image leaves the facet white.
        std::ofstream(path) << "no image";
        photo->SetFileName(path.c_str());
        EXPECT_EQ(facet.GetColour(&project).Green(), 255);
        colour.SetDiffuseType(Material::PhotoTexture);
        EXPECT_EQ(facet.GetColour(&project).Green(), 255);  // white
    }
}

}  // namespace
