#include "processing/relative_orientation.h"

#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "processing/testdata/orientation_scene.h"
#include "processing/testdata/two_view.h"
#include "services/preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <array>
#include <filesystem>
#include <set>
#include <vector>
#include <string>

namespace {

using project_scene::PhotoAt;
using two_view::CommonRays;
using two_view::Pose;
using two_view::Rays;
using two_view::Relative;
using two_view::StationOf;
using two_view::TrueParameters;

void OpenCvRelative(const Rays& rays, double f, double M[3][3], double base[3]) {
    two_view::OpenCvRelative(rays, f, f, 1e-4, M, base);
}

// A settings store of the test's own, so that the tolerance and the subset
// sizes can be set per test.
class RelativeOrientationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() /
                ("relornt_test_" + std::to_string(::getpid()) + ".ini"))
                   .string();
        std::filesystem::remove(path);
        prefs = std::make_unique<Preferences>(path.c_str());
        previous = Preferences::Install(prefs.get());
    }
    void TearDown() override {
        Preferences::Install(previous);
        std::filesystem::remove(path);
    }
    void TightTolerance() {
        // PutReal writes six decimals.
        prefs->PutString("RelativeOrientationTolerance", "1e-10", "Regression");
    }

    std::string path;
    std::unique_ptr<Preferences> prefs;
    Preferences* previous = nullptr;
};

void Normalise(double v[3]) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= n;
}

double MaxDiff(const double a[3][3], const double b[3][3]) {
    double d = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) d = std::max(d, std::fabs(a[i][j] - b[i][j]));
    return d;
}

double MaxDiff3(const double a[3], const double b[3]) {
    return std::max({std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1]), std::fabs(a[2] - b[2])});
}

// The fitted objective: the sum of squared coplanarity values with the
// base scaled so that component `held` (1 to 3) is +1 or -1.
double Objective(const Rays& rays, double f, const double M[3][3], const double b0[3], int held) {
    double b[3] = {b0[0], b0[1], b0[2]};
    const double h = std::fabs(b[held - 1]);
    for (double& v : b) v /= h;
    double sum = 0;
    for (std::size_t i = 0; i < rays.p1.size(); ++i) {
        const double q1[3] = {-rays.p1[i].x / f, -rays.p1[i].y / f, 1};
        const double q2[3] = {-rays.p2[i].x / f, -rays.p2[i].y / f, 1};
        // q1 . (b x M^T q2)
        double r[3];
        for (int j = 0; j < 3; ++j) r[j] = M[0][j] * q2[0] + M[1][j] * q2[1] + M[2][j] * q2[2];
        const double c[3] = {b[1] * r[2] - b[2] * r[1], b[2] * r[0] - b[0] * r[2],
                             b[0] * r[1] - b[1] * r[0]};
        const double v = q1[0] * c[0] + q1[1] * c[1] + q1[2] * c[2];
        sum += v * v;
    }
    return sum;
}

synthetic::Options SceneOptions(int points, double noise) {
    synthetic::Options o;
    o.points = points;
    o.control = 0;
    o.pixelNoise = noise;
    return o;
}

// Two photographs of the undistorted scene: the first and `second`.
struct PairScene {
    PairScene(int points, double noise, int second = 1)
        : project(project_scene::MakeProject(
              orientation_scene::Undistorted(SceneOptions(points, noise)).data)),
          a(PhotoAt(project.get(), 0)),
          b(PhotoAt(project.get(), second)),
          truth1(StationOf(a->GetCameraStation())),
          truth2(StationOf(b->GetCameraStation())) {}
    std::unique_ptr<Project> project;
    Photograph* a;
    Photograph* b;
    Pose truth1, truth2;
};

// The base component that the applied (best) solution held at +1 or -1.
int HeldComponent(const RelativeOrientation& ro) {
    double row[7];
    ro.GetSolution(0, row);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(row[3 + i]) == 1.0) return i + 1;
    ADD_FAILURE() << "no base component held";
    return 1;
}

void Misplace(CameraStation* cs) {
    cs->SetPosition(Point3DRandom(RandomVariable(3.0), RandomVariable(-2.0), RandomVariable(1.0)),
                    0);
    cs->SetAngles(Point3DRandom(RandomVariable(0.0), RandomVariable(0.0), RandomVariable(0.0)));
}

