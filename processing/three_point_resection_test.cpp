#include "processing/three_point_resection.h"

#include "processing/bundle_engine.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Vec = ThreePointResection::Vec;
using Image = ThreePointResection::Image;

struct Pose {
    Vec station;
    double m[3][3];
    Vec points[3];
    Image images[3];
    double focal = 50.0;
};

// A random station and three points in front of it (the camera looks along
// -z of its frame), at the given scale of the object.
Pose RandomSetup(std::mt19937& rng, double scale) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Pose s;
    s.station = {10 * scale * u(rng), 10 * scale * u(rng), 10 * scale * u(rng)};
    BundleEngine::Rotation(3.14 * u(rng), 1.5 * u(rng), 3.14 * u(rng), s.m, nullptr);
    for (int i = 0; i < 3; ++i) {
        const double depth = scale * (8 + 6 * u(rng));
        const double cam[3] = {0.3 * depth * u(rng), 0.2 * depth * u(rng), -depth};
        // object = station + M^T cam
        s.points[i] = {s.station.x + s.m[0][0] * cam[0] + s.m[1][0] * cam[1] + s.m[2][0] * cam[2],
                       s.station.y + s.m[0][1] * cam[0] + s.m[1][1] * cam[1] + s.m[2][1] * cam[2],
                       s.station.z + s.m[0][2] * cam[0] + s.m[1][2] * cam[1] + s.m[2][2] * cam[2]};
        s.images[i] = {-s.focal * cam[0] / cam[2], -s.focal * cam[1] / cam[2]};
    }
    return s;
}

double Distance(const Vec& a, const Vec& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// The stations of OpenCV's three-point solutions for the same set-up, with
// the photo coordinates normalised to (x / f, -y / f): its camera frame is
// ours turned by diag(1, -1, -1), and S = -R^T t.
std::vector<Vec> OpenCvStations(const Pose& s) {
    std::vector<cv::Point3d> object;
    std::vector<cv::Point2d> image;
    for (int i = 0; i < 3; ++i) {
        object.emplace_back(s.points[i].x, s.points[i].y, s.points[i].z);
        image.emplace_back(s.images[i].x / s.focal, -s.images[i].y / s.focal);
    }
    std::vector<cv::Mat> rvecs, tvecs;
    cv::solveP3P(object, image, cv::Mat::eye(3, 3, CV_64F), cv::Mat(), rvecs, tvecs,
                 cv::SOLVEPNP_P3P);
    std::vector<Vec> out;
    for (std::size_t i = 0; i < rvecs.size(); ++i) {
        cv::Mat r;
        cv::Rodrigues(rvecs[i], r);
        cv::Mat st = -r.t() * tvecs[i];
        out.push_back({st.at<double>(0), st.at<double>(1), st.at<double>(2)});
    }
    return out;
}

double Nearest(const std::vector<Vec>& candidates, const Vec& truth) {
    double best = INFINITY;
    for (const Vec& c : candidates) best = std::min(best, Distance(c, truth));
    return best;
}

// On random exact set-ups the true station is among the candidates to 1e-9,
// as it is among OpenCV's solutions (which lose precision on a few
// set-ups near degenerate ones, so it is asked to find 9 in 10); also for objects of kilometres,
// where residuals in absolute squared units would drop the true distances.
TEST(ThreePointResection, TrueStationIsAmongTheCandidates) {
    for (double scale : {1.0, 1e4}) {
        SCOPED_TRACE(scale);
        std::mt19937 rng(7);
        int checked = 0;
        for (int trial = 0; trial < 1000; ++trial) {
            Pose s = RandomSetup(rng, scale);
            std::vector<Vec> ours =
                ThreePointResection::Candidates(s.focal, s.points[0], s.points[1], s.points[2],
                                                s.images[0], s.images[1], s.images[2]);
            EXPECT_LE(ours.size(), 8u);
            EXPECT_LT(Nearest(ours, s.station), 1e-9 * 10 * scale) << "trial " << trial;
            if (scale == 1.0 && Nearest(OpenCvStations(s), s.station) < 1e-6) ++checked;
        }
        if (scale == 1.0) {
            EXPECT_GE(checked, 900);
        }
    }
}

TEST(ThreePointResection, RootsAcceptedByRelativeTolerance) {
    struct Case {
        double re, im;
        bool accepted;
    } cases[] = {
        {2.0, 0.0, true},          {2.0, 6e-6, true},    // a multiple root's residue
        {2.0, 0.5, false},         {1e-3, 1e-5, false},  // complex
        {0.0, 0.0, false},         {-1.0, 0.0, false},   // not positive
        {double(NAN), 0.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.accepted, ThreePointResection::AcceptRoot(Complex(c.re, c.im)))
            << c.re << " " << c.im;
}

TEST(ThreePointResection, TriplesByImageArea) {
    // four marks: the smallest of the four triangles is left out
    std::vector<Image> four = {{0, 0}, {10, 0}, {0, 10}, {1, 1}};
    std::vector<std::vector<int>> t = ThreePointResection::ChooseTriples(four);
    ASSERT_EQ(3u, t.size());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), t[0]);  // area 50
    EXPECT_EQ((std::vector<int>{1, 2, 3}), t[1]);  // area 40
    // (0, 1, 3) and (0, 2, 3) both have area 5: the later one ranks first
    EXPECT_EQ((std::vector<int>{0, 2, 3}), t[2]);
    // three marks: one triple; fewer: none
    EXPECT_EQ(1u, ThreePointResection::ChooseTriples({{0, 0}, {1, 0}, {0, 1}}).size());
    EXPECT_TRUE(ThreePointResection::ChooseTriples({{0, 0}, {1, 0}}).empty());
}

// A clockwise image triangle puts the camera on the side of AC x AB.
TEST(ThreePointResection, PlaneNormalFollowsTheImageTriangle) {
    const Vec a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    Vec n = ThreePointResection::PlaneNormal(a, b, c, {0, 0}, {1, 0}, {0, 1});
    EXPECT_DOUBLE_EQ(1.0, n.z);
    n = ThreePointResection::PlaneNormal(a, b, c, {0, 0}, {0, 1}, {1, 0});
    EXPECT_DOUBLE_EQ(-1.0, n.z);
}

}  // namespace
