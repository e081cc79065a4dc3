/*
 * Checks what ProjectVariances writes by loading a small synthetic project and reading variances
 * and fixed flags back from its stations, points, marks and cameras. The first test pins the
 * default numbers for processing, the second runs a table of settings, modes and camera states
 * against the expected flags. Each run sets up the settings and the camera first, because Load
 * reads both.
 */
#include "processing/project_variances.h"

#include "processing/testdata/project_scene.h"
#include "processing/testdata/settings.h"
#include "processing/testdata/synthetic.h"
#include "services/preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace project_scene;

constexpr double kPi = 3.14159265358979323846;

using testsettings::Settings;

// The second argument of MakeProject is the project size that the expected variances are worked
// out from, so changing 10.0 changes the numbers in the first test.
std::unique_ptr<Project> SmallProject() {
    synthetic::Options o;
    o.stations = 3;
    o.points = 8;
    o.control = 2;
    return MakeProject(synthetic::Make(o).data, 10.0);
}

struct CameraDevs {
    RandomVariable f, ppx, ppy, w, h, aspect, k[4];
};
// Gathers the camera's values through their separate getters into one record, turning the 1-based
// distortion vector into the 0-based k, so k[0] is K1.
CameraDevs Devs(Camera* c) {
    CameraDevs d;
    Point2DRandom pp, format;
    VectorRandom k(4);
    c->GetFocalLength(d.f, 1);
    c->GetPrincipalPoint(pp, 1);
    c->GetFormatSize(format, 1);
    c->GetLensDistortion(k, 1);
    c->GetPixelAspect(d.aspect);
    d.ppx = pp.x();
    d.ppy = pp.y();
    d.w = format.x();
    d.h = format.y();
    for (int i = 0; i < 4; ++i) d.k[i] = k(i + 1);
    return d;
}

TEST(ProjectVariances, ProcessingDefaultsScaleToTheProject) {
    Settings settings({}, "Process");
    std::unique_ptr<Project> p = SmallProject();
    // Set before Load, which reads the photograph's use to decide whether the station is held.
    PhotoAt(p.get(), 2)->SetUse(Photograph::kUseWithoutAdjusting);  // use and no adjust
    ProjectVariances(4, 0, 0).Load(p.get());
    CameraStation* st = PhotoAt(p.get(), 0)->GetCameraStation();
    Point3DRandom pos = st->GetPosition(), ang = st->GetAngles();
    EXPECT_NEAR(49.0, pos.x().variance(), 1e-12);  // (0.7 x size 10)^2
    // Angles are set in degrees and stored in radians, so the default 8 is converted before
    // squaring.
    EXPECT_NEAR(std::pow(8.0 * kPi / 180, 2), ang.z().variance(), 1e-15);
    EXPECT_EQ(0, pos.x().fixed());
    Point3DRandom held = PhotoAt(p.get(), 2)->GetCameraStation()->GetPosition();
    EXPECT_EQ(1, held.y().fixed());
    Point3DRandom q;
    PointAt(p.get(), 5)->GetPosition(q);
    // The point takes the XoDev default, not the control one: (0.3 x size 10)^2 = 9.
    EXPECT_NEAR(9.0, q.z().variance(), 1e-12);
    auto* mark = static_cast<MarkedPoint*>(PhotoAt(p.get(), 0)->GetMarkedPoints()->idAt(0));
    Point2DRandom px;
    mark->GetPosition(px);
    EXPECT_DOUBLE_EQ(1.0, px.x().variance());
    CameraDevs c = Devs(p->GetDefaultCamera());
    // The focal deviation is not scaled by any size: 0.01 squared is 1e-4.
    EXPECT_NEAR(1e-4, c.f.variance(), 1e-12);
    // The factors 36 and 24 are the format's width and height, by which the principal point
    // settings are multiplied.
    EXPECT_NEAR(std::pow(0.00002 * 36, 2), c.ppx.variance(), 1e-15);
    EXPECT_NEAR(std::pow(0.00002 * 24, 2), c.ppy.variance(), 1e-15);  // its own default
    EXPECT_EQ(0, c.w.fixed());
    EXPECT_EQ(1, c.h.fixed());  // the format height is held by default
    EXPECT_EQ(1, c.aspect.fixed());
    EXPECT_EQ(0, c.k[0].fixed());
}

// The rows cover the ways a quantity comes to be held: a negative setting or default, a clear
// free-parameter bit, fiducials, and an aspect already fixed in the camera. In the row with all
// bits set the height is still expected fixed, because its default is negative, while K1 is free
// through its positive setting.
TEST(ProjectVariances, SettingsHoldQuantities) {
    struct Case {
        const char* name;
        std::map<std::string, double> settings;
        int mode, free;
        bool fiducials, fixedAspect;
        // expected fixed flags: X of stations, f, ppx, w, h, K1, aspect
        int x, f, ppx, w, h, k1, aspect;
    } cases[] = {
        {"negative XcDev", {{"XcDev", -0.5}}, 4, 0, false, false, 1, 0, 0, 0, 1, 0, 1},
        {"control, focal only", {}, 1, ProjectVariances::kFocal, false, false, 0, 0, 1, 1, 1, 1, 1},
        {"control, all free", {{"K1Dev", 0.001}}, 1, 0x1FF, false, false, 0, 0, 0, 0, 1, 0, 1},
        {"fiducials hold the format",
         {{"FormatXDev", 0.5}, {"FormatYDev", 0.5}},
         4,
         0,
         true,
         false,
         0,
         0,
         0,
         1,
         1,
         0,
         1},
        {"a fixed aspect stays fixed",
         {{"PixAspectDev", 0.01}},
         4,
         0,
         false,
         true,
         0,
         0,
         0,
         0,
         1,
         0,
         1},
        {"a free aspect follows the settings",
         {{"PixAspectDev", 0.01}},
         4,
         0,
         false,
         false,
         0,
         0,
         0,
         0,
         1,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The section must be the one that Section() gives for the mode, or Load would not see the
        // row's settings.
        Settings settings(c.settings, c.mode == 1 ? "ControlOrient" : "Process");
        std::unique_ptr<Project> p = SmallProject();
        Camera* cam = p->GetDefaultCamera();
        if (c.fiducials) cam->SetHasFiducials(1);
        RandomVariable aspect;
        cam->GetPixelAspect(aspect);
        // Both states are written explicitly, so that a row does not depend on the flag the
        // project was built with.
        aspect.fixed() = c.fixedAspect ? 1 : 0;
        cam->SetPixelAspect(aspect);
        ProjectVariances(c.mode, 0, c.free).Load(p.get());
        CameraDevs d = Devs(cam);
        EXPECT_EQ(c.x, PhotoAt(p.get(), 1)->GetCameraStation()->GetPosition().x().fixed());
        EXPECT_EQ(c.f, d.f.fixed());
        EXPECT_EQ(c.ppx, d.ppx.fixed());
        // Both principal point coordinates share one expected flag, as the rows never treat them
        // differently.
        EXPECT_EQ(c.ppx, d.ppy.fixed());
        EXPECT_EQ(c.w, d.w.fixed());
        EXPECT_EQ(c.h, d.h.fixed());
        EXPECT_EQ(c.k1, d.k[0].fixed());
        EXPECT_EQ(c.aspect, d.aspect.fixed());
    }
}

}  // namespace
