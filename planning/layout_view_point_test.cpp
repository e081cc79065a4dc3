/*
 * Exercises a layout view point by clicking at computed pixels and recording what it draws. Most
 * tests share one fixture: a parallel side view over a small layout, whose store holds the
 * selection state. A test projects a known model point to window pixels, clicks at or near it,
 * then reads back from the store what became selected. Drawing goes to a recording device, whose
 * polylines are compared by count, width, colour and end points. The last test stands apart and
 * checks how a station's camera and photograph shape its own view.
 */
#include "planning/layout_view_point.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/three_d_shape.h"
#include "model/camera.h"
#include "model/photograph.h"
#include "numerics/point_2d_random.h"
#include "planning/camera_stn_view_point.h"
#include "planning/center_point.h"
#include "planning/layout_render_store.h"
#include "planning/planner_test_support.h"
#include "planning/recording_render_device.h"
#include "planning/three_d_shape_render_object.h"
#include "services/unsigned32_array.h"

namespace {

using Call = RecordingRenderDevice::Call;

// A side view of the fixture layout along the model's y axis, parallel,
// centred on the block.
class LayoutViewPointTest : public ::testing::Test {
  protected:
    // The view looks along y, so model x and z are what spread over the 800 x 600 window. Tests
    // rely on this: a plane whose normal lies in x or z shows as a line, one facing y does not.
    LayoutViewPointTest() : store(&fixture.layout), viewPoint(&store, 800, 600) {
        viewPoint.SetParallel(1);
        viewPoint.SetDistance(1000000);
        viewPoint.SetCentre(Point3DDouble(100, 50, 50));
        viewPoint.SetZoom(0.5);
    }
    // Window pixels of a model point.
    void Screen(const Point3DDouble& point, int& x, int& y) const {
        double sx = 0, sy = 0;
        viewPoint.ModelToScreen(point, 1, sx, sy);
        // The projection is measured from the window's middle, so half of 800 x 600 is added. The
        // cast comes before the sum and cuts toward zero: -0.6 becomes 0 and then 400, whereas
        // adding first would give 399.4 and then 399. The exact pixel comparisons in the tests
        // depend on this order.
        x = static_cast<int>(sx) + 400;
        y = static_cast<int>(sy) + 300;
    }
    // Keeps the recorded order, which the tests use to tell a plane's own line from the selection
    // line drawn over it.
    static std::vector<Call> Polylines(const RecordingRenderDevice& device) {
        std::vector<Call> lines;
        for (const Call& call : device.calls)
            if (call.kind == Call::polyline) lines.push_back(call);
        return lines;
    }
    // Reads the first table entry, the one the tests point at their own planes; the table must not
    // be empty.
    int PlaneSelected() const { return store.GetRestrictionTable()->front().selected; }

