#include "fitting/fit_cylinder.h"

#include "fitting/cylinder_test_support.h"
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>
#include <vector>

using cyltest::AxisAngle;
using cyltest::DistanceFromAxis;
using cyltest::E;
using cyltest::P;
using cyltest::Scene;
using cyltest::Truth;

namespace {

// The fit's residual, ray by ray, for Ceres: the distance of the ray from
// the axis (direction from elevation and azimuth, a point with the fixed
// coordinate 0) less the radius.
struct RayResidual {
    Eigen::Vector3d o, v;
    int fixed;
    template <class T>
    bool operator()(const T* x, T* r) const {
        using std::cos;
        using std::sin;
        const Eigen::Matrix<T, 3, 1> q(cos(x[0]) * cos(x[1]), cos(x[0]) * sin(x[1]), sin(x[0]));
        Eigen::Matrix<T, 3, 1> p;
        int j = 2;
        for (int k = 0; k < 3; ++k) p(k) = k == fixed ? T(0.0) : x[j++];
        const Eigen::Matrix<T, 3, 1> g = q.cross(v.cast<T>());
        r[0] = ceres::abs(g.dot(p - o.cast<T>())) / g.norm() - x[4];
        return true;
    }
};

struct Rays {
    std::vector<Eigen::Vector3d> origins, directions;
};

// The rays of every mark of the cylinder.
Rays MarkRays(Cylinder& cylinder) {
    Rays rays;
    for (VObject* m : *cylinder.GetMarks())
        for (int slot = 0; slot < 4; ++slot) {
            Point3DDouble o, v;
            if (!static_cast<CylinderMark*>(m)->GetRay(slot, o, v)) continue;
            rays.origins.push_back(E(o));
            rays.directions.push_back(E(v));
        }
    return rays;
}

// Ceres's answer from a start near the truth, as an axis point with the
// fixed coordinate 0, a unit direction and a radius.
void CeresFit(const Rays& rays, int fixed, const Truth& start, Eigen::Vector3d& point,
              Eigen::Vector3d& axis, double& radius) {
    Eigen::Vector3d a = start.axis;
    const Eigen::Vector3d p0 = start.point - start.point(fixed) / a(fixed) * a;
    double x[5] = {std::asin(a.z()), std::atan2(a.y(), a.x()), 0, 0, start.radius};
    int j = 2;
    for (int k = 0; k < 3; ++k)
        if (k != fixed) x[j++] = p0(k);
    ceres::Problem problem;
    for (std::size_t i = 0; i < rays.origins.size(); ++i)
        problem.AddResidualBlock(new ceres::AutoDiffCostFunction<RayResidual, 1, 5>(
                                     new RayResidual{rays.origins[i], rays.directions[i], fixed}),
                                 nullptr, x);
    ceres::Solver::Options options;
    options.function_tolerance = 1e-16;
    options.parameter_tolerance = 1e-16;
    options.gradient_tolerance = 1e-16;
    options.max_num_iterations = 200;
    ceres::Solver::Summary summary;
    ceres::Solve(options, &problem, &summary);
    ASSERT_TRUE(summary.IsSolutionUsable());
    axis = Eigen::Vector3d(std::cos(x[0]) * std::cos(x[1]), std::cos(x[0]) * std::sin(x[1]),
                           std::sin(x[0]));
    j = 2;
    for (int k = 0; k < 3; ++k) point(k) = k == fixed ? 0.0 : x[j++];
    radius = x[4];
}

}  // namespace

