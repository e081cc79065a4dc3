#include "model/photograph.h"

#include "model/camera.h"
#include "model/camera_station.h"
#include "model/fiducial_point.h"
#include "model/fiducial.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/message_box.h"
#include "services/change_agent.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>
#include <opencv2/calib3d.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

Point2DRandom Pixel(double x, double y, double variance = 0.0) {
    return Point2DRandom(RandomVariable(x, variance), RandomVariable(y, variance));
}

// A photograph of 3600 x 2400 pixels with its camera and a station. The
// camera has a 36 x 24 mm format and its principal point at (18, 12) mm;
// a film camera also has fiducials, each marked on the photograph.
struct Scene {
    struct Mark {
        double x, y;  // pixel
        double X, Y;  // fiducial, mm
    };
    explicit Scene(const std::vector<Mark>& marks = {}, int cameraFiducials = -1) {
        camera.SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
        camera.SetPrincipalPoint(Point2DRandom(RandomVariable(18.0), RandomVariable(12.0)), 1);
        photo.SetImageSize(3600, 2400);
        photo.SetCamera(&camera, 0);
        photo.SetCameraStation(&station, 0);
        station.SetPhotograph(&photo);
        if (marks.empty()) return;
        camera.SetHasFiducials(1);
        for (const Mark& m : marks) camera.AddFiducial(new Fiducial("F", m.X, m.Y));
        // Fiducials of the camera that were not marked.
        for (int i = int(marks.size()); i < cameraFiducials; ++i)
            camera.AddFiducial(new Fiducial("Unmarked", 0.0, 0.0));
        int i = 0;
        for (const Mark& m : marks)
            photo.AddFiducialMark(Point2DDouble(m.x, m.y),
                                  static_cast<Fiducial*>(camera.GetFiducials()->idAt(i++)));
    }
    ~Scene() {
        station.SetPhotograph(nullptr);
        photo.SetCameraStation(nullptr, 0);
        photo.SetCamera(nullptr, 0);
    }
    Camera camera;
    CameraStation station;
    Photograph photo;
};

}  // namespace

