/*
 * Checks the computed epipolar lines against two independent sources: the projection of a known
 * world point, and the line OpenCV derives from a fundamental matrix. Scene points are projected
 * to pixels, converted to photo millimetres for Epipolar, and the resulting ends converted back to
 * pixels for comparison. Further tests cover a camera with fiducials, stations at one place, and
 * the clipping by itself.
 */
#include "marking/epipolar.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <cmath>
#include <memory>

#include "features/feature_scene.h"
#include "model/fiducial.h"
#include "platform/views/v_iterator.h"
#include "platform/views/v_ord_collect.h"

namespace {

// The fundamental matrix of pixels of A to pixels of B for the scene's
// camera, made anew from the stations.
cv::Matx33d Fundamental(const feature_test::View& a, const feature_test::View& b) {
    using namespace feature_test;
    // Focal length and principal point are divided by the pixel size to get pixels. The two focal
    // terms differ in sign because one image axis runs against the camera's.
    cv::Matx33d k(-kFocal / kSx, 0, kPpx / kSx, 0, kFocal / kSy, kPpy / kSy, 0, 0, 1);
    auto rot = [](const M3& m) {
        return cv::Matx33d(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1],
                           m[2][2]);
    };
    cv::Matx33d ra = rot(a.r), rb = rot(b.r);
    cv::Matx31d ca(a.position[0], a.position[1], a.position[2]);
    cv::Matx31d cb(b.position[0], b.position[1], b.position[2]);
    // A point x in A's frame is r * x + t in B's, which follows from putting the world point back
    // through A's rotation and position.
    cv::Matx33d r = rb * ra.t();
    cv::Matx31d t = rb * (ca - cb);
    // The cross product with t written as a matrix, so that tx * r is the essential matrix.
    cv::Matx33d tx(0, -t(2), t(1), t(2), 0, -t(0), -t(1), t(0), 0);
    return k.inv().t() * tx * r * k.inv();
}

// Converts between pixels and photo millimetres and measures distances from a line. The two
// conversions take different routes, one by format and one by fiducials, so a disagreement between
// them shows up as an offset in the tests.
class EpipolarTest : public feature_test::Scene {
  protected:
    // Pixels of photograph B from photo millimetres.
    static Point2DDouble Pixel(Photograph* photo, const Point2DDouble* mm) {
        Point2DRandom p{RandomVariable(mm->x()), RandomVariable(mm->y())};
        EXPECT_TRUE(photo->PhotoToImageByFormat(p));
        return Point2DDouble(p.x().getValue(), p.y().getValue());
    }
    static Point2DDouble Photo(Photograph* photo, const Point2DDouble& pixel) {
        Point2DRandom p{RandomVariable(pixel.x()), RandomVariable(pixel.y())};
        EXPECT_TRUE(photo->ImageToPhotoByFiducials(p));
        return Point2DDouble(p.x().getValue(), p.y().getValue());
    }
    // Distance of q from the line through a and b.
    static double Off(const Point2DDouble& a, const Point2DDouble& b, const Point2DDouble& q) {
        double dx = b.x() - a.x(), dy = b.y() - a.y();
        return std::fabs((q.x() - a.x()) * dy - (q.y() - a.y()) * dx) / std::hypot(dx, dy);
    }
};

TEST_F(EpipolarTest, LineOnBPassesThroughTheProjectionOfThePoint) {
    feature_test::View a = LookAt({-3, -10, 1}, {0, 0, 0});
    feature_test::View b = LookAt({4, -9, -1}, {0, 0, 0}, 0.2);
    VOrdCollect ends;
    for (feature_test::V3 p :
         {feature_test::V3{0.3, 0.2, -0.4}, feature_test::V3{-0.5, 1.0, 0.6}}) {
        Point2DDouble onA = ProjectPixel(a, p, lens);
        // The list is shared by both rounds. Compute deletes the earlier ends before adding new
        // ones, which is why the count stays 4.
        Epipolar epipolar(a.station, b.station, Photo(a.photo, onA), &ends);
        ASSERT_EQ(epipolar.Compute(), 1);
        ASSERT_EQ(ends.count(), 4);
        VIterator it(ends);
        const Point2DDouble* mm[4];
        // Indexes 0 and 1 are the ends on A, 2 and 3 those on B.
        for (auto& m : mm) m = static_cast<Point2DDouble*>(it++);
        Point2DDouble b0 = Pixel(b.photo, mm[2]), b1 = Pixel(b.photo, mm[3]);
        // Ends that nearly coincide would make the distance below meaningless, so the length is
        // checked first.
        EXPECT_GT(std::hypot(b1.x() - b0.x(), b1.y() - b0.y()), 1000);  // crosses the frame
        EXPECT_LT(Off(b0, b1, ProjectPixel(b, p, lens)), 0.01);
        // Both ends lie on the line OpenCV finds from the fundamental matrix.
        std::vector<cv::Point2d> from{cv::Point2d(onA.x(), onA.y())};
        std::vector<cv::Vec3d> lines;
        // The 1 says that the points belong to the first image. The lines come back scaled so that
        // the first two coefficients have unit length, and inserting a pixel gives its distance
        // directly.
        cv::computeCorrespondEpilines(from, 1, cv::Mat(Fundamental(a, b)), lines);
        for (const Point2DDouble& e : {b0, b1})
            EXPECT_LT(std::fabs(lines[0][0] * e.x() + lines[0][1] * e.y() + lines[0][2]), 0.01);
        // The line on A passes through the point itself.
        EXPECT_LT(Off(Pixel(a.photo, mm[0]), Pixel(a.photo, mm[1]), onA), 0.01);
    }
    // The ends of the last round still belong to the caller.
    ends.freeAll();
}

