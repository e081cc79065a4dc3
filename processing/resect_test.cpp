#include "processing/resect.h"

#include "features/geom_point.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "model/camera_layout.h"
#include "processing/project_variances.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/settings.h"
#include "processing/testdata/synthetic.h"
#include "services/preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace project_scene;

// Settings that make the control orientation's station priors negligible.
class LooseStations : public testsettings::Settings {
  public:
    LooseStations()
        : Settings({{"XcDev", 1e4},
                    {"YcDev", 1e4},
                    {"ZcDev", 1e4},
                    {"OmegaDev", 1e4},
                    {"PhiDev", 1e4},
                    {"KappaDev", 1e4}},
                   "ControlOrient") {}
};

// The synthetic scene with `control` control points; with `lens` 0 the
// camera has no distortion (marks made again for it).
std::unique_ptr<Project> Scene(int control, bool lens, synthetic::Scene* out) {
    synthetic::Options o;
    o.points = 20;
    synthetic::Scene sc = synthetic::Make(o);
    if (!lens) {
        for (int j = kBundleK1; j <= kBundleP2; ++j) sc.truth.cameras[0].value[j].value = 0.0;
        sc.truth.marks.clear();
        for (int k = 0; k < int(sc.truth.stations.size()); ++k)
            for (int i = 0; i < int(sc.truth.points.size()); ++i) {
                BundleMark mk;
                mk.point = i;
                mk.station = k;
                if (synthetic::MakeMark(sc.truth.stations[k], sc.truth.cameras[0],
                                        sc.truth.points[i], 0, &mk))
                    sc.truth.marks.push_back(mk);
            }
        sc.data = sc.truth;
    }
    std::unique_ptr<Project> p = MakeProject(sc.data);
    for (int i = 0; i < control; ++i) PointAt(p.get(), i)->SetControl(1, nullptr);
    if (out) *out = sc;
    return p;
}

double StationError(Project* p, const synthetic::Scene& sc, int k) {
    Point3DRandom pos = PhotoAt(p, k)->GetCameraStation()->GetPosition();
    double e = 0;
    for (int j = 0; j < 3; ++j)
        e = std::max(
            e, std::fabs(pos(j + 1).getValue() - sc.truth.stations[k].value[kBundleX + j].value));
    return e;
}

TEST(Resect, SixControlPointsRefineToTheTruth) {
    LooseStations settings;
    synthetic::Scene sc;
    std::unique_ptr<Project> p = Scene(6, true, &sc);
    // start the photograph far from its station
    CameraStation* st = PhotoAt(p.get(), 2)->GetCameraStation();
    st->SetPosition(Point3DRandom(RandomVariable(0.0), RandomVariable(30.0), RandomVariable(5.0)),
                    0);
    Resect resect(p.get(), PhotoAt(p.get(), 2), 0, 0, 0);
    EXPECT_EQ(6, resect.GetControlCount());
    // the working project has the object's size, not a new project's 1.0
    EXPECT_EQ(10.0, resect.GetWorkingProject()->GetApproximateSize());
    ASSERT_EQ(1, resect.Run());
    // The pass stops at a total error below 0.05: one step from the closed
    // form (which ignores the lens) leaves about a hundredth of a pixel.
    EXPECT_LT(StationError(p.get(), sc, 2), 1e-4);
    EXPECT_EQ(1, PhotoAt(p.get(), 2)->GetCameraStation()->IsOriented());
    EXPECT_LT(resect.GetRmsError(), 0.05);
}