// On exact marks the second station's rotation and its direction from the
// first are the truth and OpenCV's; the base's largest component in the
// first camera's frame has the magnitude 1.
TEST_F(RelativeOrientationTest, ExactPairMatchesTruthAndOpenCv) {
    TightTolerance();
    for (int second : {1, 2}) {
        PairScene scene(30, 0.0, second);
        Photograph* a = scene.a;
        Photograph* b = scene.b;
        const Pose& truth1 = scene.truth1;
        const Pose& truth2 = scene.truth2;
        double Mt[3][3], bt[3];
        Relative(truth1, truth2, Mt, bt);
        Misplace(b->GetCameraStation());

        RelativeOrientation ro(a->GetCameraStation(), b->GetCameraStation());
        ASSERT_EQ(ro.Run(), 1) << second;
        EXPECT_EQ(ro.GetNumPoints(), ro.GetNumPairs());
        double M[3][3], base[3];
        Relative(truth1, StationOf(b->GetCameraStation()), M, base);
        EXPECT_NEAR(std::fabs(base[HeldComponent(ro) - 1]), 1.0, 1e-12);
        EXPECT_GE(std::max({std::fabs(base[0]), std::fabs(base[1]), std::fabs(base[2])}),
                  1.0 - 1e-12);
        Normalise(base);
        Normalise(bt);
        EXPECT_LT(MaxDiff(M, Mt), 1e-8) << second;
        EXPECT_LT(MaxDiff3(base, bt), 1e-8) << second;

        double Mcv[3][3], bcv[3];
        OpenCvRelative(CommonRays(a, b), 50.0, Mcv, bcv);
        Normalise(bcv);
        EXPECT_LT(MaxDiff(M, Mcv), 1e-8) << second;
        EXPECT_LT(MaxDiff3(base, bcv), 1e-8) << second;

        // The best solution tested with its base negated is the mirror:
        // accepted as sign 2, with the base turned back.
        double row[7];
        ro.GetSolution(0, row);
        double mirrored[6] = {row[0], row[1], row[2], -row[3], -row[4], -row[5]};
        const RelativeOrientation::Evaluation e = ro.Evaluate(mirrored);
        EXPECT_EQ(e.sign, 2);
        for (int i = 3; i < 6; ++i) EXPECT_DOUBLE_EQ(mirrored[i], row[i]);
        EXPECT_LT(e.rmsAngle, 1e-9);
    }
}

// On noisy marks the fitted objective at the solution is not above its
// value at OpenCV's pose.
TEST_F(RelativeOrientationTest, NoisyPairFitsNoWorseThanOpenCv) {
    TightTolerance();
    PairScene scene(30, 0.5);
    Photograph* a = scene.a;
    Photograph* b = scene.b;
    const Pose& first = scene.truth1;
    const Pose& truth2 = scene.truth2;
    Misplace(b->GetCameraStation());
    RelativeOrientation ro(a->GetCameraStation(), b->GetCameraStation());
    ASSERT_EQ(ro.Run(), 1);
    double M[3][3], base[3];
    Relative(first, StationOf(b->GetCameraStation()), M, base);
    const Rays rays = CommonRays(a, b);
    double Mcv[3][3], bcv[3];
    OpenCvRelative(rays, 50.0, Mcv, bcv);
    const int held = HeldComponent(ro);
    const double ours = Objective(rays, 50.0, M, base, held);
    const double theirs = Objective(rays, 50.0, Mcv, bcv, held);
    EXPECT_LE(ours, theirs * (1 + 1e-9) + 1e-30);
    double Mt[3][3], bt[3];
    Relative(first, truth2, Mt, bt);
    EXPECT_LT(MaxDiff(M, Mt), 1e-2);
}

// The analytic derivatives of the coplanarity values are those of central
// differences, away from the solution too, whichever base component is held.
TEST_F(RelativeOrientationTest, JacobianMatchesDifferences) {
    std::set<int> held;
    for (int second : {1, 2, 3}) {
        PairScene scene(30, 0.5, second);
        RelativeOrientation ro(scene.a->GetCameraStation(), scene.b->GetCameraStation());
        ASSERT_EQ(ro.Run(), 1) << second;
        held.insert(HeldComponent(ro));
        const int m = ro.GetNumPoints();
        const std::size_t n = std::size_t(m);
        double row[7];
        ro.GetSolution(0, row);
        // The solution's five parameters, and two points well away from it.
        std::vector<std::array<double, 5>> at;
        for (double away : {0.0, 0.3, -0.7}) {
            std::array<double, 5> x{};
            std::size_t free = 3;
            for (int j = 0; j < 3; ++j) x[std::size_t(j)] = row[j] + away * (j + 1) * 0.2;
            for (int j = 3; j < 6; ++j)
                if (std::fabs(row[j]) != 1.0) x[free++] = row[j] + away;
            ASSERT_EQ(free, 5u);
            at.push_back(x);
        }
        for (const auto& x : at) {
            std::vector<double> J(5 * n), fp(n), fm(n);
            ASSERT_EQ(ro.Jacobian(x.data(), J.data()), 0);
            for (int j = 0; j < 5; ++j) {
                std::array<double, 5> q = x;
                const double h = 1e-6;
                q[std::size_t(j)] = x[std::size_t(j)] + h;
                ro.Residual(q.data(), fp.data());
                q[std::size_t(j)] = x[std::size_t(j)] - h;
                ro.Residual(q.data(), fm.data());
                for (int i = 0; i < m; ++i)
                    EXPECT_NEAR(J[std::size_t(j * m + i)],
                                (fp[std::size_t(i)] - fm[std::size_t(i)]) / (2 * h), 1e-7)
                        << second << " " << j << " " << i;
            }
        }
    }
    EXPECT_GT(held.size(), 1u);
}