// Pixels to photo coordinates and back, for digital and film cameras.
TEST(PhotographGeometry, PixelPhotoTable) {
    // An affine relation of pixels to the fiducial frame: X = 0.01 x + 0.001 y - 2,
    // Y = -0.0005 x + 0.01 y + 1, marked at four corners of the image.
    auto affine = [](double x, double y) {
        return Scene::Mark{x, y, 0.01 * x + 0.001 * y - 2.0, -0.0005 * x + 0.01 * y + 1.0};
    };
    const std::vector<Scene::Mark> corners = {affine(100, 100), affine(3500, 150),
                                              affine(200, 2300), affine(3400, 2350)};
    const std::vector<Scene::Mark> twoMarks = {{100, 100, 0, 0}, {1100, 100, 10, 0}};
    const std::vector<Scene::Mark> clustered = {
        {100, 100, 0, 0}, {1100, 100, 10, 0}, {600, 600, 5, 5}};

    struct Case {
        const char* name;
        std::vector<Scene::Mark> marks;
        int cameraFiducials;
        double x, y, variance;
        std::optional<std::pair<double, double>> photo;  // none: cannot convert
        double photoVariance;
    };
    const double u = 0.01 * 1900 + 0.001 * 1100 - 2.0, v = -0.0005 * 1900 + 0.01 * 1100 + 1.0;
    const Case cases[] = {
        {"digital centre", {}, 0, 1800, 1200, 4.0, std::pair{0.0, 0.0}, 0.0004},
        {"digital off centre", {}, 0, 1900, 1100, 4.0, std::pair{1.0, 1.0}, 0.0004},
        // Two marks of a two-fiducial camera: A = 0.01, B = 0, tx = ty = -1.
        {"two fiducials", twoMarks, 2, 600, 100, 1.0,
         std::pair{6.0 - 1.0 - 18.0, 12.0 - (1.0 - 1.0)}, 1e-4},
        // Two marks of a camera with more fiducials: no transformation.
        {"two of four fiducials", twoMarks, 4, 600, 100, 1.0, std::nullopt, 0.0},
        // Three marks within a third of the image: no transformation at all.
        {"clustered marks", clustered, 3, 600, 100, 1.0, std::nullopt, 0.0},
        {"affine", corners, 4, 1900, 1100, 9.0, std::pair{u - 18.0, 12.0 - v}, 9e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(c.marks, c.cameraFiducials);
        Point2DRandom p = Pixel(c.x, c.y, c.variance);
        const int converted = scene.photo.ImageToPhotoByFiducials(p);
        EXPECT_EQ(scene.photo.FiducialTestPasses(), converted);
        if (!c.photo) {
            EXPECT_EQ(converted, 0);
            continue;
        }
        ASSERT_EQ(converted, 1);
        EXPECT_NEAR(p.x().getValue(), c.photo->first, 1e-9);
        EXPECT_NEAR(p.y().getValue(), c.photo->second, 1e-9);
        EXPECT_NEAR(p.x().variance(), c.photoVariance, 1e-15);
        EXPECT_NEAR(p.y().variance(), c.photoVariance, 1e-15);

        // And back to the starting pixel with the starting variances.
        ASSERT_EQ(scene.photo.ImageToPhotoByFormat(p), 1);
        EXPECT_NEAR(p.x().getValue(), c.x, 1e-7);
        EXPECT_NEAR(p.y().getValue(), c.y, 1e-7);
        EXPECT_NEAR(p.x().variance(), c.variance, 1e-9);
        EXPECT_NEAR(p.y().variance(), c.variance, 1e-9);
    }
}

TEST(PhotographGeometry, SimilarityParametersAndTheFiducialFrame) {
    Scene scene({{100, 100, 0, 0}, {1100, 100, 10, 0}}, 2);
    ASSERT_EQ(scene.photo.MakeFiducialTransform(), 1);
    const MatrixDouble& R = *scene.photo.GetImagePhotoRot();
    const MatrixDouble& T = *scene.photo.GetImagePhotoTrans();
    EXPECT_NEAR(R(1, 1), 0.01, 1e-15);
    EXPECT_NEAR(R(1, 2), 0.0, 1e-15);
    EXPECT_NEAR(R(2, 1), 0.0, 1e-15);
    EXPECT_NEAR(T(1, 1), -1.0, 1e-12);
    EXPECT_NEAR(T(2, 1), -1.0, 1e-12);
    // The frame alone: no principal point, no y reversal.
    Point2DRandom p = Pixel(600, 300, 1.0);
    ASSERT_EQ(scene.photo.ImageToFiducialFrame(p), 1);
    EXPECT_NEAR(p.x().getValue(), 5.0, 1e-12);
    EXPECT_NEAR(p.y().getValue(), 2.0, 1e-12);

    // Moving a mark drops the transformation; the next conversion remakes it.
    auto* mark = static_cast<FiducialPoint*>(scene.photo.GetFiducialMarks()->idAt(1));
    mark->SetPosition(Pixel(2100, 100));
    EXPECT_EQ(scene.photo.FiducialTransformValid(), 0);
    p = Pixel(2100, 100);
    ASSERT_EQ(scene.photo.ImageToFiducialFrame(p), 1);
    EXPECT_NEAR(p.x().getValue(), 10.0, 1e-12);
}

TEST(PhotographGeometry, ConversionsThatCannotBeMade) {
    Scene scene;
    Point2DRandom p = Pixel(1, 1);
    // Photo to pixels needs a station.
    scene.station.SetPhotograph(nullptr);
    scene.photo.SetCameraStation(nullptr, 0);
    EXPECT_EQ(scene.photo.ImageToPhotoByFormat(p), 0);
    EXPECT_EQ(scene.photo.ImageToPhotoByFiducials(p), 1);
    // No image size: no pixel scale.
    scene.photo.SetImageSize(0, 0);
    double sx = 0, sy = 0;
    EXPECT_EQ(scene.photo.PixelScale(sx, sy), 0);
    EXPECT_EQ(scene.photo.ImageToPhotoByFiducials(p), 0);
    EXPECT_EQ(scene.photo.FiducialTestPasses(), 0);
    // No camera.
    Photograph bare;
    bare.SetImageSize(100, 100);
    EXPECT_EQ(bare.PixelScale(sx, sy), 0);
    EXPECT_EQ(bare.FiducialTestPasses(), 0);
    EXPECT_FALSE(bare.IsUsable());
}

namespace {

// The independent computation of a ray: the photo point in metres, the lens
// distortion by OpenCV's model (its decentring coefficients are ours in the
// other order), the direction R^T (x, y, -f) with R from Eigen.
Eigen::Vector3d ReferenceDirection(double xmm, double ymm, const double k[4], double f,
                                   const Eigen::Matrix3d& R, Eigen::Vector2d& ideal) {
    std::vector<cv::Point3d> object = {{xmm / 1000.0, ymm / 1000.0, 1.0}};
    std::vector<cv::Point2d> image;
    const cv::Mat K = cv::Mat::eye(3, 3, CV_64F);
    const cv::Mat distortion = (cv::Mat_<double>(1, 4) << k[0], k[1], k[3], k[2]);
    cv::projectPoints(object, cv::Vec3d(0, 0, 0), cv::Vec3d(0, 0, 0), K, distortion, image);
    ideal = {image[0].x, image[0].y};
    return R.transpose() * Eigen::Vector3d(ideal.x(), ideal.y(), -f);
}

}  // namespace

TEST(PhotographGeometry, RayWithLensDistortionAndBack) {
    Scene scene;
    scene.camera.SetFocalLength(RandomVariable(0.035), 0);
    VectorRandom k(4);
    const double coefficients[4] = {-0.8, 120.0, 0.002, -0.0015};  // metre form
    for (int i = 1; i <= 4; ++i) k(i) = RandomVariable(coefficients[i - 1]);
    scene.camera.SetLensDistortion(k, 0);
    const double omega = 0.3, phi = -0.2, kappa = 1.1;
    scene.station.SetAngles(
        Point3DRandom(RandomVariable(omega), RandomVariable(phi), RandomVariable(kappa)));
    scene.station.SetPosition(
        Point3DRandom(RandomVariable(1.0, 0.5), RandomVariable(2.0), RandomVariable(3.0)), 0);
    using Eigen::AngleAxisd;
    const Eigen::Matrix3d R =
        (AngleAxisd(-kappa, Eigen::Vector3d::UnitZ()) * AngleAxisd(-phi, Eigen::Vector3d::UnitY()) *
         AngleAxisd(-omega, Eigen::Vector3d::UnitX()))
            .toRotationMatrix();

    for (auto [x, y] : {std::pair{0.0, 0.0}, std::pair{12.5, -7.25}, std::pair{-16.0, 11.0}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        Point2DRandom photoPoint = Pixel(x, y, 0.01);
        Point3DRandom origin, direction;
        scene.photo.ProjectPoint(photoPoint, origin, direction);
        Eigen::Vector2d ideal;
        const Eigen::Vector3d expected = ReferenceDirection(x, y, coefficients, 0.035, R, ideal);
        EXPECT_NEAR(photoPoint.x().getValue(), ideal.x(), 1e-15);
        EXPECT_NEAR(photoPoint.y().getValue(), ideal.y(), 1e-15);
        EXPECT_EQ(photoPoint.x().variance(), 0.0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(direction(i + 1).getValue(), expected(i), 1e-15);
        EXPECT_EQ(origin.x().getValue(), 1.0);
        EXPECT_EQ(origin.x().variance(), 0.5);

        // A point on the ray projects back onto the ideal position.
        const Eigen::Vector3d onRay = Eigen::Vector3d(1, 2, 3) + 7.0 * expected;
        const Eigen::Vector3d seen = R * (onRay - Eigen::Vector3d(1, 2, 3));
        EXPECT_NEAR(-0.035 * seen.x() / seen.z(), ideal.x(), 1e-12);
        EXPECT_NEAR(-0.035 * seen.y() / seen.z(), ideal.y(), 1e-12);

        // Without distortion, one focal length along the ray.
        Point3DDouble point;
        scene.photo.PhotoPointToRay(point, Point2DDouble(x, y));
        const Eigen::Vector3d plain =
            Eigen::Vector3d(1, 2, 3) + R.transpose() * Eigen::Vector3d(x / 1000, y / 1000, -0.035);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(point(i + 1), plain(i), 1e-14);
    }
    // The ray of the principal point is f times the view direction.
    Point2DRandom centre = Pixel(0, 0);
    Point3DRandom origin, direction;
    scene.photo.ProjectPoint(centre, origin, direction);
    const Point3DDouble view = scene.station.GetViewDirection();
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(direction(i).getValue(), 0.035 * view(i), 1e-15);
}
