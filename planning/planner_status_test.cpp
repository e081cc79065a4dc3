// The planner's status-line contents: what each shows and when it follows
// its object.
#include <gtest/gtest.h>

#include <string>

#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/restriction_plane.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "planning/camera_stn_status_bar.h"
#include "planning/restriction_status_bar.h"
#include "planning/world_object_status_bar.h"
#include "services/units.h"

namespace {

// An index past the end gives a marker text, so a missing entry fails as a readable mismatch
// instead of reading outside the vector.
std::string Text(StatusContents& contents, std::size_t i) {
    const auto& texts = contents.GetTexts();
    return i < texts.size() ? std::string(texts[i].text.c_str()) : std::string("<none>");
}

// The expected text goes through the same Units formatting as the bar, so these tests check which
// quantity is shown and not how numbers are written.
std::string Formatted(const Units& units, const char* label, double metres) {
    return std::string(label) + units.Format(metres).c_str();
}

Point3DRandom At(double x, double y, double z) {
    return Point3DRandom(x, y, z);
}

TEST(PlannerStatus, RestrictionShowsTheDepthAlongItsAxisInTheUnit) {
    Units feet;
    feet.SetUnit(Units::kFeet);
    RestrictionPlane plane(Point3DDouble(2, -7, 3), Point3DDouble(0, -1, 0), nullptr, nullptr);
    RestrictionStatusBar bar(&plane, feet);
    // The plane faces along y, so its depth is the y coordinate, -7. The normal pointing towards
    // negative y does not flip the sign.
    EXPECT_EQ(Text(bar, 0), Formatted(feet, "Depth: ", -7));
    EXPECT_EQ(bar.GetTexts()[0].position, 13);
    Units mm;
    mm.SetUnit(Units::kMillimetres);
    bar.SetUnits(mm);
    // The text is rewritten by SetUnits itself, with no further call needed.
    EXPECT_EQ(Text(bar, 0), Formatted(mm, "Depth: ", -7));
    // An empty layout's plane, at the origin as a negative zero.
    RestrictionPlane floor(Point3DDouble(-0.0, -0.0, -0.0), Point3DDouble(0, 0, 1), nullptr,
                           nullptr);
    bar.SetRestriction(&floor);
    // Written out in full because the sign is the point here: a negative zero must not appear as
    // -0.
    EXPECT_EQ(Text(bar, 0), "Depth: 0 mm");
}

TEST(PlannerStatus, StationShowsDistanceAndCameraAndForgetsAStationItLeft) {
    Units metres;
    Camera camera;
    camera.SetName("Nikon 28");
    CameraStation first(At(3, 4, 0), Point3DDouble(0, 0, 0), Point3DDouble(-1, -1, -1), &camera,
                        nullptr);
    CameraStation second(At(0, 0, 2), Point3DDouble(0, 0, 0), Point3DDouble(-1, -1, -1), &camera,
                         nullptr);
    CameraStnStatusBar bar(&first, metres);
    // The station is at (3, 4, 0) and its target at the origin, so the distance is 5.
    EXPECT_EQ(Text(bar, 0), Formatted(metres, "Distance: ", 5));
    EXPECT_EQ(Text(bar, 1), "Camera: Nikon 28");
    // 3 w / 8 + 13 with the width of an unshown contents, 100.
    EXPECT_EQ(bar.GetTexts()[1].position, 3 * 100 / 8 + 13);

    // Nothing is called on the bar: it has to notice the station's move and change its text to 10
    // by itself.
    first.SetPosition(At(6, 8, 0), 1);
    EXPECT_EQ(Text(bar, 0), Formatted(metres, "Distance: ", 10));
    bar.SetStation(&second);
    EXPECT_EQ(Text(bar, 0), Formatted(metres, "Distance: ", 2));
    // The first station is now 50 from its target, but the bar has moved on to the second, so its
    // text must stay at 2.
    first.SetPosition(At(30, 40, 0), 1);
    EXPECT_EQ(Text(bar, 0), Formatted(metres, "Distance: ", 2));
}

TEST(PlannerStatus, WorldObjectShowsHeightWidthAndDepthOfItsShape) {
    Units metres;
    WorldObject object;
    ThreeDShape* shape = new ThreeDShape("box");
    shape->AddVertex(new Point3DDouble(-1, -2, 0));
    shape->AddVertex(new Point3DDouble(3, 4, 5));
    object.SetShape(shape);
    WorldObjectStatusBar bar(&object, metres);
    // Taken from the extent of the two vertices: z runs from 0 to 5 for the height, x from -1 to 3
    // for the width and y from -2 to 4 for the depth.
    EXPECT_EQ(Text(bar, 0), Formatted(metres, "Height: ", 5));
    EXPECT_EQ(Text(bar, 1), Formatted(metres, "Width: ", 4));
    EXPECT_EQ(Text(bar, 2), Formatted(metres, "Depth: ", 6));
    // Integer division again: 200 / 3 is 66, so the third text starts at 79.
    EXPECT_EQ(bar.GetTexts()[2].position, 2 * 100 / 3 + 13);
}

}  // namespace
