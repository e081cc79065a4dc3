#include "processing/point_resection.h"

#include "processing/bundle_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// A photograph of 60 known points seen from a random station, with a lens
// of its own (distortion, an offset principal point), marks with a noise of
// about a tenth of their deviation; `wrong` of them moved by 20 deviations.
struct Scene {
    BundleData data;
    BundleStation truth;
};

Scene MakeScene(unsigned seed, double wrong) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Scene s;
    BundleCamera cam;
    cam.value[kBundleFocal].value = 8.0;
    cam.value[kBundlePrincipalX].value = 3.1;
    cam.value[kBundlePrincipalY].value = 2.3;
    cam.value[kBundleFormatWidth].value = 6.0;
    cam.value[kBundleFormatHeight].value = 4.5;
    cam.value[kBundleK1].value = -2e-3;
    cam.value[kBundleAspect].value = 1.0;
    s.data.cameras.push_back(cam);
    BundleStation& t = s.truth;
    const double angles[3] = {0.6 * u(rng), 0.6 * u(rng), 3.0 * u(rng)};
    const double position[3] = {5 * u(rng), 5 * u(rng), 5 * u(rng)};
    for (int j = 0; j < 3; ++j) {
        t.value[kBundleOmega + j].value = angles[j];
        t.value[kBundleX + j].value = position[j];
    }
    for (BundleQuantity& q : t.value) q.variance = BundleQuantity::kFreeVariance;
    double m[3][3];
    BundleEngine::Rotation(angles[0], angles[1], angles[2], m, nullptr);
    const double pixel = 6.0 / 1200.0;  // millimetres
    std::normal_distribution<double> noise(0.0, 0.1 * pixel);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    for (int i = 0; i < 60; ++i) {
        // A ray through the format, to a depth of 10 to 30.
        const double x = 2.8 * u(rng), y = 2.1 * u(rng), depth = 20 + 10 * u(rng);
        const double c[3] = {x * depth / 8.0, y * depth / 8.0, -depth};
        BundlePoint p;
        for (int j = 0; j < 3; ++j)
            p.value[j].value = position[j] + m[0][j] * c[0] + m[1][j] * c[1] + m[2][j] * c[2];
        s.data.points.push_back(p);
        // The measured coordinate whose lens correction is (x, y): one
        // fixed-point step on the radial term is far below the noise here.
        double xm = x, ym = y;
        for (int k = 0; k < 5; ++k) {
            const double r2 = xm * xm + ym * ym;
            xm = x / (1 + cam.value[kBundleK1].value * r2);
            ym = y / (1 + cam.value[kBundleK1].value * r2);
        }
        xm += noise(rng);
        ym += noise(rng);
        if (share(rng) < wrong) xm += 20 * pixel;
        BundleMark mk;
        mk.point = i;
        mk.station = 0;
        mk.a = (xm + cam.value[kBundlePrincipalX].value) / 6.0;
        mk.b = (cam.value[kBundlePrincipalY].value - ym) / 4.5;
        mk.varX = mk.varY = pixel * pixel;
        s.data.marks.push_back(mk);
    }
    BundleStation start;
    for (BundleQuantity& q : start.value) q.variance = BundleQuantity::kFreeVariance;
    s.data.stations.push_back(start);
    return s;
}

double PositionError(const BundleStation& a, const BundleStation& b) {
    return std::hypot(a.value[kBundleX].value - b.value[kBundleX].value,
                      a.value[kBundleY].value - b.value[kBundleY].value,
                      a.value[kBundleZ].value - b.value[kBundleZ].value);
}

double AngleError(const BundleStation& a, const BundleStation& b) {
    double worst = 0.0;
    for (int j = 0; j < 3; ++j)
        worst = std::max(worst, std::fabs(std::remainder(a.value[kBundleOmega + j].value -
                                                             b.value[kBundleOmega + j].value,
                                                         2 * M_PI)));
    return worst;
}

// From no start at all the triples find the station, and wrong marks do not
// pull it: a fifth moved by 20 deviations leaves it where the good ones put it.
TEST(PointResection, FindsTheStationFromTheMarksAlone) {
    for (const double wrong : {0.0, 0.2}) {
        for (unsigned seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE(testing::Message() << "wrong " << wrong << " seed " << seed);
            Scene s = MakeScene(seed, wrong);
            PointResection::Options options;
            options.useStart = false;
            const PointResection::Result r = PointResection::Resect(s.data, options);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.marks, 60);
            EXPECT_GE(r.inliers, wrong > 0 ? 40 : 60);
            EXPECT_LT(r.median, 0.3);
            // a pixel is 0.0125 at the points' depth: least squares would
            // be pulled by some 0.05 here
            EXPECT_LT(PositionError(s.data.stations[0], s.truth), wrong > 0 ? 5e-3 : 2e-3);
            EXPECT_LT(AngleError(s.data.stations[0], s.truth), 1e-4);
        }
    }
}

// Too few marks, or marks that no station fits, give no station.
TEST(PointResection, RefusesWhatCannotBeResected) {
    Scene few = MakeScene(3, 0.0);
    few.data.marks.resize(2);
    EXPECT_FALSE(PointResection::Resect(few.data, {}).ok);
    Scene scattered = MakeScene(4, 0.0);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (BundleMark& mk : scattered.data.marks) {
        mk.a = u(rng);
        mk.b = u(rng);
    }
    PointResection::Options options;
    options.useStart = false;
    const PointResection::Result r = PointResection::Resect(scattered.data, options);
    EXPECT_LT(r.inliers, 20);
}

}  // namespace
