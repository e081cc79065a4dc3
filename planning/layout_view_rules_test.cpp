// The rules the planner's views follow: the "<>" cycle and axis indicator,
// the drag threshold and restriction moves, the scale lock.
#include <gtest/gtest.h>

#include <cmath>

#include "planning/layout_drag.h"
#include "planning/scale_lock.h"
#include "planning/standard_view_cycle.h"
#include "resources/resource_ids.h"

// Elevation is tried before azimuth, so (90, 90) flips to the bottom and keeps its azimuth. Angles
// that fit no special row, such as (25, -10), keep their elevation and turn to azimuth 180. The
// title belongs to the view turned to, not the one left.
TEST(StandardViewCycle, TheCycleTableTriedFromTheTop) {
    struct Case {
        int e, a;
        StandardViewCycle::Turn turn;
    } cases[] = {
        {90, 0, {-90, 0, ids::kPlanBottomView}},   {-90, 0, {90, 0, ids::kPlanTopView}},
        {90, 90, {-90, 90, ids::kPlanBottomView}},  // elevation first
        {0, 90, {0, -90, ids::kPlanRightView}},    {0, -90, {0, 90, ids::kPlanLeftView}},
        {0, 180, {0, 0, ids::kPlanFrontView}},     {0, 0, {0, 180, ids::kPlanBackView}},
        {25, -10, {25, 180, ids::kPlanBackView}},
    };
    for (const Case& c : cases) {
        const auto t = StandardViewCycle::Next(c.e, c.a);
        EXPECT_EQ(t.elevation, c.turn.elevation) << c.e << " " << c.a;
        EXPECT_EQ(t.azimuth, c.turn.azimuth) << c.e << " " << c.a;
        EXPECT_EQ(t.titleId, c.turn.titleId) << c.e << " " << c.a;
    }
    // Twice from the top is the top again.
    const auto bottom = StandardViewCycle::Next(90, 0);
    EXPECT_EQ(StandardViewCycle::Next(bottom.elevation, bottom.azimuth).titleId, ids::kPlanTopView);
}

// Opposite views name the same two axes but use different corners, 10 or 37. With 200 passed in,
// the corner sits 10 above that at 190 and the upright arm ends 20 higher at 170.
TEST(StandardViewCycle, AxisIndicatorNamesTheTwoVisibleAxes) {
    struct Case {
        int e, a, first, second, corner;
    } cases[] = {{90, 0, ids::kAxisNameX, ids::kAxisNameY, 10},
                 {-90, 0, ids::kAxisNameX, ids::kAxisNameY, 37},
                 {0, 90, ids::kAxisNameY, ids::kAxisNameZ, 37},
                 {0, -90, ids::kAxisNameY, ids::kAxisNameZ, 10},
                 {0, 180, ids::kAxisNameX, ids::kAxisNameZ, 37},
                 {0, 0, ids::kAxisNameX, ids::kAxisNameZ, 10}};
    for (const Case& c : cases) {
        const auto i = StandardViewCycle::AxisIndicator(c.e, c.a, 200);
        EXPECT_EQ(i.firstId, c.first);
        EXPECT_EQ(i.secondId, c.second);
        EXPECT_EQ(i.cornerX, c.corner);
        EXPECT_EQ(i.cornerY, 190);
        EXPECT_EQ(i.topY, 170);
        // Only the arm's length of 20 is fixed here; its direction is left open.
        EXPECT_EQ(std::abs(i.armX - i.cornerX), 20);
    }
}

// Positions behave as if cut to whole pixels before the comparison: 102.9 counts as 102, a step of
// 2, and is held, while 97.5 counts as 97, a step of 3, and is let through. Each axis is judged
// alone, so (102, 98) is held although its diagonal exceeds 2, and (97, 102) passes on x alone.
TEST(LayoutDrag, AStepOfTwoPixelsOrLessIsHeldBack) {
    struct Case {
        double x, y;
        bool held;
    } cases[] = {{100, 100, true}, {102, 98, true},    {102.9, 100, true}, {103, 100, false},
                 {100, 97, false}, {97.5, 100, false}, {97, 102, false}};
    for (const Case& c : cases) EXPECT_EQ(LayoutDrag::HeldBack(100, 100, c.x, c.y), c.held) << c.x;
}

TEST(LayoutDrag, ARestrictionKeepsOnlyTheComponentAlongItsNormal) {
    const Point3DDouble d(3, 4, 5);
    const Point3DDouble up = LayoutDrag::RestrictionMove(Point3DDouble(0, 0, 1), d);
    EXPECT_EQ(up.x(), 0);
    EXPECT_EQ(up.y(), 0);
    EXPECT_EQ(up.z(), 5);
    // The normal's sign cancels out: the component along (-1, 0, 0) is -3, and -3 times the normal
    // is +3 in x again.
    const Point3DDouble side = LayoutDrag::RestrictionMove(Point3DDouble(-1, 0, 0), d);
    EXPECT_EQ(side.x(), 3);
    EXPECT_EQ(side.y() + side.z(), 0);
    // The limit of 1e-10 itself still counts as negligible, in either direction.
    EXPECT_TRUE(LayoutDrag::Negligible(Point3DDouble(1e-10, -1e-10, 0)));
    EXPECT_FALSE(LayoutDrag::Negligible(Point3DDouble(0, 0, 2e-10)));
}

TEST(ScaleLock, DistanceOverFocalLengthStaysAtTheLockedRatio) {
    const Point3DDouble target(1, 2, 3), station(4, 6, 3);  // 5 m away
    // The offset (3, 4, 0) is 5 long, and 5 / 50 gives 0.1, in metres per millimetre.
    const double ratio = ScaleLock::Ratio(station, target, 50.0);
    EXPECT_DOUBLE_EQ(ratio, 0.1);
    // Moving the camera to 8 m zooms the lens to 80 mm.
    EXPECT_DOUBLE_EQ(ScaleLock::FocalLength(Point3DDouble(1, 10, 3), target, ratio), 80.0);
    // Zooming to 35 mm dollies the camera to 3.5 m along its line of sight.
    const Point3DDouble moved = ScaleLock::Position(station, target, ratio, 35.0);
    // 3.5 of the former 5 m is a factor of 0.7 on the offset from the target, which puts the
    // station at (3.1, 4.8, 3).
    EXPECT_NEAR(moved.x(), 1 + 3 * 0.7, 1e-12);
    EXPECT_NEAR(moved.y(), 2 + 4 * 0.7, 1e-12);
    EXPECT_NEAR(ScaleLock::Ratio(moved, target, 35.0), ratio, 1e-12);
    // A station on its target stays put.
    const Point3DDouble on = ScaleLock::Position(target, target, ratio, 35.0);
    // With no distance there is no line of sight to move along; a division by it would give a NaN,
    // which fails this comparison.
    EXPECT_EQ(on.x(), 1);
}