// Exact tangent edge marks on three oriented photographs: the cylinder fits
// as soon as the second mark is complete, to the true axis and radius, with
// its ends at the extreme marked edge points; Ceres minimising the same
// residual agrees.
TEST(FitCylinder, SyntheticCylinderOnThreePhotographs) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    const std::vector<Photograph*> photos = scene.AddPhotos(3);
    Cylinder cylinder;
    scene.Mark(photos[0], &cylinder);
    EXPECT_FALSE(cylinder.IsSolved()) << "one complete mark";
    scene.Mark(photos[1], &cylinder);
    EXPECT_TRUE(cylinder.IsSolved()) << "the second complete mark fits";
    scene.Mark(photos[2], &cylinder, -0.8, 0.6);
    ASSERT_TRUE(cylinder.IsSolved());
    EXPECT_EQ(boxes->countString(887), 0);

    const Truth& t = scene.truth;
    Point3DDouble ends[2];
    cylinder.GetAxis(ends);
    EXPECT_LT(AxisAngle(ends, t.axis), 1e-8);
    EXPECT_NEAR(cylinder.GetRadius(), t.radius, 1e-8);
    EXPECT_LT(DistanceFromAxis(ends, t.point), 1e-8);
    // The ends span the marked edges: from -0.8 to 0.6 along the axis.
    const double s0 = (E(ends[0]) - t.point).dot(t.axis), s1 = (E(ends[1]) - t.point).dot(t.axis);
    EXPECT_NEAR(std::min(s0, s1), -0.8, 1e-8);
    EXPECT_NEAR(std::max(s0, s1), 0.6, 1e-8);

    int worst = 0, count = 0;
    double maxResidual = 0, rms = 0;
    cylinder.ComputeResiduals(worst, maxResidual, rms, count);
    EXPECT_EQ(count, 3);
    EXPECT_LT(maxResidual, 1e-8);

    // Ceres from a start off the truth.
    Truth start = t;
    start.axis = (t.axis + Eigen::Vector3d(0.02, -0.01, 0.0)).normalized();
    start.point += Eigen::Vector3d(0.01, 0.02, 0.0);
    start.radius = 0.28;
    Eigen::Vector3d cp, ca;
    double cr = 0;
    CeresFit(MarkRays(cylinder), 2, start, cp, ca, cr);
    EXPECT_LT(std::acos(std::min(1.0, std::fabs(ca.dot((E(ends[1]) - E(ends[0])).normalized())))),
              1e-8);
    EXPECT_NEAR(cr, cylinder.GetRadius(), 1e-8);
    EXPECT_LT(DistanceFromAxis(ends, cp), 1e-8);
}

// On noisy rays the fit and Ceres find the same least-squares cylinder;
// reversing every ray changes nothing; the fixed coordinate follows the
// axis's largest component.
TEST(FitCylinder, NoisyRaysAgreeWithCeres) {
    struct Case {
        Eigen::Vector3d axis;
        int fixed;
    } cases[] = {{{0.3, 0.2, 1.0}, 2}, {{1.0, 0.1, -0.2}, 0}, {{0.1, -1.0, 0.3}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixed);
        Truth t;
        t.axis = c.axis.normalized();
        // Rays tangent to the cylinder from stations around it, with noise.
        std::mt19937 gen(21 + c.fixed);
        std::normal_distribution<double> noise(0.0, 2e-4);
        Rays rays;
        const Eigen::Vector3d u = t.axis.unitOrthogonal(), w = t.axis.cross(u);
        for (int k = 0; k < 12; ++k) {
            const double phi = 0.5 * k, along = -0.6 + 0.1 * k;
            const Eigen::Vector3d S =
                t.point + 5.0 * (std::cos(phi) * u + std::sin(phi) * w) + 0.5 * t.axis;
            Eigen::Vector3d h = S - t.point;
            h -= h.dot(t.axis) * t.axis;
            const double D = h.norm(), a = std::acos(t.radius / D);
            const Eigen::Vector3d s = h / D, side = t.axis.cross(s);
            const double sign = k % 2 ? 1.0 : -1.0;
            const Eigen::Vector3d T =
                t.point + t.radius * (std::cos(a) * s + sign * std::sin(a) * side) + along * t.axis;
            rays.origins.push_back(S);
            rays.directions.push_back((T - S).normalized() +
                                      Eigen::Vector3d(noise(gen), noise(gen), noise(gen)));
        }
        Truth start = t;
        start.axis = (t.axis + Eigen::Vector3d(0.03, 0.02, -0.01)).normalized();
        start.radius = 0.25;
        double results[2][7];
        for (int reversed = 0; reversed < 2; ++reversed) {
            Cylinder cylinder;
            FitCylinder fit(&cylinder);
            for (std::size_t i = 0; i < rays.origins.size(); ++i)
                fit.AddRay(P(rays.origins[i]),
                           P(reversed ? -rays.directions[i] : rays.directions[i]));
            Point3DDouble ends[2];
            double radius = 0;
            ASSERT_EQ(fit.FitRays(P(start.point), P(start.axis), start.radius, ends, radius), 1);
            EXPECT_EQ(fit.GetFixedCoordinate(), c.fixed);
            const Eigen::Vector3d d = (E(ends[1]) - E(ends[0])).normalized();
            const Eigen::Vector3d foot = E(ends[0]) - E(ends[0])(c.fixed) / d(c.fixed) * d;
            const double sense = d.dot(t.axis) < 0 ? -1.0 : 1.0;
            for (int k = 0; k < 3; ++k)
                results[reversed][k] = sense * d(k), results[reversed][3 + k] = foot(k);
            results[reversed][6] = radius;
        }
        for (int k = 0; k < 7; ++k) EXPECT_NEAR(results[0][k], results[1][k], 1e-9) << k;

        Eigen::Vector3d cp, ca;
        double cr = 0;
        CeresFit(rays, c.fixed, start, cp, ca, cr);
        if (ca.dot(t.axis) < 0) ca = -ca;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(results[0][k], ca(k), 1e-7);
            EXPECT_NEAR(results[0][3 + k], cp(k), 1e-7);
        }
        EXPECT_NEAR(results[0][6], cr, 1e-7);
        EXPECT_GT(std::fabs(cr - t.radius), 0.0) << "noise moves the optimum off the truth";
    }
}

