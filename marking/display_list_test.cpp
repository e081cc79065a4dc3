/*
 * Checks the display list of one photograph: hit tests, visibility, selection flags, and how items
 * come and go with their marks and features. A test places its marks and builds lines, surfaces or
 * a cylinder first, then calls List(), which creates the list and fills it with Rebuild(); later
 * changes are passed on through calls such as AddMark. Hit tests leave the item they found in the
 * list, and several checks read it back afterwards. The last test stands apart: it needs no
 * photograph and counts the lit pixels of brush patterns.
 */
#include "marking/display_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/display_line.h"
#include "marking/display_marked_point.h"
#include "marking/display_sel.h"
#include "marking/dot_dot_brush.h"
#include "marking/photo_window_test_support.h"
#include "model/photograph.h"
#include "numerics/point_2d_random.h"
#include "platform/views/v_ord_collect.h"

namespace {

// Marks and features on one photograph, positions in view pixels (no
// converter).
class DisplayListTest : public marktest::MarkedPhotoTest {
  protected:
    DisplayListTest() : MarkedPhotoTest("display-list-test") {}

    // The order a, b, c decides which way the corners run. The element is handed to features by
    // raw pointer and is not deleted here.
    SurfaceElement* NewSurface(ObjectPoint* a, ObjectPoint* b, ObjectPoint* c) {
        auto* element = new SurfaceElement();
        element->AddObjectPoint(a);
        element->AddObjectPoint(b);
        element->AddObjectPoint(c);
        features->add(element);
        return element;
    }
    // Call this once the marks and features exist, since Rebuild() picks them up. A second call
    // replaces the list, which ends the reference returned before.
    DisplayList& List() {
        list = std::make_unique<DisplayList>(photo.get(), features.get());
        list->Rebuild();
        return *list;
    }
};

TEST_F(DisplayListTest, PointHitsAreStrictlyWithinSixPixels) {
    MarkedPoint* mark = Mark(Point(1), 100, 100);
    DisplayList& dl = List();
    // The offset (-5.9, 5.9) is 8.3 pixels from the mark and still hits, because
    // DisplayPoint::HitTest compares dx and dy separately: the region is an open square, so
    // exactly 6.0 misses.
    struct Case {
        double dx, dy;
        bool hit;
    } cases[] = {{5.9, 0, true}, {6.0, 0, false}, {-5.9, 5.9, true}, {0, -6.0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(dl.HitTestPoints(Point2DDouble(100 + c.dx, 100 + c.dy), kHitMarks),
                  c.hit ? mark : nullptr)
            << c.dx << "," << c.dy;
}

TEST_F(DisplayListTest, LineHitsInAnEightPixelBandWithinItsBounds) {
    ObjectPoint *a = Point(1), *b = Point(2), *c = Point(3), *d = Point(4), *e = Point(5);
    Mark(a, 100, 100);
    Mark(b, 200, 200);
    Mark(c, 100, 300);
    Mark(d, 200, 300);
    Mark(e, 400, 400);
    Line* diagonal = NewLine(a, b);
    Line* flat = NewLine(c, d);
    Mark(Point(6), 400.4, 400.4);
    DisplayList& dl = List();
    // Shifting by s = 4.95 on both axes gives (154.95, 145.05), whose distance from the line x = y
    // is 9.9 / 1.414 = 7.
    double s = 7 / std::sqrt(2.0);
    // The same 7 pixels that hit beside the diagonal miss above the flat line, where the bounds
    // are the tighter limit. The point (95, 95) is 7.1 pixels past the first end of the diagonal.
    struct Case {
        double x, y;
        Feature* hit;
    } cases[] = {
        {150 + s, 150 - s, diagonal},  // 7 px off the middle of a 45-degree line
        {150, 293, nullptr},           // 7 above a horizontal line: out of its bounds
        {150, 294, flat},              // 6 above
        {205, 300, nullptr},           // beyond an end along the line
        {95, 95, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(dl.HitTestFeatures(Point2DDouble(k.x, k.y), kHitLines), k.hit)
            << k.x << "," << k.y;
    // Ends less than a pixel apart can never be hit.
    EXPECT_FALSE(DisplayFeature::SegmentHit(Point2DDouble(400, 400), Point2DDouble(400.4, 400.4),
                                            Point2DDouble(400.2, 400.2)));
    // Hidden lines are found only by HitFeatureItem.
    dl.SetVisible(kShowLines, 0);
    EXPECT_EQ(dl.HitTestFeatures(Point2DDouble(150, 150), kHitLines), nullptr);
    // An ASSERT, because the next line dereferences the item.
    ASSERT_NE(dl.HitFeatureItem(Point2DDouble(150, 150), kHitLines), nullptr);
    EXPECT_EQ(dl.HitFeatureItem(Point2DDouble(150, 150), kHitLines)->GetFeature(), diagonal);
}

TEST_F(DisplayListTest, SurfaceHitsInsideWhicheverWayItsCornersRun) {
    ObjectPoint *a = Point(1), *b = Point(2), *c = Point(3);
    Mark(a, 100, 100);
    Mark(b, 200, 100);
    Mark(c, 100, 200);
    SurfaceElement* one = NewSurface(a, b, c);
    DisplayList& dl = List();
    // The long side is x + y = 300. The point (120, 120) sums to 240 and is inside; (190, 190)
    // sums to 380 and is outside, although the triangle's bounding box contains it.
    EXPECT_EQ(dl.HitTestFeatures(Point2DDouble(120, 120), kHitSurfaces), one);
    EXPECT_EQ(dl.HitTestFeatures(Point2DDouble(190, 190), kHitSurfaces), nullptr);
    // The corner rule: on a corner, +1 turns hit and -1 turns miss.
    EXPECT_EQ(DisplaySEL::Ccw({100, 100}, {200, 100}, {100, 200}), 1);
    // Swapping the last two corners flips the sign of the cross product, here 0 * 0 - 100 * 100 =
    // -10000.
    EXPECT_EQ(DisplaySEL::Ccw({100, 100}, {100, 200}, {200, 100}), -1);
    // From here the three points lie on one straight line, so the cross product is zero and their
    // order decides: -1 with p0 in the middle, 1 with the third point beyond the second, 0 with
    // the third point between the others.
    EXPECT_EQ(DisplaySEL::Ccw({0, 0}, {2, 2}, {-1, -1}), -1);  // p0 between
    EXPECT_EQ(DisplaySEL::Ccw({0, 0}, {1, 1}, {2, 2}), 1);
    EXPECT_EQ(DisplaySEL::Ccw({0, 0}, {2, 2}, {1, 1}), 0);
    EXPECT_EQ(dl.HitTestFeatures(Point2DDouble(100, 100), kHitSurfaces), one);
}

TEST_F(DisplayListTest, PrioritiesBetweenKindsAndVisibility) {
    MarkedPoint* first = Mark(Point(1), 100, 100);
    Mark(Point(2), 103, 100);
    MarkedPoint* surface = Mark(Point(3), 300, 300, MarkedPoint::SurfaceMark);
    MarkedPoint* helper = Mark(Point(4), 200, 200, MarkedPoint::EpipolarMark);
    DisplayList& dl = List();
    // Both marks are within reach, 2 and 1 pixels away. The one placed first wins, not the
    // nearest.
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(102, 100), kHitMarks), first);
    // A surface mark answers to its own hit bit, so asking for ordinary marks at its exact
    // position finds nothing.
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(300, 300), kHitMarks), nullptr);
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(300, 300), kHitSurfaceMarks), surface);
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(200, 200), kHitEpipolarMarks), helper);
    // Marks hidden: neither ordinary nor curve-helper marks are hit, surface
    // marks still are.
    dl.SetVisible(kShowPoints, 0);
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(100, 100), kHitMarks), nullptr);
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(200, 200), kHitEpipolarMarks), nullptr);
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(300, 300), kHitSurfaceMarks), surface);
    // The list still holds the item found by the hit test just before, so this must follow that
    // call directly.
    EXPECT_EQ(dl.GetHitPointItem()->GetObject(), surface);
}

