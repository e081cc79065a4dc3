/*
 * Checks the camera's arithmetic through the polar and Cartesian view points, because the base
 * class does not place an eye by itself. Each test sets zoom, distance or angles and then compares
 * the kernel's view record, or converts, picks, draws and fits against a store. The tests that
 * draw something put point objects from their own stack on the store's list and take them off
 * again before they end.
 */
#include "planning/render_view_point.h"

#include <gtest/gtest.h>

#include "numerics/extents.h"
#include "planning/cartesian_view_point.h"
#include "planning/planner_test_support.h"
#include "planning/point_render_object.h"
#include "planning/polar_view_point.h"
#include "planning/recording_render_device.h"
#include "planning/render_back_end.h"

namespace {

using plannertest::EmptyStore;

// The store is a member, so it outlives the view points and render objects that a test creates.
class ViewPointTest : public ::testing::Test {
  protected:
    plannertest::ScopedSettings settings;
    EmptyStore store;
};

TEST_F(ViewPointTest, ZoomIsClampedTowardTheKernelAndNegativeWhenParallel) {
    PolarViewPoint viewPoint(&store, 800, 600);
    // 0.01 * 6 = 0.06 is raised to 0.5, which is 32768 in 16.16. Below, 10 * 6 = 60 is cut to 16.
    viewPoint.SetZoom(0.01);
    EXPECT_EQ(viewPoint.GetView()->zoom, 32768);
    viewPoint.SetZoom(10);
    EXPECT_EQ(viewPoint.GetView()->zoom, 16 * 65536);
    viewPoint.SetParallel(1);
    viewPoint.SetZoom(0.1);
    // -1 / 0.1 = -10, times 65536.
    EXPECT_EQ(viewPoint.GetView()->zoom, -655360);
    EXPECT_DOUBLE_EQ(viewPoint.GetZoom(), 0.1);
}

TEST_F(ViewPointTest, ClipAroundKeepsTheNearPlaneInFrontOfTheEye) {
    PolarViewPoint viewPoint(&store, 800, 600);
    viewPoint.SetDistance(150);  // the eye at (0, 0, -150)
    viewPoint.ClipAround(0, 0, 0, 100);
    // 150 - 120 = 30 would be the near plane, so the lower bound of 100 applies. The far plane is
    // 150 + 100.
    EXPECT_EQ(viewPoint.GetView()->nearClip, 100);
    EXPECT_EQ(viewPoint.GetView()->farClip, 250);
}

TEST_F(ViewPointTest, ScreenOffsetAvoidsTheWindowEdge) {
    PolarViewPoint viewPoint(&store, 800, 600);
    viewPoint.SetScreenOffset(-400, 0);
    int x, y;
    viewPoint.GetScreenOffset(x, y);
    EXPECT_EQ(x, -399);
    EXPECT_EQ(y, 0);
    // With no height, half the height is 0, so an offset of 0 is itself the edge and moves to 1.
    viewPoint.SetViewportSize(800, 0);
    viewPoint.SetScreenOffset(0, 0);
    viewPoint.GetScreenOffset(x, y);
    EXPECT_EQ(y, 1);
}

TEST_F(ViewPointTest, PolarEyeLiesBehindTheCentre) {
    store.GetRenderList()->SetScale(Extents(Point3DDouble(0, 0, 0)));  // layout scale 250000
    PolarViewPoint viewPoint(&store, 800, 600);
    viewPoint.SetCentre(Point3DDouble(0.001, 0.002, 0.003));  // 250, 500, 750 kernel
    viewPoint.SetDistance(40000);
    const RenderKernelView& view = *viewPoint.GetView();
    // The centre is added with y and z exchanged: model z gives kernel y 750, and model y gives
    // kernel z 500.
    EXPECT_EQ(view.eyeX, 250);
    EXPECT_EQ(view.eyeY, 750);
    EXPECT_EQ(view.eyeZ, -40000 + 500);
    EXPECT_NEAR(viewPoint.GetDirection().z(), -1.0, 1e-4);

    // A quarter turn moves the whole distance from kernel z to kernel x.
    viewPoint.SetAzimuth(90);
    EXPECT_EQ(viewPoint.GetView()->eyeX, -40000 + 250);
    // At 90 degrees the eye stands straight above the centre, along kernel y, which is the model's
    // z.
    viewPoint.SetElevation(90);
    EXPECT_EQ(viewPoint.GetView()->eyeY, 40000 + 750);
}

TEST_F(ViewPointTest, ParallelScreenAndModelConvertBothWays) {
    Extents extents(Point3DDouble(0, 0, 0));
    // The largest side is 5, and 250000 / 5 gives the 50000 expected below.
    extents.Add(Point3DDouble(2, 5, 5));
    store.GetRenderList()->SetScale(extents);
    EXPECT_DOUBLE_EQ(store.GetRenderList()->GetScale(), 50000.0);

    PolarViewPoint viewPoint(&store, 800, 600);
    // Has to come before SetZoom: the screen conversions assert a negative zoom, which only the
    // parallel formula gives.
    viewPoint.SetParallel(1);
    viewPoint.SetZoom(0.1);
    viewPoint.SetDistance(1000000);
    viewPoint.SetAzimuth(30);
    viewPoint.SetElevation(20);
    double sx, sy;
    const Point3DDouble model(1, 2, 0.5);
    viewPoint.ModelToScreen(model, 0, sx, sy);
    const Point3DDouble back = viewPoint.ScreenToModel(sx, sy, 0, 0);
    // The depth along the view is lost; the point comes back on the line of
    // sight through the centre's plane.
    double bx, by;
    viewPoint.ModelToScreen(back, 0, bx, by);
    // Screen positions are compared, not model points. The tolerance leaves room for the
    // truncation to whole kernel units in both directions.
    EXPECT_NEAR(bx, sx, 0.1);
    EXPECT_NEAR(by, sy, 0.1);
    // 50000 kernel units are one model unit at this scale, so the pixels in between cancel out.
    EXPECT_NEAR(viewPoint.ScreenToModelDistance(viewPoint.WorldToScreen(50000)), 1.0, 1e-9);
}

TEST_F(ViewPointTest, CartesianDirectionGivesAnglesAndKeepsRoll) {
    CartesianViewPoint viewPoint(&store, 800, 600);
    // Set before the direction, to show that choosing a new direction leaves the roll alone.
    viewPoint.SetRoll(10);
    viewPoint.SetViewDirection(Point3DDouble(1, 0, 0));  // along model x
    EXPECT_NEAR(viewPoint.GetAzimuth(), 90, 1e-3);
    EXPECT_NEAR(viewPoint.GetElevation(), 0, 1e-3);
    // Angles are held in the record as degrees in 16.16.
    EXPECT_EQ(viewPoint.GetView()->roll, 10 * 65536);
}

TEST_F(ViewPointTest, PickAndFitFindTheDrawing) {
    store.GetRenderList()->SetScale(Extents(Point3DDouble(0, 0, 0)));
    PointRenderObject point(store.GetRenderList()->GetScale());
    point.BuildPoint(Point3DDouble(0, 0, 0));
    store.GetRenderList()->Add(point, Point3DDouble(0, 0, 0));
    PolarViewPoint viewPoint(&store, 800, 600);
    viewPoint.SetDistance(40000);

    // The point at the origin appears in the middle of the 800 by 600 window. Pick returns a new
    // object, which the test has to delete.
    std::unique_ptr<RenderObject> picked(viewPoint.Pick(400, 300));
    ASSERT_NE(picked, nullptr);
    EXPECT_TRUE(picked->isEqual(&point));
    EXPECT_EQ(viewPoint.Pick(10, 10), nullptr);

    RecordingRenderDevice device;
    viewPoint.Draw(device);
    ASSERT_EQ(device.calls.size(), 2u);  // the point's cross
    EXPECT_EQ(device.calls[0].colour, renderBackEndPaletteColour(5));
    // One point has no size to fit: the zoom stays at the lower bound
    // where fitting starts, instead of dividing by zero.
    EXPECT_DOUBLE_EQ(viewPoint.FitZoom(800, 600), 0.5 / 6);
    // The store outlives the point, so the point must leave the list before it goes out of scope.
    store.GetRenderList()->Remove(&point);
}

// The extent of the drawing is the box around what is drawn, in the
// window's pixels: after fitting the zoom it lies inside the window and
// fills it across, centred where the drawing is.
TEST_F(ViewPointTest, ExtentRectangleBoxesTheFittedDrawing) {
    store.GetRenderList()->SetScale(Extents(Point3DDouble(0, 0, 0)));
    // Read after SetScale, so that both points are built at the list's scale.
    const double scale = store.GetRenderList()->GetScale();
    PointRenderObject left(scale), right(scale);
    left.BuildPoint(Point3DDouble(-10, 0, 0));
    right.BuildPoint(Point3DDouble(30, 0, 0));
    store.GetRenderList()->Add(left, Point3DDouble(-10, 0, 0));
    store.GetRenderList()->Add(right, Point3DDouble(30, 0, 0));
    PolarViewPoint viewPoint(&store, 800, 600);
    viewPoint.SetParallel(1);
    viewPoint.SetDistance(40000);
    // FitZoom only returns the zoom and leaves the trial one in place, so it is applied here.
    viewPoint.SetZoom(viewPoint.FitZoom(800, 600));
    std::unique_ptr<RenderViewPoint::Extent> extent(viewPoint.ExtentRectangle());
    ASSERT_TRUE(extent);
    // The drawing spans 40 units and its middle lies 10 right of the centre, so 40 + 2 * 10 = 60
    // units fill the 800 pixels. It is then about 533 pixels wide, centred near 533, and its right
    // end touches the window's edge.
    EXPECT_GE(extent->centreX - extent->width / 2, 0);
    EXPECT_LE(extent->centreX + extent->width / 2, 800);
    EXPECT_GT(extent->width, 400);
    EXPECT_LT(extent->height, 100);  // two points on a horizontal line
    EXPECT_NEAR(extent->centreY, 300, 2);
    // The drawing lies right of the model's origin, which is the centre.
    EXPECT_GT(extent->centreX, 400);
    store.GetRenderList()->Remove(&left);
    store.GetRenderList()->Remove(&right);
}

}  // namespace