// A film camera: four fiducials at the frame's corners, marked on both
// photographs where the format puts them.
TEST_F(EpipolarTest, ACameraWithFiducialsGetsTheSameLine) {
    feature_test::View a = LookAt({-3, -10, 1}, {0, 0, 0});
    feature_test::View b = LookAt({4, -9, -1}, {0, 0, 0}, 0.2);
    camera.SetHasFiducials(1);
    const double corners[4][2] = {{0, 0},
                                  {feature_test::kPixelsW, 0},
                                  {0, feature_test::kPixelsH},
                                  {feature_test::kPixelsW, feature_test::kPixelsH}};
    for (const auto& c : corners) {
        // The position is the pixel times the pixel size, so the fiducials describe the same
        // mapping as the format and the expected line stays the same.
        auto* fiducial = new Fiducial("F", c[0] * feature_test::kSx, c[1] * feature_test::kSy);
        camera.AddFiducial(fiducial);
        for (Photograph* photo : {a.photo, b.photo})
            photo->AddFiducialMark(Point2DDouble(c[0], c[1]), fiducial);
    }
    // Checked before the line, so that a failure here points to the marks and not to the geometry.
    ASSERT_EQ(a.photo->FiducialTestPasses(), 1);
    const feature_test::V3 p{0.3, 0.2, -0.4};
    Point2DDouble onA = ProjectPixel(a, p, lens);
    VOrdCollect ends;
    Epipolar epipolar(a.station, b.station, Photo(a.photo, onA), &ends);
    ASSERT_EQ(epipolar.Compute(), 1);
    ASSERT_EQ(ends.count(), 4);
    Point2DDouble b0 = Pixel(b.photo, static_cast<Point2DDouble*>(ends.idAt(2)));
    Point2DDouble b1 = Pixel(b.photo, static_cast<Point2DDouble*>(ends.idAt(3)));
    EXPECT_GT(std::hypot(b1.x() - b0.x(), b1.y() - b0.y()), 1000);
    EXPECT_LT(Off(b0, b1, ProjectPixel(b, p, lens)), 0.01);
    ends.freeAll();
}

TEST_F(EpipolarTest, CoincidentStationsGiveNoLine) {
    feature_test::View a = LookAt({0, -10, 0}, {0, 0, 0});
    // Same position, different target: the views differ, but the base between the stations has no
    // length.
    feature_test::View b = LookAt({0, -10, 0}, {1, 0, 0});
    VOrdCollect ends;
    Epipolar epipolar(a.station, b.station, Point2DDouble(1, 1), &ends);
    EXPECT_EQ(epipolar.Compute(), 0);
    // The list is not touched when there is no line.
    EXPECT_EQ(ends.count(), 0);
}

TEST(EpipolarClipTest, CrossingsInEdgeOrder) {
    Point2DDouble ends[2];
    Point2DDouble q(0, 0), r(10, 10);
    // The horizontal edges are parallel to this line and are passed over.
    EXPECT_EQ(Epipolar::Clip(Point2DDouble(5, 5), Point2DDouble(1, 0), q, r, ends), 2);
    EXPECT_DOUBLE_EQ(ends[0].x(), 10);  // the right edge comes before the left
    EXPECT_DOUBLE_EQ(ends[1].x(), 0);
    // Each edge is met beyond its ends: the right one, for instance, at t = 1.999.
    EXPECT_EQ(Epipolar::Clip(Point2DDouble(20, 20), Point2DDouble(1, 1e-3), q, r, ends), 0);
    // Through a corner: the first two crossings found.
    EXPECT_EQ(Epipolar::Clip(Point2DDouble(0, 0), Point2DDouble(1, 1), q, r, ends), 2);
}

}  // namespace
