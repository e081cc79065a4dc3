#pragma once

// A test scene of photographs taken by one camera from oriented stations,
// with marks made where points project, and the projection written out anew
// from the collinearity equations.

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/point_2d_double.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "numerics/vector_random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace feature_test {

using V3 = std::array<double, 3>;
using M3 = std::array<V3, 3>;

// The rotation of a station from omega, phi, kappa, written out anew.
inline M3 Rotation(double o, double p, double k) {
    double so = std::sin(o), co = std::cos(o), sp = std::sin(p), cp = std::cos(p), sk = std::sin(k),
           ck = std::cos(k);
    return {{{cp * ck, co * sk + so * sp * ck, so * sk - co * sp * ck},
             {-cp * sk, co * ck - so * sp * sk, so * ck + co * sp * sk},
             {sp, -so * cp, co * cp}}};
}

struct Lens {
    double k1 = 0, k2 = 0, p1 = 0, p2 = 0;  // millimetre form
};

// A camera of 50 mm on a 36 x 24 mm format, 3000 x 2000 pixels.
constexpr double kFocal = 50.0, kWidth = 36.0, kHeight = 24.0, kPpx = 18.2, kPpy = 11.9;
constexpr int kPixelsW = 3000, kPixelsH = 2000;
constexpr double kSx = kWidth / kPixelsW, kSy = kHeight / kPixelsH;

struct View {
    Photograph* photo;
    CameraStation* station;
    V3 position;
    M3 r;
};

class Scene : public ::testing::Test {
  protected:
    void SetUp() override { SetLens(Lens{}); }
    void SetLens(const Lens& lens) {
        camera.SetFocalLength(RandomVariable(kFocal), 1);
        camera.SetFormatSize(Point2DRandom(RandomVariable(kWidth), RandomVariable(kHeight)), 1);
        camera.SetPrincipalPoint(Point2DRandom(RandomVariable(kPpx), RandomVariable(kPpy)), 1);
        VectorRandom k(4);
        k(1) = lens.k1;
        k(2) = lens.k2;
        k(3) = lens.p1;
        k(4) = lens.p2;
        camera.SetLensDistortion(k, 1);
        this->lens = lens;
    }
    View AddView(V3 s, double omega, double phi, double kappa) {
        auto* photo = new Photograph;
        photos.emplace_back(photo);
        auto* station = new CameraStation;
        stations.emplace_back(station);
        photo->SetImageSize(kPixelsW, kPixelsH);
        photo->SetCamera(&camera, 0);
        station->SetCamera(&camera);
        station->SetPosition(
            Point3DRandom(RandomVariable(s[0]), RandomVariable(s[1]), RandomVariable(s[2])), 0);
        station->SetAngles(
            Point3DRandom(RandomVariable(omega), RandomVariable(phi), RandomVariable(kappa)));
        station->SetPhotograph(photo);
        station->SetOriented(1);
        photo->SetCameraStation(station, 1);
        return View{photo, station, s, Rotation(omega, phi, kappa)};
    }
    // A station at s looking at the target (no roll about the view).
    View LookAt(V3 s, V3 target, double kappa = 0.0) {
        V3 d{target[0] - s[0], target[1] - s[1], target[2] - s[2]};
        double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& c : d) c /= n;
        // -r3 = d: sin phi = -d.x, -sin omega cos phi = -d.y, cos omega cos phi = -d.z
        double phi = std::asin(-d[0]);
        double omega = std::atan2(d[1], -d[2]);
        return AddView(s, omega, phi, kappa);
    }
    // The pixel of a point through the collinearity equations, the lens
    // distortion applied once at the ideal point.
    static Point2DDouble ProjectPixel(const View& v, V3 p, const Lens& lens) {
        V3 d{p[0] - v.position[0], p[1] - v.position[1], p[2] - v.position[2]};
        double uvw[3];
        for (int i = 0; i < 3; ++i) uvw[i] = v.r[i][0] * d[0] + v.r[i][1] * d[1] + v.r[i][2] * d[2];
        double x = -kFocal * uvw[0] / uvw[2], y = -kFocal * uvw[1] / uvw[2];
        double r2 = x * x + y * y, rad = lens.k1 * r2 + lens.k2 * r2 * r2;
        double xd = x - (x * rad + lens.p1 * (r2 + 2 * x * x) + 2 * lens.p2 * x * y);
        double yd = y - (y * rad + lens.p2 * (r2 + 2 * y * y) + 2 * lens.p1 * x * y);
        return Point2DDouble((xd + kPpx) / kSx, (kPpy - yd) / kSy);
    }
    // The pixel whose ray, lens correction included, passes exactly
    // through p: the correction of measured coordinates inverted.
    Point2DDouble ExactPixel(const View& v, V3 p) const {
        V3 d{p[0] - v.position[0], p[1] - v.position[1], p[2] - v.position[2]};
        double uvw[3];
        for (int i = 0; i < 3; ++i) uvw[i] = v.r[i][0] * d[0] + v.r[i][1] * d[1] + v.r[i][2] * d[2];
        double xi = -kFocal * uvw[0] / uvw[2] / 1000.0, yi = -kFocal * uvw[1] / uvw[2] / 1000.0;
        // Metre form of the coefficients.
        double k1 = lens.k1 * 1e6, k2 = lens.k2 * 1e12, p1 = lens.p1 * 1e3, p2 = lens.p2 * 1e3;
        double x = xi, y = yi;
        for (int i = 0; i < 100; ++i) {
            double r2 = x * x + y * y, rad = k1 * r2 + k2 * r2 * r2;
            x = xi - (rad * x + p1 * (r2 + 2 * x * x) + 2 * p2 * x * y);
            y = yi - (rad * y + p2 * (r2 + 2 * y * y) + 2 * p1 * x * y);
        }
        return Point2DDouble((x * 1000.0 + kPpx) / kSx, (kPpy - y * 1000.0) / kSy);
    }
    MarkedPoint* Mark(ObjectPoint& point, const View& v, Point2DDouble pixel) {
        auto* mark =
            new MarkedPoint(Point2DRandom(RandomVariable(pixel.x()), RandomVariable(pixel.y())),
                            nullptr, MarkedPoint::NormalMark);
        v.photo->AddMarkedPoint(mark);
        mark->SetObjectPoint(&point);
        return mark;
    }
    ObjectPoint& NewPoint() {
        points.push_back(std::make_unique<ObjectPoint>());
        return *points.back();
    }
    static V3 Values(const Point3DRandom& p) {
        return {p.x().Value(), p.y().Value(), p.z().Value()};
    }

    Lens lens;
    Camera camera;
    std::vector<std::unique_ptr<ObjectPoint>> points;
    std::vector<std::unique_ptr<CameraStation>> stations;
    std::vector<std::unique_ptr<Photograph>> photos;  // delete their marks first
};

}  // namespace feature_test
