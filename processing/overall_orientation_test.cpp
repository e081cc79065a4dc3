#include "processing/overall_orientation.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/matrix_double.h"
#include "numerics/point_3d_double.h"
#include "platform/win32/message_box.h"
#include "processing/bundle.h"
#include "processing/testdata/orientation_scene.h"
#include "processing/testdata/settings.h"
#include "services/change_agent.h"
#include "services/registered_object.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using project_scene::PhotoAt;
using project_scene::PointAt;

// The orientation's scenes: the undistorted synthetic scene with every
// station unoriented (the stations' values are those of the truth, which the
// orientation must not rely on) and the first `control` points as control
// points at their true coordinates.
struct OrientScene {
    explicit OrientScene(synthetic::Options o) : sc(orientation_scene::Undistorted(o)) {
        project = project_scene::MakeProject(sc.data);
        for (int i = 0; i < o.control; ++i) PointAt(project.get(), i)->SetControl(1, nullptr);
    }
    synthetic::Scene sc;
    std::unique_ptr<Project> project;
};

synthetic::Options Options(int stations, int points, int control) {
    synthetic::Options o;
    o.stations = stations;
    o.points = points;
    o.control = control;
    return o;
}

Eigen::Vector3d Vec(const Point3DRandom& p) {
    return {p.x().Value(), p.y().Value(), p.z().Value()};
}

// The stations and points of an oriented project against the truth: the
// largest position error after the best similarity (with align) or as they
// stand, and the largest rotation error in the same frame.
struct Fit {
    double position = INFINITY, rotation = INFINITY;
};

Fit Compare(Project* oriented, const BundleData& truth, bool align) {
    const int ns = static_cast<int>(truth.stations.size());
    const int np = static_cast<int>(truth.points.size());
    Eigen::Matrix3Xd est(3, ns + np), ref(3, ns + np);
    for (int k = 0; k < ns; ++k) {
        est.col(k) = Vec(PhotoAt(oriented, k)->GetCameraStation()->GetPosition());
        for (int i = 0; i < 3; ++i) ref(i, k) = truth.stations[k].value[kBundleX + i].value;
    }
    for (int p = 0; p < np; ++p) {
        Point3DRandom a;
        if (!PointAt(oriented, p)->GetApproximation(a)) return {};
        est.col(ns + p) = Vec(a);
        for (int i = 0; i < 3; ++i) ref(i, ns + p) = truth.points[p].value[i].value;
    }
    Eigen::Matrix4d T = Eigen::Matrix4d::Identity();
    if (align) T = Eigen::umeyama(est, ref, true);
    const Eigen::Matrix3d sQ = T.block<3, 3>(0, 0);
    const Eigen::Matrix3d Q = sQ / std::cbrt(sQ.determinant());
    Fit fit{0.0, 0.0};
    for (int c = 0; c < ns + np; ++c) {
        const Eigen::Vector3d moved = sQ * est.col(c) + T.block<3, 1>(0, 3);
        fit.position = std::max(fit.position, (moved - ref.col(c)).norm());
    }
    for (int k = 0; k < ns; ++k) {
        const MatrixDouble& r = PhotoAt(oriented, k)->GetCameraStation()->GetRotationMatrix();
        Eigen::Matrix3d M;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) M(i, j) = r(i + 1, j + 1);
        double t[3][3];
        double unused[3];
        orientation_scene::StationPose(truth.stations[k], t, unused);
        Eigen::Matrix3d Mt;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) Mt(i, j) = t[i][j];
        // World to camera after the alignment: M Q^T.
        fit.rotation = std::max(fit.rotation, (M * Q.transpose() - Mt).cwiseAbs().maxCoeff());
    }
    return fit;
}

struct Outcome {
    int run = 0;
    std::unique_ptr<Project> result;
    win32::ScriptedMessageBox* boxes = nullptr;
};

class OverallOrientationTest : public ::testing::Test {
  protected:
    // A tight solver tolerance, so that exact data give exact stations.
    testsettings::Settings settings{{}, "Regression"};
    void SetUp() override {
        Preferences::Global().PutString("RelativeOrientationTolerance", "1e-10", "Regression");
    }
};

std::unique_ptr<Project> RunOn(Project* project, int orientAll, int* run,
                               OverallOrientation* probe = nullptr) {
    OverallOrientation local(project, orientAll);
    OverallOrientation& oo = probe ? *probe : local;
    *run = oo.Run();
    return std::unique_ptr<Project>(static_cast<Project*>(oo.GetResult()));
}