    // Declaration order matters: the store takes the fixture's layout and the view point takes the
    // store, so each must be built after, and destroyed before, the one it points to.
    plannertest::ScopedSettings settings;
    plannertest::LayoutFixture fixture;
    LayoutRenderStore store;
    LayoutViewPoint viewPoint;
};

// The click is at x = 5, far from the block, because the line spans the whole window and only the
// vertical distance should count. Nine pixels either side hit, ten miss.
TEST_F(LayoutViewPointTest, ARestrictionLineIsHitWithinNinePixels) {
    viewPoint.ShowRestrictions(1);
    int x = 0, y = 0;
    Screen(fixture.plane->GetPoint(), x, y);
    struct Row {
        int dy;
        int hit;
    } rows[] = {{9, 1}, {-9, 1}, {10, 0}, {-10, 0}};
    for (const Row& row : rows) {
        // A click toggles the plane, so without this reset the hit at -9 would clear what the hit
        // at 9 had selected.
        store.DeselectRestrictions();
        EXPECT_EQ(viewPoint.HandleClick(5, y + row.dy, nullptr), row.hit) << row.dy;
        EXPECT_EQ(PlaneSelected(), row.hit) << row.dy;
    }
    // A second click clears the selection.
    EXPECT_EQ(viewPoint.HandleClick(5, y, nullptr), 1);
    // The last row missed after a reset, so the plane was unselected before this click and the
    // click selects it.
    EXPECT_EQ(PlaneSelected(), 1);
    EXPECT_EQ(viewPoint.HandleClick(5, y, nullptr), 1);
    EXPECT_EQ(PlaneSelected(), 0);
}

// The eye looks along y, so the y component of the normal decides. The rows fix that 0.5 still
// counts as edge-on and 1 does not.
TEST_F(LayoutViewPointTest, PlanesSeenEdgeOnByWholeUnitsAreDrawn) {
    viewPoint.ShowRestrictions(1);
    struct Row {
        Point3DDouble normal;
        std::size_t lines;
    } rows[] = {
        {{0, 0, 1}, 1},        // the floor, exactly edge-on
        {{0, 0.5, 0.866}, 1},  // tilted toward the eye: still edge-on
        {{0, 1, 0}, 0},        // facing the eye
    };
    for (const Row& row : rows) {
        RestrictionPlane plane(Point3DDouble(0, 0, -1), row.normal, nullptr, &fixture.layout);
        // The table now points at a plane that lives for one pass of the loop only, so the entry
        // has to be replaced before anything uses it after the loop.
        store.GetRestrictionTable()->front().plane = &plane;
        RecordingRenderDevice device(800, 600);
        viewPoint.Draw(device);
        EXPECT_EQ(Polylines(device).size(), row.lines) << row.normal.y();
    }
    // Puts the fixture's plane back before it is selected by pointer below and before the fixture
    // is torn down.
    store.GetRestrictionTable()->front().plane = fixture.plane;

    // A selected plane's line is drawn again, 1 pixel white, back.
    store.SelectRestriction(fixture.plane);
    RecordingRenderDevice device(800, 600);
    viewPoint.Draw(device);
    const std::vector<Call> lines = Polylines(device);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].width, 3);
    EXPECT_EQ(lines[0].colour, (RenderDevice::Colour{0, 0, 0}));
    // The height is taken from the line itself, so this checks that the line is level and runs
    // from the left edge to the right one, not where it lies.
    EXPECT_EQ(lines[0].points, (std::vector<RenderDevice::Point>{{0, lines[0].points[0].y},
                                                                 {800, lines[0].points[0].y}}));
    EXPECT_EQ(lines[1].width, 1);
    EXPECT_EQ(lines[1].colour, (RenderDevice::Colour{255, 255, 255}));
    // The white line starts where the black one ended, which is what drawing it back means.
    EXPECT_EQ(lines[1].points[0], lines[0].points[1]);
}

// A plane through the model origin, as an empty layout makes them, is
// drawn across its normal: down the window for a wall facing x, across it
// for a floor; a click on the line picks it.
TEST_F(LayoutViewPointTest, APlaneThroughTheOriginIsDrawnAcrossItsNormal) {
    viewPoint.ShowRestrictions(1);
    int ox = 0, oy = 0;
    Screen(Point3DDouble(0, 0, 0), ox, oy);
    struct Row {
        Point3DDouble normal;
        bool down;  // a vertical line at the origin's x
    } rows[] = {{{1, 0, 0}, true}, {{-1, 0, 0}, true}, {{0, 0, 1}, false}, {{0, 0, -1}, false}};
    for (const Row& row : rows) {
        RestrictionPlane plane(Point3DDouble(0, 0, 0), row.normal, nullptr, &fixture.layout);
        store.GetRestrictionTable()->front().plane = &plane;
        // The previous row's click selected the entry; left so, this row would draw a second line
        // and its click would clear the selection.
        store.DeselectRestrictions();
        RecordingRenderDevice device(800, 600);
        viewPoint.Draw(device);
        const std::vector<Call> lines = Polylines(device);
        ASSERT_EQ(lines.size(), 1u) << row.normal.x();
        // The points are listed from the top or the left edge for both signs of a normal, so
        // flipping the normal must not reverse the line.
        const std::vector<RenderDevice::Point> expected =
            row.down ? std::vector<RenderDevice::Point>{{ox, 0}, {ox, 600}}
                     : std::vector<RenderDevice::Point>{{0, oy}, {800, oy}};
        EXPECT_EQ(lines[0].points, expected) << row.normal.x() << " " << row.normal.z();
        // Along the line, away from the block.
        EXPECT_EQ(
            viewPoint.HandleClick(row.down ? ox : ox - 150, row.down ? oy + 150 : oy, nullptr), 1)
            << row.normal.x() << " " << row.normal.z();
        EXPECT_EQ(PlaneSelected(), 1);
    }
    store.GetRestrictionTable()->front().plane = fixture.plane;
}