TEST_F(DisplayListTest, SelectionListsFollowTheFlags) {
    ObjectPoint *a = Point(1), *b = Point(2), *c = Point(3);
    Mark(a, 10, 10);
    Mark(b, 20, 10);
    Mark(c, 200, 200);
    NewLine(a, b);
    DisplayList& dl = List();
    dl.SetMarkFlag(a, kItemSelected);
    // The rectangle holds a and b but not c at (200, 200). Two items are toggled and the result is
    // 1, so it is not the number of toggled items.
    EXPECT_EQ(dl.TogglePointsInRect(VRect(0, 0, 50, 50)), 1);  // a off, b on
    ASSERT_EQ(dl.SelectedPoints().size(), 1u);
    EXPECT_EQ(dl.SelectedPoints()[0], dl.FindPointItem(b));
    EXPECT_EQ(dl.HasMarkSelection(), 1);
    dl.SelectAllShown();
    EXPECT_EQ(dl.SelectedPoints().size(), 3u);
    EXPECT_EQ(dl.SelectedFeatureCount(), 1);
    // The caller owns the returned collection, hence the unique_ptr.
    std::unique_ptr<VOrdCollect> chosen(dl.GetSelectedFeatures());
    EXPECT_EQ(chosen->count(), 1);
    // Everything is hidden before the flags are cleared, to show that ClearFlagAll reaches hidden
    // items too.
    dl.SetVisibleBits(0);
    dl.ClearFlagAll(kItemSelected);
    EXPECT_EQ(dl.HasSelection(), 0);
    EXPECT_FALSE(dl.FindPointItem(a)->IsSelected());
}