// Stations and points at the truth to 1e-6 (up to a similarity for a free
// network), and a bundle pass from them converges.
void ExpectTruthAndConvergence(Project* result, const BundleData& truth, bool freeNetwork) {
    const Fit fit = Compare(result, truth, freeNetwork);
    EXPECT_LT(fit.position, 1e-6);
    EXPECT_LT(fit.rotation, 1e-6);
    Bundle pass(result, {.freeNetwork = freeNetwork ? 1 : 0, .tolerance = 0.05});
    EXPECT_EQ(pass.Run(), 1);
    delete pass.GetResult();
}

// Without control the stations and points are the truth up to a
// similarity, the model has the project's size, and a bundle pass from
// these starts converges.
TEST_F(OverallOrientationTest, FreeNetworkIsTheTruthUpToSimilarity) {
    OrientScene scene(Options(8, 60, 0));
    const std::string before = project_scene::ArchiveBytes(scene.project.get());
    int run = 0;
    auto result = RunOn(scene.project.get(), 1, &run);
    ASSERT_EQ(run, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(project_scene::ArchiveBytes(scene.project.get()), before);
    ExpectTruthAndConvergence(result.get(), scene.sc.truth, true);
    for (int k = 0; k < 8; ++k) {
        EXPECT_TRUE(PhotoAt(result.get(), k)->GetCameraStation()->IsOriented());
        EXPECT_EQ(PhotoAt(result.get(), k)->GetOrientationState(), 2);
    }
}

// The relative orientations against a base are solved on several threads:
// on noisy marks, where every digit of a solve shows in the stations, runs
// of the same project end in the same bytes.
TEST_F(OverallOrientationTest, EveryRunEndsInTheSameStations) {
    synthetic::Options o = Options(12, 80, 0);
    o.pixelNoise = 1.0;
    OrientScene scene(o);
    std::string first;
    for (int k = 0; k < 3; ++k) {
        int run = 0;
        auto result = RunOn(scene.project.get(), 1, &run);
        ASSERT_EQ(run, 1);
        ASSERT_TRUE(result);
        const std::string bytes = project_scene::ArchiveBytes(result.get());
        if (k == 0)
            first = bytes;
        else
            EXPECT_TRUE(bytes == first) << k;
    }
}

// A point of the background, a hundred times the ring's radius away and seen
// by two neighbouring photographs with nearly parallel rays, leaves the
// object at the project's size: the points of the object fill a box of that
// diagonal, as without the far point.
TEST_F(OverallOrientationTest, AFarPointDoesNotShrinkTheObject) {
    synthetic::Options o = Options(16, 60, 0);
    synthetic::Scene sc = orientation_scene::Undistorted(o);
    const double angle = 3.14159265358979323846 / 16;  // between stations 0 and 1
    BundlePoint far;
    far.value[0].value = -100 * o.ringRadius * std::cos(angle);
    far.value[1].value = -100 * o.ringRadius * std::sin(angle);
    far.value[2].value = 1.0;
    sc.data.points.push_back(far);
    sc.truth.points.push_back(far);
    int seen = 0;
    for (int k = 0; k < o.stations; ++k) {
        BundleMark m;
        m.point = o.points;
        m.station = k;
        const BundleStation& s = sc.truth.stations[k];
        if (!synthetic::MakeMark(s, sc.truth.cameras[s.camera], far, 0, &m)) continue;
        sc.data.marks.push_back(m);
        ++seen;
    }
    ASSERT_GE(seen, 2);
    std::unique_ptr<Project> project = project_scene::MakeProject(sc.data);
    int run = 0;
    auto result = RunOn(project.get(), 1, &run);
    ASSERT_EQ(run, 1);
    ASSERT_TRUE(result);
    constexpr double kHuge = std::numeric_limits<double>::infinity();
    double lo[3] = {kHuge, kHuge, kHuge}, hi[3] = {-kHuge, -kHuge, -kHuge};
    for (int p = 0; p < o.points; ++p) {
        Point3DRandom a;
        ASSERT_TRUE(PointAt(result.get(), p)->GetApproximation(a));
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], a(i + 1).Value());
            hi[i] = std::max(hi[i], a(i + 1).Value());
        }
    }
    EXPECT_NEAR(std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]), o.size, 1e-6 * o.size);
}

// Three control points seen on every photograph (too few for a resection):
// the chain of relative orientations, then the three-point absolute
// orientation puts every station at the truth itself.
TEST_F(OverallOrientationTest, ThreeControlPointsGiveTheTruthAbsolutely) {
    OrientScene scene(Options(8, 60, 3));
    int run = 0;
    auto result = RunOn(scene.project.get(), 1, &run);
    ASSERT_EQ(run, 1);
    ExpectTruthAndConvergence(result.get(), scene.sc.truth, false);
}