// The tolerance is a square, not a circle: (4, 4) is about 5.7 pixels away and hits, while (5, 0)
// is only 5 away and misses.
TEST_F(LayoutViewPointTest, TheMarkerIsHitWithinFourPixels) {
    viewPoint.ShowTargetMarker(1);
    CameraStation* station = fixture.layout.GetStation(0);
    store.SetTargetMarker(station);
    int x = 0, y = 0;
    Screen(station->GetTarget(), x, y);
    struct Row {
        int dx, dy;
        int hit;
    } rows[] = {{4, 4, 1}, {-4, 0, 1}, {5, 0, 0}, {0, -5, 0}};
    for (const Row& row : rows) {
        // Clears the previous row's hit, so the flag checked below comes from this row alone.
        store.GetTargetMarker()->SetSelected(0);
        EXPECT_EQ(viewPoint.HitTargetMarker(x + row.dx, y + row.dy, nullptr), row.hit)
            << row.dx << "," << row.dy;
        EXPECT_EQ(store.IsTargetMarkerSelected(), row.hit);
    }
    // Drawn as a cross at the target with a line to the station.
    RecordingRenderDevice device(800, 600);
    viewPoint.Draw(device);
    const std::vector<Call> lines = Polylines(device);
    ASSERT_EQ(lines.size(), 1u);
    // Point 2 is the centre of the cross, point 0 the tip of its left arm 4 pixels away, and point
    // 6 the end at the station.
    ASSERT_EQ(lines[0].points.size(), 7u);
    EXPECT_EQ(lines[0].points[2], (RenderDevice::Point{x, y}));
    EXPECT_EQ(lines[0].points[0], (RenderDevice::Point{x - 4, y}));
    int ex = 0, ey = 0;
    Screen(Point3DDouble(500, -300, 250), ex, ey);
    EXPECT_EQ(lines[0].points[6], (RenderDevice::Point{ex, ey}));
}

TEST_F(LayoutViewPointTest, WithBothOverlaysAClickMissingThePlanesNeverTriesTheMarker) {
    viewPoint.ShowRestrictions(1);
    viewPoint.ShowTargetMarker(1);
    CameraStation* station = fixture.layout.GetStation(0);
    store.SetTargetMarker(station);
    int x = 0, y = 0;
    Screen(station->GetTarget(), x, y);
    // The click is on the marker's exact pixel, so the miss comes from the order of the tests in
    // HandleClick and not from the tolerance.
    EXPECT_EQ(viewPoint.HandleClick(x, y, nullptr), 0);
    EXPECT_EQ(store.IsTargetMarkerSelected(), 0);
}