TEST_F(DisplayListTest, ChangesKeepItemsAndReferencesConsistent) {
    ObjectPoint *a = Point(1), *b = Point(2), *c = Point(3);
    MarkedPoint* ma = Mark(a, 10, 10);
    Mark(b, 100, 10);
    NewLine(a, b);
    NewSurface(a, b, c);  // c is not marked: no item
    Line* late = NewLine(a, c);
    DisplayList& dl = List();
    EXPECT_EQ(dl.LineItems().size(), 1u);
    EXPECT_EQ(dl.SurfaceItems().size(), 0u);
    // This mark is made after the list was built, so the list has to be told of it. AddMark comes
    // before AddFeaturesOfPoint because a line or surface gets an item when its points are marked.
    MarkedPoint* mc = Mark(c, 10, 100);
    dl.AddMark(mc);
    dl.AddFeaturesOfPoint(c);
    // The repeated call must not add duplicates: the counts stay at two lines and one surface.
    dl.AddFeaturesOfPoint(c);
    EXPECT_EQ(dl.LineItems().size(), 2u);
    EXPECT_EQ(dl.SurfaceItems().size(), 1u);
    EXPECT_NE(dl.FindFeatureItem(late), nullptr);
    // Hit and rubber items of a removed mark are forgotten with it.
    ASSERT_EQ(dl.HitTestPoints(Point2DDouble(10, 10), kHitMarks), ma);
    // The point lies on the line from (10, 10) to (100, 10). The call is made for its side effect
    // of setting the hit feature item.
    dl.HitTestFeatures(Point2DDouble(50, 10), kHitLines);
    ASSERT_NE(dl.GetHitFeatureItem(), nullptr);
    dl.StartRubberLine(ma);
    // Both lines and the surface use point a, so their items have to go along with its mark.
    VRect rect = dl.RemoveMark(ma);
    EXPECT_EQ(dl.GetHitPointItem(), nullptr);
    EXPECT_EQ(dl.GetHitFeatureItem(), nullptr);
    EXPECT_EQ(dl.RubberCount(), 0);
    EXPECT_EQ(dl.LineItems().size(), 0u);
    EXPECT_EQ(dl.SurfaceItems().size(), 0u);
    // One rectangle covers the mark and both its lines and its surface.
    EXPECT_LE(rect.left, 4);
    // The limits 4 and 106 are 10 - 6 and 100 + 6: the area to redraw reaches at least six pixels
    // past the outermost points.
    EXPECT_LE(rect.top, 4);
    EXPECT_GE(rect.right, 106);
    EXPECT_GE(rect.bottom, 106);
    // Rebuilding from the photograph must not bring the rubber line back.
    dl.Rebuild();
    EXPECT_EQ(dl.RubberCount(), 0);
}