// Many control points: every photograph is resected; the frame is the
// control frame.
TEST_F(OverallOrientationTest, PhotographsWithControlAreResected) {
    OrientScene scene(Options(6, 40, 6));
    int run = 0;
    OverallOrientation oo(scene.project.get(), 1);
    auto result = RunOn(scene.project.get(), 1, &run, &oo);
    ASSERT_EQ(run, 1);
    EXPECT_EQ(oo.GetFrameFixed(), 1);
    const Fit fit = Compare(result.get(), scene.sc.truth, false);
    EXPECT_LT(fit.position, 1e-3);
}

// The scale along the base comes out in closed form, also below 1 and
// above 50 (outside any scanned range), from rays that pass exactly.
TEST_F(OverallOrientationTest, ScaleAlongTheBaseInClosedForm) {
    const Point3DDouble base(1, 2, 3), unit(2, 2, 4);  // station before scaling
    for (double s : {0.013, 0.37, 1.0, 2.5, 73.0}) {
        const Point3DDouble station(base.x() + s * (unit.x() - base.x()),
                                    base.y() + s * (unit.y() - base.y()),
                                    base.z() + s * (unit.z() - base.z()));
        std::vector<Point3DDouble> points, directions;
        for (const Point3DDouble& X :
             {Point3DDouble(5, -1, 0), Point3DDouble(-3, 4, 1), Point3DDouble(0, 0, -6)}) {
            points.push_back(X);
            directions.emplace_back(X.x() - station.x(), X.y() - station.y(), X.z() - station.z());
        }
        EXPECT_NEAR(OverallOrientation::FitScale(base, unit, points, directions), s, 1e-12 * s);
    }
    // Rays that only fit a station behind the base give no scale.
    std::vector<Point3DDouble> points{Point3DDouble(0, 0, 10)};
    std::vector<Point3DDouble> directions{Point3DDouble(0, 0, 10) - Point3DDouble(0, 0, -1)};
    EXPECT_EQ(OverallOrientation::FitScale(Point3DDouble(0, 0, 0), Point3DDouble(1, 0, 0), points,
                                           directions),
              0.0);
}

// A control point's model position comes from its rays; its control state
// is never switched, so nothing is recorded and no notice goes out.
TEST_F(OverallOrientationTest, PointErrorLeavesTheControlStateAlone) {
    OrientScene scene(Options(4, 20, 1));
    for (int k = 0; k < 4; ++k) PhotoAt(scene.project.get(), k)->GetCameraStation()->SetOriented(1);
    ObjectPoint* control = PointAt(scene.project.get(), 0);
    ChangeAgent agent;
    control->SetChangeAgent(&agent);
    const int pending = agent.PendingCount();
    struct Watcher : VObject {
        int count = 0;
        void Notice(VObject*, RegisteredChange*) { ++count; }
    } watcher;
    RegisteredObject observer(&control->GetRegistration(), &Watcher::Notice, &watcher);

    EXPECT_LT(OverallOrientation::PointError(PhotoAt(scene.project.get(), 0), control), 1e-6);
    EXPECT_TRUE(control->IsControl());
    EXPECT_EQ(agent.PendingCount(), pending);
    EXPECT_EQ(watcher.count, 0);
    control->SetChangeAgent(nullptr);
}