TEST_F(LayoutViewPointTest, AClickOnAFaceEdgeSelectsTheFace) {
    // The top face, seen edge-on from the side.
    int x = 0, y = 0;
    Screen(Point3DDouble(150, 50, 100), x, y);
    // Seen edge-on the face covers no area, so a click one pixel off its edge must still count. No
    // overlay is shown, which leaves the face as the target.
    EXPECT_EQ(viewPoint.HandleClick(x, y + 1, nullptr), 1);
    // The caller owns the returned array.
    std::unique_ptr<Unsigned32Array> faces(store.GetSelectedShapeFaces());
    ASSERT_EQ(faces->count(), 1);
    std::uint32_t face = 0;
    faces->get(0, face);
    EXPECT_EQ(face, 1u);
    // A locked world object has no faces to pick.
    fixture.world->SetLayoutFlag(1);
    EXPECT_EQ(viewPoint.PickShapeFaces(x, y, nullptr, 1), 0);
}

TEST_F(LayoutViewPointTest, AClickOnAStationSymbolTogglesIt) {
    CameraStation* station = fixture.layout.GetStation(2);
    int x = 0, y = 0;
    double sx = 0, sy = 0;
    viewPoint.ModelToScreen(Point3DDouble(100, 450, 150), 1, sx, sy);
    Screen(Point3DDouble(100, 450, 150), x, y);
    // The first click also gives the store a target marker, though this test never sets one.
    ASSERT_EQ(viewPoint.HandleClick(x, y, nullptr), 1);
    EXPECT_EQ(store.SymbolOf(station)->IsSelected(), true);
    ASSERT_NE(store.GetTargetMarker(), nullptr);
    // HandleClick returns 1 for a hit even when the click clears the highlight; SelectAt below
    // reports the highlighted state it leaves.
    EXPECT_EQ(viewPoint.HandleClick(x, y, nullptr), 1);
    EXPECT_EQ(store.SymbolOf(station)->IsSelected(), false);
    EXPECT_EQ(viewPoint.SelectAt(x, y), 1);
    EXPECT_EQ(store.SymbolOf(station)->IsSelected(), true);
}

TEST(CameraStnViewPoint, ThePhotographShapesTheViewport) {
    plannertest::ScopedSettings settings;
    plannertest::LayoutFixture fixture;
    Camera camera;
    camera.SetFocalLength(RandomVariable(0.05), 0);
    camera.SetFormatSize(Point2DRandom(0.036, 0.024), 0);
    CameraStation* station = fixture.layout.GetStation(0);
    station->SetCamera(&camera);
    LayoutRenderStore store(&fixture.layout);

    // Without a photograph the viewport is the area given, and the zoom
    // 2f / format width reaches the kernel.
    CameraStnViewPoint plain(station, &store, 600, 600);
    int w = 0, h = 0;
    plain.GetViewportSize(w, h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 600);
    // The kernel's zoom is a whole number scaled by 65536: 2 * 0.05 / 0.036 is about 2.778, which
    // gives 182044 after the cut.
    EXPECT_EQ(plain.GetView()->zoom, static_cast<int>(2 * 0.05 / 0.036 * 65536));
    EXPECT_GT(plain.GetView()->screenScale, 0);

    // A photograph 1000 x 500 in a 600 x 600 area: the height shrinks.
    Photograph photo;
    // The image is 2 : 1, so the full width of 600 leaves a height of 300. A second view is built
    // below because the first one was made without the photograph.
    photo.SetImageSize(1000, 500);
    station->SetPhotograph(&photo);
    CameraStnViewPoint shaped(station, &store, 600, 600);
    shaped.GetViewportSize(w, h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 300);
    // The photograph and camera are locals destroyed before the fixture, so the station must let
    // go of both first.
    station->SetPhotograph(nullptr);
    station->SetCamera(nullptr);

    // Clipped around the block's bounding sphere.
    shaped.ClipToShape();
    EXPECT_GE(shaped.GetView()->nearClip, 100);
    EXPECT_GT(shaped.GetView()->farClip, shaped.GetView()->nearClip);
    fixture.agent.Commit();
}

}  // namespace
