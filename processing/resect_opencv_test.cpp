// The space resection against OpenCV's pose from the same control points.

#include "processing/resect.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "processing/testdata/orientation_scene.h"
#include "processing/testdata/settings.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <cmath>
#include <vector>

namespace {

using project_scene::PhotoAt;
using project_scene::PointAt;

// With the station priors made negligible through the settings, six control
// points on exact marks give the pose of solvePnP refined by
// solvePnPRefineLM: photo coordinates normalised to (x / f, -y / f),
// M = diag(1, -1, -1) R and S = -R^T t.
TEST(ResectAgainstOpenCv, SixControlPointsGiveOpenCvsPose) {
    testsettings::Settings loose({{"XcDev", 1e4},
                                  {"YcDev", 1e4},
                                  {"ZcDev", 1e4},
                                  {"OmegaDev", 1e4},
                                  {"PhiDev", 1e4},
                                  {"KappaDev", 1e4}},
                                 "ControlOrient");
    synthetic::Options o;
    o.points = 20;
    o.control = 6;
    // The OpenCV calls below get an empty distortion matrix, so the marks must come from a lens
    // without distortion.
    const synthetic::Scene sc = orientation_scene::Undistorted(o);
    auto project = project_scene::MakeProject(sc.data);
    // The loop that fills the OpenCV arrays takes the same first six points, so both solutions
    // rest on the same data.
    for (int i = 0; i < o.control; ++i) PointAt(project.get(), i)->SetControl(1, nullptr);

    for (int k : {1, 2, 5}) {
        SCOPED_TRACE(k);
        Photograph* photo = PhotoAt(project.get(), k);
        std::vector<cv::Point3d> object;
        std::vector<cv::Point2d> image;
        for (int i = 0; i < o.control; ++i) {
            ObjectPoint* op = PointAt(project.get(), i);
            MarkedPoint* mark = op->GetMarkOn(photo);
            ASSERT_TRUE(mark);
            Point3DRandom x;
            op->GetPosition(x);
            Point2DRandom p;
            ASSERT_TRUE(mark->GetImageCoordinates(p));
            object.emplace_back(x.x().Value(), x.y().Value(), x.z().Value());
            // 50.0 is the f of the formula above, and y changes sign because OpenCV's y axis
            // points down. A mark at (5, 10) becomes (0.1, -0.2).
            image.emplace_back(p.x().Value() / 50.0, -p.y().Value() / 50.0);
        }
        // The coordinates are already divided by f, so the camera matrix is the identity.
        const cv::Mat K = cv::Mat::eye(3, 3, CV_64F);
        cv::Mat rvec, tvec;
        ASSERT_TRUE(
            cv::solvePnP(object, image, K, cv::Mat(), rvec, tvec, false, cv::SOLVEPNP_EPNP));
        // Refines the EPnP pose with a very small tolerance, so that OpenCV's own remaining error
        // does not use up the 1e-9 allowed below.
        cv::solvePnPRefineLM(
            object, image, K, cv::Mat(), rvec, tvec,
            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 100, 1e-15));
        cv::Mat R;
        cv::Rodrigues(rvec, R);
        // OpenCV maps X to R X + t, and the camera centre is the X that maps to zero. With R the
        // identity and t = (0, 0, 5) it is (0, 0, -5).
        const cv::Mat S = -R.t() * tvec;

        // Start the station far from its place.
        photo->GetCameraStation()->SetPosition(
            Point3DRandom(RandomVariable(0.0), RandomVariable(30.0), RandomVariable(5.0)), 0);
        // No camera value is freed, which matches the fixed camera matrix given to OpenCV.
        Resect resect(project.get(), photo, 0, 0, 0);
        ASSERT_EQ(resect.Run(), 1);
        CameraStation* cs = photo->GetCameraStation();
        const Point3DRandom pos = cs->GetPosition();
        EXPECT_NEAR(pos.x().Value(), S.at<double>(0), 1e-9);
        EXPECT_NEAR(pos.y().Value(), S.at<double>(1), 1e-9);
        EXPECT_NEAR(pos.z().Value(), S.at<double>(2), 1e-9);
        const MatrixDouble& M = cs->GetRotationMatrix();
        // Each factor scales one row of R. MatrixDouble counts from 1 and cv::Mat from 0, so i =
        // 1, j = 0 compares M(2, 1) with -R(1, 0).
        const double D[3] = {1, -1, -1};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(M(i + 1, j + 1), D[i] * R.at<double>(i, j), 1e-9) << i << j;
    }
}

}  // namespace
