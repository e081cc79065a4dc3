// The manual orientation panels: wheel snaps in proportion to their values,
// steps below the resolution held back, the lock and fine switches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/camera.h"
#include "model/camera_station.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "numerics/random_variable.h"
#include "planning/man_cam_comp.h"
#include "planning/man_cs_comp.h"
#include "planning/manual_edits.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"
#include "resources/resource_ids.h"
#include "windows/repeating_button.h"
#include "windows/thumb_wheel.h"

namespace t = vantrel::testing;

namespace {

// Records what the panels ask of their window.
struct RecordingEdits : ManualEdits {
    struct Call {
        std::string what;
        double value;
        int interim;
    };
    std::vector<Call> calls;
    // All the overrides end here, in the order of the calls. Switches are stored with interim 0
    // and their flag turned into a double, so the tests compare value with 1 or 0.
    void Add(const char* what, double v, int interim) { calls.push_back({what, v, interim}); }
    void SetFocalLength(double v, int i) override { Add("focal", v, i); }
    void SetPrincipalPointX(double v, int i) override { Add("ppx", v, i); }
    void SetPrincipalPointY(double v, int i) override { Add("ppy", v, i); }
    void SetFormatWidth(double v, int i) override { Add("width", v, i); }
    void SetFormatHeight(double v, int i) override { Add("height", v, i); }
    void SetTilt(double v, int i) override { Add("tilt", v, i); }
    void SetDistance(double v, int i) override { Add("distance", v, i); }
    void SetScaleLock(int on) override { Add("lock", on, 0); }
    void SetFineAdjust(int on) override { Add("fine", on, 0); }
    void SetHoldImage(int on) override { Add("hold", on, 0); }
    void ShowCameraPanel(int on) override { Add("camera", on, 0); }
    void SetMoveTogether(int on) override { Add("together", on, 0); }
};

class ManualPanels : public ::testing::Test {
  protected:
    void SetUp() override {
        // The panels need a parent window and a camera to load from, so both exist before a test
        // body runs. The panels themselves are locals of the tests and are gone before these
        // members are destroyed.
        main = std::make_unique<VWindow>(VFrame(0, 0, 640, 480), nullptr);
        camera.SetFocalLength(RandomVariable(50.0), 1);
        camera.SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
        camera.SetPrincipalPoint(Point2DRandom(RandomVariable(18.0), RandomVariable(12.0)), 1);
    }
    std::unique_ptr<VWindow> main;
    RecordingEdits edits;
    Camera camera;
};

// The rounding goes down, not to the nearest: 999 gives 900 and 1.5 gives 1. The single-digit rows
// 0.3, 7 and 0.07 must come back unchanged; in doubles 0.3 / 0.1 falls just below 3, so a plain
// floor of that quotient would give 0.2.
TEST(PerCentSnap, RoundsDownToOneSignificantDigit) {
    struct Case {
        double s, rounded;
    } cases[] = {{23.7, 20}, {1.0, 1}, {0.0237, 0.02}, {0.015, 0.01}, {0.21, 0.2}, {10.5, 10},
                 {0.3, 0.3}, {7.0, 7}, {0.07, 0.07},   {999, 900},    {1.5, 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ManCamComp::RoundToOneDigit(c.s), c.rounded) << c.s;
}

TEST_F(ManualPanels, FocalLengthWheelStepsInProportionToTheLens) {
    struct Case {
        // Both rows agree with a resolution of 0.03 per cent of the value, rounded down to one
        // digit: 50 gives 0.015 and then 0.01, 700 gives 0.21 and then 0.2. The increment is ten
        // resolutions.
        double focal, resolution, increment;
    } cases[] = {{50.0, 0.01, 0.1}, {700.0, 0.2, 2.0}};
    for (const Case& c : cases) {
        // The lens is set before the panel is built, because the constructor loads the wheels; a
        // new panel per row keeps the rows independent.
        camera.SetFocalLength(RandomVariable(c.focal), 1);
        ManCamComp panel(main.get(), &edits, &camera);
        ThumbWheel* wheel = panel.FocalLengthWheel();
        EXPECT_DOUBLE_EQ(wheel->GetResolution(), c.resolution) << c.focal;
        EXPECT_DOUBLE_EQ(wheel->GetIncrement(), c.increment) << c.focal;
        EXPECT_DOUBLE_EQ(wheel->GetValue(), c.focal);
    }
    EXPECT_TRUE(edits.calls.empty());  // loading the wheels tells nobody
}

TEST_F(ManualPanels, AStepWithinTheResolutionIsHeldBackButTheReleaseIsNot) {
    ManCamComp panel(main.get(), &edits, &camera);
    ThumbWheel* wheel = panel.FocalLengthWheel();
    // An arrow step that the resolution snaps back onto the lens's value
    // does not reach the window; its release does.
    wheel->SetIncrement(0.001);
    // 50 + 0.001 is 50.001, which a resolution of 0.01 brings back to 50, the value the lens
    // already has.
    wheel->UpStep();
    EXPECT_TRUE(edits.calls.empty());
    // The release must be heard even with an unchanged value: it carries interim 0, and the window
    // finishes its edit on that flag.
    wheel->UpRelease();
    ASSERT_EQ(edits.calls.size(), 1u);
    EXPECT_EQ(edits.calls[0].what, "focal");
    EXPECT_EQ(edits.calls[0].interim, 0);
    EXPECT_DOUBLE_EQ(edits.calls[0].value, 50.0);
    wheel->SetIncrement(0.1);
    edits.calls.clear();
    // A repeat step goes out as interim, the release as final.
    wheel->UpStep();
    wheel->UpRelease();
    ASSERT_EQ(edits.calls.size(), 2u);
    EXPECT_EQ(edits.calls[0].interim, 1);
    EXPECT_NEAR(edits.calls[0].value, 50.1, 1e-9);
    EXPECT_EQ(edits.calls[1].interim, 0);
}

TEST_F(ManualPanels, ClearLockUnchecksTheBoxAndSwitchesTheLockOff) {
    ManCamComp panel(main.get(), &edits, &camera);
    t::saveWindowPng(&panel, "man_cam_comp");
    panel.ClearLock();
    EXPECT_TRUE(edits.calls.empty());  // not checked: nothing to clear
    t::DialogDriver d(&panel);
    d.check(ids::kManScaleLock, true);
    ASSERT_EQ(edits.calls.size(), 1u);
    EXPECT_EQ(edits.calls[0].value, 1);
    // Clearing a checked box has to reach the window as well, or the box would show the lock off
    // while the window went on holding it.
    panel.ClearLock();
    EXPECT_FALSE(d.isChecked(ids::kManScaleLock));
    ASSERT_EQ(edits.calls.size(), 2u);
    EXPECT_EQ(edits.calls[1].what, "lock");
    EXPECT_EQ(edits.calls[1].value, 0);
}

TEST_F(ManualPanels, StationPanelShowsTiltDistanceAndKeepsFineStepsOnReload) {
    Units mm;
    mm.SetUnit(Units::kMillimetres);
    // From (3, 4, 0) to a target at the origin is 5 m, which the panel shows as 5000 in
    // millimetres.
    CameraStation station(
        Point3DRandom(RandomVariable(3.0), RandomVariable(4.0), RandomVariable(0)),
        Point3DDouble(0, 0, 0), Point3DDouble(-1, -1, -1), &camera, nullptr);
    station.SetTwist(12.0);
    ManCSComp panel(main.get(), &edits, mm, &station);
    t::DialogDriver d(&panel);
    EXPECT_EQ(d.text(ids::kManUnits), "mm");
    EXPECT_DOUBLE_EQ(panel.TiltWheel()->GetValue(), 12.0);
    EXPECT_DOUBLE_EQ(panel.DistanceWheel()->GetValue(), 5000.0);
    EXPECT_DOUBLE_EQ(panel.TiltWheel()->GetResolution(), 0.01);
    EXPECT_DOUBLE_EQ(panel.DistanceWheel()->GetResolution(), 1.0);  // 1.5 mm rounded
    d.screenshot("man_cs_comp");
    // The distance leaves the panel in metres: a click of the arrow is one
    // step of 10 mm.
    panel.DistanceWheel()->UpRelease();
    ASSERT_EQ(edits.calls.size(), 1u);
    EXPECT_EQ(edits.calls[0].what, "distance");
    EXPECT_NEAR(edits.calls[0].value, 5.01, 1e-9);
    edits.calls.clear();

    d.check(ids::kManFineAdjust, true);
    // Checking the box just reports the switch; the window answers with ScaleSteps, and the test
    // plays that part. 0.01 times 0.1 is 0.001, and the reload by SetStation must not put 0.01
    // back.
    panel.ScaleSteps(0.1);
    panel.SetStation(&station);
    EXPECT_DOUBLE_EQ(panel.TiltWheel()->GetResolution(), 0.001);
    // The camera button toggles and relabels itself.
    d.press(ids::kManCameraButton);
    EXPECT_EQ(d.text(ids::kManCameraButton), "Camera <<");
    d.press(ids::kManCameraButton);
    EXPECT_EQ(d.text(ids::kManCameraButton), "Camera >>");
    // One call for the fine switch and one for each press of the button: scaling the steps and
    // reloading the station report nothing.
    ASSERT_EQ(edits.calls.size(), 3u);
    EXPECT_EQ(edits.calls[0].what, "fine");
    EXPECT_EQ(edits.calls[1].what, "camera");
    EXPECT_EQ(edits.calls[1].value, 1);
    EXPECT_EQ(edits.calls[2].value, 0);

    // Without a station the panel is cleared and disabled.
    panel.SetStation(nullptr);
    EXPECT_FALSE(d.isEnabled(ids::kManTilt));
    EXPECT_FALSE(d.isEnabled(ids::kManCameraButton));
}

}  // namespace