// A solved cylinder whose largest residual stays below 15 percent of its
// radius starts from its own axis; at more it starts from the centre planes
// of its first two marks, which here cannot meet (both stations lie in one
// plane with the axis), so the fit fails, says so once and leaves the
// cylinder unsolved.
TEST(FitCylinder, StartsFromItsSolutionBelowFifteenPercent) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    const Truth& t = scene.truth;
    const Eigen::Vector3d side = t.axis.unitOrthogonal();
    Photograph* good = scene.AddPhoto({-3.0, 5.0, 1.0});
    Photograph* a = scene.AddPhoto(t.point + 6.0 * side + 0.4 * t.axis);
    Photograph* b = scene.AddPhoto(t.point - 5.0 * side - 0.3 * t.axis);
    Cylinder cylinder;
    CylinderMark* first = scene.Mark(good, &cylinder);
    CylinderMark* ma = scene.Mark(a, &cylinder);
    scene.Mark(b, &cylinder);
    ASSERT_TRUE(cylinder.IsSolved());
    first->SetCylinder(nullptr);
    ASSERT_TRUE(cylinder.IsSolved()) << "the two coplanar marks refit from the solution";
    EXPECT_EQ(boxes->countString(887), 0);

    // Moved sideways (as seen from the stations) by a part of the radius.
    const Eigen::Vector3d shift = t.axis.cross(side);
    for (double part : {0.05, 0.5}) {
        SCOPED_TRACE(part);
        Point3DDouble ends[2];
        cylinder.GetAxis(ends);
        for (Point3DDouble& e : ends) e = P(E(e) + part * t.radius * shift);
        cylinder.SetAxis(ends);
        int worst = 0, count = 0;
        double maxResidual = 0, rms = 0;
        cylinder.ComputeResiduals(worst, maxResidual, rms, count);
        ASSERT_EQ(part < 0.1, 100.0 * maxResidual / t.radius < 15.0);
        cylinder.MarkChanged(ma);
        Point3DDouble after[2];
        cylinder.GetAxis(after);
        if (part < 0.1) {
            EXPECT_TRUE(cylinder.IsSolved());
            EXPECT_LT(DistanceFromAxis(after, t.point), 1e-8);
        } else {
            EXPECT_FALSE(cylinder.IsSolved());
            EXPECT_EQ(boxes->countString(887), 1);
            EXPECT_LT((E(after[0]) - E(ends[0])).norm(), 1e-15) << "a failed fit changes nothing";
        }
    }
}

// Marks that cannot be used give no fit and no message: a single complete
// mark, a second on an unoriented photograph or one not in use.
TEST(FitCylinder, TooFewUsableMarks) {
    win32::ScopedScriptedMessageBox boxes;
    Scene scene;
    Photograph* p1 = scene.AddPhoto(Scene::kStations[0]);
    Photograph* p2 = scene.AddPhoto(Scene::kStations[1]);
    Cylinder cylinder;
    scene.Mark(p1, &cylinder);
    p2->GetCameraStation()->SetOriented(0);
    scene.Mark(p2, &cylinder);
    EXPECT_FALSE(cylinder.IsSolved());
    FitCylinder fit(&cylinder);
    EXPECT_EQ(fit.Solve(), 0);
    p2->GetCameraStation()->SetOriented(1);
    p2->SetUse(Photograph::kNotUsed);
    cylinder.Recompute();
    EXPECT_FALSE(cylinder.IsSolved());
    p2->SetUse(Photograph::kUseAndAdjust);
    cylinder.Recompute();
    EXPECT_TRUE(cylinder.IsSolved());
    EXPECT_EQ(boxes->countString(887), 0);
}