TEST(Resect, TheReferencePointsOfTheShapeOutliveEachResection) {
    std::unique_ptr<Project> p = Scene(0, false, nullptr);
    auto* shape = new ThreeDShape("survey");
    std::vector<GeomPoint*> surveyed;
    for (int i = 0; i < 6; ++i) {
        Point3DRandom at;
        PointAt(p.get(), i)->GetPosition(at);
        auto* gp = new GeomPoint(
            new Point3DDouble(at.x().getValue(), at.y().getValue(), at.z().getValue()));
        shape->AddPoint(gp);
        surveyed.push_back(gp);
    }
    auto* world = new WorldObject();
    world->SetShape(shape);
    p->GetCameraLayout()->SetWorldObject(world);
    for (int i = 0; i < 6; ++i) PointAt(p.get(), i)->SetControl(1, surveyed[i]);
    // One photograph after the other, as the orientation takes them.
    for (int k : {1, 2}) {
        Resect resect(p.get(), PhotoAt(p.get(), k), 0, 0, 0);
        EXPECT_EQ(6, resect.GetControlCount());
        EXPECT_EQ(1, resect.Run()) << k;
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(GeomPoint::Registry().findSame(surveyed[i])) << i;
        EXPECT_EQ(PointAt(p.get(), i)->GetControlPoint(), surveyed[i]);
    }
}

TEST(Resect, ThreeControlPointsUseTheClosedFormOnly) {
    std::unique_ptr<Project> p = Scene(3, false, nullptr);
    RandomVariable before;
    p->GetDefaultCamera()->GetFocalLength(before, 1);
    Resect resect(p.get(), PhotoAt(p.get(), 5), 1, 1, 1);
    ASSERT_EQ(1, resect.Run());
    // Every solution of three points reprojects them exactly; the one taken
    // is either the true station or another exact solution.
    EXPECT_LT(resect.GetRmsError(), 1e-6);
    EXPECT_LT(Resect::RmsError(PhotoAt(p.get(), 5)), 1e-6);
    RandomVariable after;
    p->GetDefaultCamera()->GetFocalLength(after, 1);
    EXPECT_EQ(before.getValue(), after.getValue());  // never re-estimated
}

TEST(Resect, AFailureLeavesNoTrace) {
    std::unique_ptr<Project> p = Scene(2, true, nullptr);
    Photograph* photo = PhotoAt(p.get(), 1);
    const std::string before = ArchiveBytes(p.get());
    Resect resect(p.get(), photo, 0, 0, 0);
    EXPECT_EQ(0, resect.Run());
    EXPECT_EQ(before, ArchiveBytes(p.get()));
}

TEST(Resect, CallbackGivesUpOnAGrowingError) {
    struct Step {
        int iteration;
        double error;
        int answer;
    };
    const std::vector<std::vector<Step>> scripts = {
        {{1, 1.0, 1}, {2, 2.0, 1}},  // doubled: still accepted
        {{1, 1.0, 1}, {2, 2.1, 0}},  // more than doubled
        {{1, 5000.001, 0}},          // above 5000
        {{1, 3e9, 0}},               // far above what an int could carry
        {{13, 1.0, 0}},              // past 12 iterations
    };
    for (const auto& script : scripts) {
        Resect resect;
        for (const Step& s : script)
            EXPECT_EQ(s.answer, resect.OnIteration(s.iteration, s.error))
                << s.iteration << " " << s.error;
    }
}

// With four or more control points the chosen camera values are
// re-estimated and only those are written back.
TEST(Resect, OnlyTheChosenCameraValuesAreWrittenBack) {
    LooseStations settings;
    std::unique_ptr<Project> p = Scene(8, true, nullptr);
    Camera* cam = p->GetDefaultCamera();
    RandomVariable f0;
    Point2DRandom pp0;
    cam->GetFocalLength(f0, 0);
    cam->GetPrincipalPoint(pp0, 0);
    Resect resect(p.get(), PhotoAt(p.get(), 4), 1, 0, 0);
    EXPECT_EQ(ProjectVariances::kFocal, resect.GetFlags());
    ASSERT_EQ(1, resect.Run());
    RandomVariable f1;
    Point2DRandom pp1;
    cam->GetFocalLength(f1, 0);
    cam->GetPrincipalPoint(pp1, 0);
    EXPECT_NE(f0.variance(), f1.variance());  // a solved focal length
    EXPECT_NEAR(f0.getValue(), f1.getValue(), 1e-6);
    EXPECT_EQ(pp0.x().getValue(), pp1.x().getValue());
    EXPECT_EQ(pp0.x().variance(), pp1.x().variance());
}

}  // namespace