// Scenarios of the loop and its messages.
TEST_F(OverallOrientationTest, Scenarios) {
    struct Scenario {
        const char* name;
        synthetic::Options options;
        std::function<void(Project*)> prepare;
        int run;
        int message;          // string number expected once, 0 none
        const char* warning;  // text of the warning box, or null
        int relaxations;
        int onControl = 0;  // control points whose model position must be their own
        int orientAll = 1;
        std::function<void(Project* source, Project* result)> check = nullptr;
    };
    auto samePlace = [](int first, int count) {
        return [first, count](Project* p) {
            Point3DRandom at;
            PointAt(p, first)->GetPosition(at);
            for (int i = first + 1; i < first + count; ++i) {
                PointAt(p, i)->SetApproximation(at);
            }
        };
    };
    const Scenario scenarios[] = {
        {"four control points at one place: the resection fails", Options(4, 30, 4),
         samePlace(0, 4), 0, 561, nullptr, 0},
        {"two control points at one place: no control transform", Options(4, 30, 2),
         samePlace(0, 2), 1, 898, nullptr, 0},
        {"one control point: moved onto it", Options(4, 30, 1), nullptr, 1, 0, nullptr, 0, 1},
        {"two control points: moved and turned onto them", Options(4, 30, 2), nullptr, 1, 0,
         nullptr, 0, 2},
        {"two groups of photographs sharing no point", Options(6, 40, 0),
         [](Project* p) {
             // photographs 0-2 keep the first 20 points, 3-5 the others
             for (int k = 0; k < 6; ++k) {
                 Photograph* photo = PhotoAt(p, k);
                 std::vector<MarkedPoint*> drop;
                 for (VObject* o : *photo->GetMarkedPoints()) {
                     auto* m = static_cast<MarkedPoint*>(o);
                     const bool low = m->GetObjectPoint()->GetId() <= 20;
                     if (low != (k < 3)) drop.push_back(m);
                 }
                 for (MarkedPoint* m : drop) photo->RemovePhotoPoint(m);
             }
         },
         0, 0, "3 photos have oriented correctly", 0},
        {"kept stations whose points fit no scale of the third photograph", Options(3, 30, 0),
         [](Project* p) {
             // photographs 1 and 2 keep their stations, the second one 3 m off
             for (int k = 0; k < 2; ++k) PhotoAt(p, k)->GetCameraStation()->SetOriented(1);
             CameraStation* off = PhotoAt(p, 1)->GetCameraStation();
             Point3DRandom at = off->GetPosition();
             at.x().Value() += 3.0;
             off->SetPosition(at, 0);
         },
         0, 0, "and 1 have not been oriented (#:3 )", 0, 0, 0},
        {"every station oriented, only unoriented photographs: nothing to do", Options(4, 30, 0),
         [](Project* p) {
             for (int k = 0; k < 4; ++k) PhotoAt(p, k)->GetCameraStation()->SetOriented(1);
         },
         1, 0, nullptr, 0, 0, 0,
         [](Project* source, Project* result) {
             for (int k = 0; k < 4; ++k) {
                 const Point3DRandom a = PhotoAt(source, k)->GetCameraStation()->GetPosition();
                 const Point3DRandom b = PhotoAt(result, k)->GetCameraStation()->GetPosition();
                 EXPECT_EQ(Vec(a), Vec(b));
             }
         }},
        {"two photographs whose axes are within 21 degrees", Options(40, 30, 0),
         [](Project* p) {
             // photographs 0 and 2: at one height, 18 degrees apart
             for (int k = 1; k < 40; ++k)
                 if (k != 2) PhotoAt(p, k)->SetUse(Photograph::kNotUsed);
         },
         1, 0, nullptr, 1},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        OrientScene scene(s.options);
        if (s.prepare) s.prepare(scene.project.get());
        win32::ScopedScriptedMessageBox boxes;
        OverallOrientation oo(scene.project.get(), s.orientAll);
        int run = 0;
        auto result = RunOn(scene.project.get(), s.orientAll, &run, &oo);
        EXPECT_EQ(run, s.run);
        EXPECT_EQ(result != nullptr, s.run == 1);
        if (s.message) {
            EXPECT_EQ(boxes.script().countString(s.message), 1);
        }
        if (s.warning) {
            ASSERT_EQ(boxes.script().shown().size(), 1u);
            EXPECT_NE(boxes.script().shown()[0].request.text.find(s.warning), std::string::npos)
                << boxes.script().shown()[0].request.text;
        }
        if (!s.message && !s.warning) {
            EXPECT_TRUE(boxes.script().shown().empty());
        }
        EXPECT_EQ(oo.GetRelaxations(), s.relaxations);
        if (s.check && result) s.check(scene.project.get(), result.get());
        for (int i = 0; i < s.onControl && result; ++i) {
            Point3DDouble model;
            Point3DRandom control;
            ASSERT_TRUE(OverallOrientation::ModelPosition(PointAt(result.get(), i), model));
            PointAt(result.get(), i)->GetPosition(control);
            EXPECT_NEAR(model.x(), control.x().Value(), 1e-6);
            EXPECT_NEAR(model.y(), control.y().Value(), 1e-6);
            EXPECT_NEAR(model.z(), control.z().Value(), 1e-6);
        }
    }
}

}  // namespace

namespace {

// Marks 15 pixels out: no scale fits the known points to 25 pixels of 3600,
// so nothing more orients until the limit is relaxed; then every
// photograph is oriented, near the truth. At 5 pixels the limit holds.
TEST_F(OverallOrientationTest, AScaleLimitRelaxedOnlyWhenNothingMoreOrients) {
    for (double noise : {5.0, 15.0}) {
        SCOPED_TRACE(noise);
        synthetic::Options o = Options(6, 40, 0);
        o.pixelNoise = noise;
        OrientScene scene(o);
        OverallOrientation oo(scene.project.get(), 1);
        int run = 0;
        auto result = RunOn(scene.project.get(), 1, &run, &oo);
        ASSERT_EQ(run, 1);
        EXPECT_EQ(oo.GetAbsOriented().count(), 6);
        EXPECT_EQ(oo.GetScaleRelaxed(), noise > 10 ? 1 : 0);
        const Fit fit = Compare(result.get(), scene.sc.truth, true);
        // a few degrees out at most: a wrong orientation is out by a radian
        EXPECT_LT(fit.rotation, 0.15);
    }
}

}  // namespace