// The default tolerance of the settings still lands close to the truth.
TEST_F(RelativeOrientationTest, DefaultToleranceIsCloseToTruth) {
    PairScene scene(30, 0.0);
    Photograph* a = scene.a;
    Photograph* b = scene.b;
    const Pose& truth2 = scene.truth2;
    Misplace(b->GetCameraStation());
    RelativeOrientation ro(a->GetCameraStation(), b->GetCameraStation());
    ASSERT_EQ(ro.Run(), 1);
    const Pose found = StationOf(b->GetCameraStation());
    EXPECT_LT(MaxDiff(found.m, truth2.m), 1e-4);
}

// Misses of some 100 pixels are small against the base (the old rule, an
// RMS below 1.0 base units, takes them) but far too large as angles: the
// orientation is refused and the station left alone.
TEST_F(RelativeOrientationTest, AcceptanceIsAnAngle) {
    PairScene scene(30, 100.0);
    Photograph* a = scene.a;
    Photograph* b = scene.b;
    const Pose& truth1 = scene.truth1;
    const Pose& truth2 = scene.truth2;
    RelativeOrientation ro(a->GetCameraStation(), b->GetCameraStation());
    EXPECT_EQ(ro.Run(), 0);
    const Pose after = StationOf(b->GetCameraStation());
    EXPECT_EQ(MaxDiff(after.m, truth2.m), 0.0);
    EXPECT_EQ(MaxDiff3(after.s, truth2.s), 0.0);

    // At the true pose itself: a small RMS in base units, a large angle.
    double x[6];
    TrueParameters(truth1, truth2, x);
    const RelativeOrientation::Evaluation e = ro.Evaluate(x);
    ASSERT_EQ(e.sign, 1);
    EXPECT_LT(e.rms, 1.0);
    EXPECT_GT(e.rmsAngle, ro.MaxRmsAngle());
}

// A wrongly referenced point, its mark 600 pixels off, no longer refuses
// the orientation (its miss alone, counted in the RMS of all pairs, was
// well above the limit): the RMS is that of the closest share of the
// pairs, and the solution stays close to the truth.
TEST_F(RelativeOrientationTest, AWrongPointDoesNotRefuseTheTrueOrientation) {
    TightTolerance();
    PairScene scene(30, 0.5);
    double Mt[3][3], bt[3];
    Relative(scene.truth1, scene.truth2, Mt, bt);
    // The mark of one point on the second photograph, moved.
    auto* moved = static_cast<MarkedPoint*>(scene.b->GetMarkedPoints()->idAt(3));
    Point2DRandom pos;
    moved->GetPosition(pos);
    pos.x().Value() += 600.0;
    moved->SetPosition(pos);
    Misplace(scene.b->GetCameraStation());
    RelativeOrientation ro(scene.a->GetCameraStation(), scene.b->GetCameraStation());
    ASSERT_EQ(ro.Run(), 1);
    double M[3][3], base[3];
    Relative(scene.truth1, StationOf(scene.b->GetCameraStation()), M, base);
    // pulled a little by the wrong point, far from any mirrored solution
    EXPECT_LT(MaxDiff(M, Mt), 0.1);

    double x[6];
    TrueParameters(scene.truth1, scene.truth2, x);
    const RelativeOrientation::Evaluation e = ro.Evaluate(x);
    EXPECT_EQ(e.sign, 1);
    EXPECT_LT(e.rmsAngle, ro.MaxRmsAngle() / 10);
}

// Which pairs enter the equations: all of up to "UseOrientationPoints",
// else that many of the farthest from the image centres, never more than
// "MaxOrientationPoints" keeps; too few common points refuse.
TEST_F(RelativeOrientationTest, PairsInTheEquations) {
    struct Case {
        int points, maxPoints, usePoints, run, pairs, equations;
    } cases[] = {
        {6, 0, 0, 1, 6, 6},      // exactly 6: all of them
        {40, 0, 0, 1, 40, 35},   // the 35 farthest of 40
        {40, 20, 0, 1, 20, 20},  // "Use" above what "Max" keeps
        {40, 0, 50, 1, 40, 40},  // "Use" above the pairs: all of them
        {5, 0, 0, 0, 5, 0},      // too few
    };
    for (const Case& c : cases) {
        if (c.maxPoints) prefs->PutInt("MaxOrientationPoints", c.maxPoints, "Orientation");
        if (c.usePoints) prefs->PutInt("UseOrientationPoints", c.usePoints, "Orientation");
        PairScene scene(c.points, 0.0);
        RelativeOrientation ro(scene.a->GetCameraStation(), scene.b->GetCameraStation());
        EXPECT_EQ(ro.Run(), c.run) << c.points;
        if (c.run) {
            EXPECT_EQ(ro.GetNumPairs(), c.pairs) << c.points;
            EXPECT_EQ(ro.GetNumPoints(), c.equations) << c.points;
        } else {
            EXPECT_EQ(MaxDiff3(StationOf(scene.b->GetCameraStation()).s, scene.truth2.s), 0.0);
        }
        std::filesystem::remove(path);
    }
}

}  // namespace
