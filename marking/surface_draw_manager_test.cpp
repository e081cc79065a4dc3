/*
 * Checks the orientation test on its own, then surface point placement against two real facets in
 * a shown window. The fixture builds the facets first and the view after them, rebuilds the
 * display list and hands the view to the manager. Since drawing is 1:1, the photo coordinates in
 * the tests can be read as window pixels. The tests add surface marks or shift corners, call the
 * manager directly, and read the facet and placed flag from the point.
 */
#include "marking/surface_draw_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "marking/display_list.h"
#include "marking/display_sel.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/photo_window_test_support.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/v_ord_collect.h"
#include "services/changable_collection.h"

namespace t = vantrel::testing;

namespace {

TEST(SurfaceDrawOrientationTest, EdgesAndCornersOfAFacet) {
    // Here p0 is the tested position and p1 to p2 an edge. For the edge case the directions are
    // (-5,0) and (5,0), whose product -25 gives -1.
    struct Case {
        Point2DDouble p0, p1, p2;
        int expected;
        const char* what;
    } cases[] = {
        {{0, 0}, {10, 0}, {0, 10}, 1, "left turn"},
        {{0, 0}, {0, 10}, {10, 0}, -1, "right turn"},
        // p0 on the segment p1-p2: the two directions oppose.
        {{5, 0}, {0, 0}, {10, 0}, -1, "on an edge between two corners"},
        // p0 on corner p1: d1 is zero and shorter than d2.
        {{0, 0}, {0, 0}, {10, 0}, 1, "on the corner that starts the edge"},
        // p0 on corner p2: d2 is zero.
        {{10, 0}, {0, 0}, {10, 0}, 0, "on the corner that ends the edge"},
        {{0, 0}, {5, 0}, {10, 0}, 1, "beyond the edge, nearer corner first"},
        {{0, 0}, {10, 0}, {5, 0}, 0, "beyond the edge, farther corner first"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SurfaceDrawManager::Orientation(c.p0, c.p1, c.p2), c.expected) << c.what;
}

// Two facets side by side on one photograph, drawn at 1:1.
class SurfaceDrawManagerTest : public marktest::PhotoWindowTest {
  protected:
    SurfaceDrawManagerTest() : PhotoWindowTest("surface-draw-manager-test") {}
    void SetUp() override {
        PhotoWindowTest::SetUp();
        const std::string path = folder.file("grey.bmp");
        ASSERT_TRUE(marktest::SaveGreyPicture(path, kW, kH));
        photo = marktest::AddPhotograph(project, path, 1);
        // The right facet is the left one shifted by 100, with a gap between them that holds
        // (100,100).
        left = Facet({{10, 10}, {90, 10}, {10, 90}});
        right = Facet({{110, 10}, {190, 10}, {110, 90}});
        window = std::make_unique<VView>(VFrame(30, 30, kW + 20, kH + 20), nullptr);
        window->show();
        t::drain();
        view = new MarkPhotoView(photo, &project, window.get(), 0, 0);
        t::drain();
        view->FitZoom(kW + 1, kH + 1);
        // The manager finds facets through the display list, so their items have to exist before a
        // test marks anything.
        view->GetDisplayList()->Rebuild();
        t::drain();
        manager.SetPhotoView(view);
    }
    void TearDown() override {
        // Done explicitly because members are destroyed only after TearDown, when the base fixture
        // has already cleaned up.
        window.reset();
        PhotoWindowTest::TearDown();
    }

    MarkedPoint* MarkAt(ObjectPoint* point, Point2DDouble at, MarkedPoint::Type type) {
        auto* mark = new MarkedPoint(Point2DRandom(RandomVariable(at.x()), RandomVariable(at.y())),
                                     nullptr, type);
        mark->SetObjectPoint(point);
        // Surface marks go to a list of their own, which the manager searches for unplaced points.
        if (type == MarkedPoint::SurfaceMark)
            photo->AddSurfaceMark(mark);
        else
            photo->AddMarkedPoint(mark);
        return mark;
    }
    SurfaceElement* Facet(std::vector<Point2DDouble> corners) {
        VOrdCollect points;
        for (const Point2DDouble& c : corners) {
            auto* p = new ObjectPoint(project.GetObjectPoints(), ++lastId, nullptr);
            project.GetObjectPoints()->add(p);
            MarkAt(p, c, MarkedPoint::NormalMark);
            points.add(p);
        }
        // The corners are already marked on the photograph when the facet is built from them.
        auto* facet = new SurfaceElement(&points, photo);
        project.GetFeatures()->add(facet);
        return facet;
    }
    MarkedPoint* SurfaceMarkAt(Point2DDouble at) {
        auto* point = new SurfacePoint(project.GetSurfacePoints(), ++lastId, nullptr);
        project.GetSurfacePoints()->add(point);
        return MarkAt(point, at, MarkedPoint::SurfaceMark);
    }
    // The facet's corner marked at that position (facets keep their own
    // corner order).
    MarkedPoint* CornerAt(SurfaceElement* facet, double x, double y) {
        for (int i = 0; i < 3; ++i) {
            MarkedPoint* mark = facet->GetObjectPoint(i)->GetMarkOn(photo);
            Point2DRandom at;
            mark->GetPosition(at);
            // Exact comparison works because the positions were stored as given, not calculated.
            // Null means no corner is marked there.
            if (at.x().getValue() == x && at.y().getValue() == y) return mark;
        }
        return nullptr;
    }
    // The unchecked cast is valid only for marks made by SurfaceMarkAt.
    static SurfacePoint* PointOf(MarkedPoint* mark) {
        return static_cast<SurfacePoint*>(mark->GetObjectPoint());
    }

    static constexpr int kW = 220, kH = 120;
    Project project;
    Photograph* photo = nullptr;
    SurfaceElement* left = nullptr;
    SurfaceElement* right = nullptr;
    std::unique_ptr<VView> window;
    MarkPhotoView* view = nullptr;
    SurfaceDrawManager manager;
    // Object points and surface points draw from this one counter, so their numbers do not
    // collide.
    long lastId = 0;
};

TEST_F(SurfaceDrawManagerTest, ASequenceStaysOnItsFacetUntilAMarkFallsInAnother) {
    MarkedPoint* outside = SurfaceMarkAt({100, 100});
    // No facet is current yet, so a miss is refused; the same position is accepted further down,
    // once the left facet is current.
    EXPECT_EQ(manager.MarkFirstSurfacePoint(outside), 0) << "no facet under the first mark";
    MarkedPoint* first = SurfaceMarkAt({30, 30});
    ASSERT_EQ(manager.MarkFirstSurfacePoint(first), 1);
    EXPECT_EQ(PointOf(first)->GetSurfaceElement(), left);
    EXPECT_EQ(PointOf(first)->IsPlaced(), 1);
    // Outside every facet: it joins the current one, unplaced.
    MarkedPoint* stray = SurfaceMarkAt({100, 100});
    ASSERT_EQ(manager.MarkFirstSurfacePoint(stray), 1);
    EXPECT_EQ(PointOf(stray)->GetSurfaceElement(), left);
    EXPECT_EQ(PointOf(stray)->IsPlaced(), 0);
    MarkedPoint* across = SurfaceMarkAt({130, 30});
    ASSERT_EQ(manager.MarkFirstSurfacePoint(across), 1);
    EXPECT_EQ(PointOf(across)->GetSurfaceElement(), right);
    EXPECT_EQ(PointOf(across)->IsPlaced(), 1);
}

TEST_F(SurfaceDrawManagerTest, MovingACornerHandsThePointToTheFacetThatNowCoversIt) {
    MarkedPoint* mark = SurfaceMarkAt({70, 20});
    ASSERT_EQ(manager.MarkFirstSurfacePoint(mark), 1);
    // Ends the sequence, so that what follows depends on the moved corners alone.
    manager.ClearCurrentFacet();
    ASSERT_EQ(PointOf(mark)->GetSurfaceElement(), left);
    // The left facet's corner at (90, 10) moves to (40, 10): (70, 20) is out.
    MarkedPoint* corner = CornerAt(left, 90, 10);
    ASSERT_NE(corner, nullptr);
    Point2DRandom at;
    corner->GetPosition(at);
    at.x().Value() = 40;
    corner->SetPosition(at);
    // Facets are tested by the view positions of their items, so the list must be rebuilt after a
    // corner moves and before MarkMoved reads it.
    view->GetDisplayList()->Rebuild();
    // The slanted side now runs from (40,10) to (10,90) and crosses y = 20 at x = 36.25, left of
    // the mark at 70. No other facet covers it yet.
    manager.MarkMoved(corner);
    EXPECT_EQ(PointOf(mark)->IsPlaced(), 0);
    // The right facet's corner at (110, 10) moves to (50, 10): it covers it.
    corner = CornerAt(right, 110, 10);
    ASSERT_NE(corner, nullptr);
    corner->GetPosition(at);
    at.x().Value() = 50;
    corner->SetPosition(at);
    view->GetDisplayList()->Rebuild();
    // The right facet's left side now crosses y = 20 at x = 57.5, so the mark at 70 is inside. The
    // point still belongs to the left facet and is found among the photograph's unplaced points.
    manager.MarkMoved(corner);
    EXPECT_EQ(PointOf(mark)->GetSurfaceElement(), right);
    EXPECT_EQ(PointOf(mark)->IsPlaced(), 1);
}

}  // namespace