TEST_F(DisplayListTest, CylinderItemsOwnTheirEdgePoints) {
    auto* cylinder = new Cylinder();
    features->add(cylinder);
    auto* mark = new CylinderMark();
    mark->SetCylinder(cylinder);
    // Only the first end is marked.
    mark->SetPoint(
        0, new CylinderPoint(Point2DRandom(RandomVariable(100.0), RandomVariable(100.0)), nullptr));
    mark->SetPoint(
        1, new CylinderPoint(Point2DRandom(RandomVariable(200.0), RandomVariable(100.0)), nullptr));
    photo->AddCylinderMark(mark);
    MarkedPoint* over = Mark(Point(1), 102, 100);
    DisplayList& dl = List();
    ASSERT_EQ(dl.CylinderItems().size(), 1u);
    // Two edge points of the cylinder and one ordinary mark.
    EXPECT_EQ(dl.PointItems().size(), 3u);
    // Any mark wins over a cylinder point under it.
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(100, 100), kHitMarks | kHitCylinderPoints), over);
    // No mark is near the second end, so the cylinder point itself is returned, and its item
    // becomes the hit point item checked at the end.
    EXPECT_EQ(dl.HitTestPoints(Point2DDouble(200, 100), kHitMarks | kHitCylinderPoints),
              mark->GetPoints()[1]);
    // Four pixels off the edge between the two ends still hits; fifty pixels off does not.
    EXPECT_EQ(dl.HitTestFeatures(Point2DDouble(150, 104), kHitCylinders), cylinder);
    EXPECT_EQ(dl.HitTestFeatures(Point2DDouble(150, 150), kHitCylinders), nullptr);
    dl.SetFeatureFlag(cylinder, kItemSelected);
    EXPECT_EQ(dl.SelectedFeatureCount(), 1);
    EXPECT_FALSE(dl.RemoveFeature(cylinder).isEmpty());
    EXPECT_EQ(dl.CylinderItems().size(), 0u);
    // The two edge point items go with the cylinder, leaving the ordinary mark.
    EXPECT_EQ(dl.PointItems().size(), 1u);
    EXPECT_EQ(dl.SelectedFeatureCount(), 0);
    // The last point hit was on an edge point that no longer has an item, so keeping it would
    // leave a dangling pointer.
    EXPECT_EQ(dl.GetHitPointItem(), nullptr);
}

TEST(DotDotBrushTest, OpacityGivesTheDotDensity) {
    // Of the 8 by 8 = 64 pixels, each step from 1 to 4 keeps a quarter: 64, 16, 4, 1. A higher
    // value such as 9 gives the same single dot as 4.
    struct Case {
        int opacity, lit;
    } cases[] = {{1, 64}, {2, 16}, {3, 4}, {4, 1}, {9, 1}};
    for (const Case& c : cases) {
        VBitMap pattern = DotDotBrush::Pattern(c.opacity, VColor(255, 0, 0));
        int lit = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) lit += pattern.pixel(x, y) == VColor(255, 0, 0);
        EXPECT_EQ(lit, c.lit) << c.opacity;
        EXPECT_EQ(pattern.pixel(0, 0), VColor(255, 0, 0));
    }
    // Opacity 0 has no dot pattern and falls back to a hatched style.
    EXPECT_EQ(DotDotBrush(0, VColor(0, 255, 0)).style(), VBrush::diagonalCross);
    EXPECT_EQ(DotDotBrush(2, VColor(0, 255, 0)).style(), VBrush::pattern);
}

}  // namespace
