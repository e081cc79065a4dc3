#pragma once

// A photograph of a checkerboard plane, made by forward projection with
// known distortion, with the plane's two faces.

#include "features/object_point.h"
#include "features/surface_element.h"
#include "imaging/image.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "numerics/matrix_double.h"
#include "numerics/point_3d_random.h"
#include "numerics/random_variable.h"
#include "numerics/vector_random.h"
#include "platform/views/v_ord_collect.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace plane_photo {

constexpr int kPhotoW = 1800, kPhotoH = 1200;
constexpr double kSquare = 0.125;  // checker squares, metres

// A checkerboard on the plane Z = 0 over x 0..1, y -0.5..0; beyond it a
// background level that is not the miss grey.
inline unsigned char Texture(double X, double Y) {
    if (X < 0.0 || X > 1.0 || Y < -0.5 || Y > 0.0) return 90;
    return ((int(std::floor(X / kSquare)) + int(std::floor(Y / kSquare))) & 1) ? 220 : 40;
}

// Further than `gap` from every checker line and inside the plane.
inline bool AwayFromEdges(double X, double Y, double gap) {
    if (X < gap || X > 1.0 - gap || Y < -0.5 + gap || Y > -gap) return false;
    auto off = [&](double v) {
        double f = v / kSquare - std::floor(v / kSquare);
        return std::min(f, 1.0 - f) * kSquare > gap;
    };
    return off(X) && off(Y);
}

// A 24-bit photograph of the plane from a station below it looking up, with
// known distortion, made pixel by pixel: each pixel's ray (the distortion
// undone by iteration) meets the plane where the texture is read.
class PlanePhoto : public ::testing::Test {
  protected:
    static constexpr double kF = 50.0, kK1 = -2e-4, kK2 = 3e-7, kP1 = 2e-4, kP2 = -3e-4;

    void SetUp() override {
        camera.SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(24.0)), 1);
        camera.SetPrincipalPoint(Point2DRandom(RandomVariable(18.0), RandomVariable(12.0)), 1);
        camera.SetFocalLength(RandomVariable(kF), 1);
        VectorRandom k(4);
        k(1) = RandomVariable(kK1);
        k(2) = RandomVariable(kK2);
        k(3) = RandomVariable(kP1);
        k(4) = RandomVariable(kP2);
        camera.SetLensDistortion(k, 1);
        // Turned half a turn about x (looking along +Z), then tilted 6 degrees about y.
        const double a = 6.0 * M_PI / 180.0;
        const double R[3][3] = {
            {std::cos(a), 0.0, -std::sin(a)}, {0.0, -1.0, 0.0}, {-std::sin(a), 0.0, -std::cos(a)}};
        MatrixDouble M(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) M(r + 1, c + 1) = rot[r][c] = R[r][c];
        station.SetPosition(Point3DRandom(RandomVariable(station0[0]), RandomVariable(station0[1]),
                                          RandomVariable(station0[2])),
                            0);
        station.SetRotationMatrix(M);
        photo.SetCamera(&camera, 0);
        photo.SetCameraStation(&station, 0);
        station.SetPhotograph(&photo);
        photo.SetImage(Render());

        for (int i = 0; i < 4; ++i) {
            auto* p = new ObjectPoint(nullptr, i + 1, nullptr);
            p->SetApproximation(Point3DRandom(RandomVariable(corner[i][0]),
                                              RandomVariable(corner[i][1]), RandomVariable(0.0)));
            p->SetProcessed(1);
            points.emplace_back(p);
        }
        // A (0, 0), B (1, 0), C (0, -0.5), D (1, -0.5): faces ABC and BDC.
        Face(0, 1, 2);
        Face(1, 3, 2);
    }
    void TearDown() override {
        features.removeAll();
        facets.clear();
        station.SetPhotograph(nullptr);
        photo.SetCameraStation(nullptr, 0);
        photo.SetCamera(nullptr, 0);
    }
    void Face(int a, int b, int c) {
        auto* f = new SurfaceElement;
        for (int i : {a, b, c}) f->AddObjectPoint(points[i].get());
        facets.emplace_back(f);
        features.add(f);
    }

    // The pixel where the object point is seen, distortion subtracted once.
    void ProjectPixel(const double P[3], double& x, double& y) const {
        double D[3] = {P[0] - station0[0], P[1] - station0[1], P[2] - station0[2]}, q[3];
        for (int r = 0; r < 3; ++r) q[r] = rot[r][0] * D[0] + rot[r][1] * D[1] + rot[r][2] * D[2];
        const double px = -kF * q[0] / q[2], py = -kF * q[1] / q[2];
        const double r2 = px * px + py * py, radial = kK1 * r2 + kK2 * r2 * r2;
        const double dx = px * radial + (r2 + 2 * px * px) * kP1 + 2 * kP2 * px * py;
        const double dy = py * radial + (r2 + 2 * py * py) * kP2 + 2 * kP1 * px * py;
        x = (px - dx + 18.0) / (36.0 / kPhotoW);
        y = (12.0 - (py - dy)) / (36.0 / kPhotoW);
    }

    Image* Render() {
        auto* image = new Image(kPhotoW, kPhotoH, 0);
        std::vector<unsigned char> row(3 * kPhotoW);
        const double s = 36.0 / kPhotoW;
        for (int r = 0; r < kPhotoH; ++r) {
            for (int c = 0; c < kPhotoW; ++c) {
                const double dx = (c + 0.5) * s - 18.0, dy = 12.0 - (r + 0.5) * s;
                double x = dx, y = dy;
                for (int it = 0; it < 30; ++it) {
                    const double r2 = x * x + y * y, radial = kK1 * r2 + kK2 * r2 * r2;
                    x = dx + x * radial + (r2 + 2 * x * x) * kP1 + 2 * kP2 * x * y;
                    y = dy + y * radial + (r2 + 2 * y * y) * kP2 + 2 * kP1 * x * y;
                }
                double d[3];
                for (int i = 0; i < 3; ++i) d[i] = rot[0][i] * x + rot[1][i] * y - rot[2][i] * kF;
                const double t = -station0[2] / d[2];
                const unsigned char v = Texture(station0[0] + t * d[0], station0[1] + t * d[1]);
                row[3 * c] = row[3 * c + 1] = row[3 * c + 2] = v;
            }
            image->SetRow(r, -1, row.data());
        }
        return image;
    }

    double station0[3] = {0.45, -0.2, -2.0};
    double corner[4][2] = {{0, 0}, {1, 0}, {0, -0.5}, {1, -0.5}};
    double rot[3][3] = {};
    Camera camera;
    CameraStation station;
    Photograph photo;
    std::vector<std::unique_ptr<ObjectPoint>> points;
    std::vector<std::unique_ptr<SurfaceElement>> facets;
    VOrdCollect features;
    VOrdCollect framePoints;
};

}  // namespace plane_photo
