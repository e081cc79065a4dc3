#include "textures/texture_extract.h"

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

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kPhotoW = 1800, kPhotoH = 1200;
constexpr double kSquare = 0.125;  // checker squares, metres

// A checkerboard on the plane Z = 0 over x 0..1, y -0.5..0; beyond it a
// background level that is not the miss grey.
unsigned char Texture(double X, double Y) {
    if (X < 0.0 || X > 1.0 || Y < -0.5 || Y > 0.0) return 90;
    return ((int(std::floor(X / kSquare)) + int(std::floor(Y / kSquare))) & 1) ? 220 : 40;
}

// Further than `gap` from every checker line and inside the plane.
bool AwayFromEdges(double X, double Y, double gap) {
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

// Output pixels of the rectified texture against the source texture, at the
// two rotations (the ranges swap), nearest and bilinear. The output point of
// pixel (c, r) is min + (c, r) step, turned about the rectangle's middle.
TEST_F(PlanePhoto, RectifiedTextureMatchesTheSource) {
    struct Case {
        double degrees;
        int interpolate;
        int height;
        double minX, minY, rangeX, rangeY;
    };
    const Case cases[] = {
        {0.0, 0, 100, -0.025, -0.5125, 1.05, 0.525},
        {0.0, 1, 100, -0.025, -0.5125, 1.05, 0.525},
        {90.0, 0, 400, 0.2375, -0.775, 0.525, 1.05},
        {90.0, 1, 400, 0.2375, -0.775, 0.525, 1.05},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.degrees << " degrees, bilinear " << k.interpolate);
        VOrdCollect given;
        for (VObject* f : features) given.add(f);
        TextureExtract extract(&photo, &given, &framePoints, k.degrees, 200, k.interpolate, 0);
        ASSERT_EQ(extract.Extract(), 1);
        std::unique_ptr<Image> texture(static_cast<Image*>(extract.GetResult()));
        ASSERT_TRUE(texture);
        int w = 0, h = 0;
        texture->GetSize(w, h);
        EXPECT_EQ(w, 200);
        ASSERT_EQ(h, k.height);
        int width, height, used, surfaces, ids[3];
        extract.GetInfo(width, height, used, surfaces, ids, nullptr);
        EXPECT_EQ(used, 2);
        EXPECT_EQ(surfaces, 2);
        EXPECT_EQ((std::array<int, 3>{ids[0], ids[1], ids[2]}), (std::array<int, 3>{1, 2, 3}));

        const double cx = k.minX + k.rangeX / 2, cy = k.minY + k.rangeY / 2;
        const double a = k.degrees * M_PI / 180.0;
        double sum = 0.0;
        int compared = 0, misses = 0, wrongMisses = 0;
        std::vector<unsigned char> row(w), blue(w);
        for (int r = 0; r < h; ++r) {
            ASSERT_TRUE(texture->GetRow(r, 0, row.data()));
            ASSERT_TRUE(texture->GetRow(r, 2, blue.data()));
            for (int c = 0; c < w; ++c) {
                const double X = k.minX + c * k.rangeX / w, Y = k.minY + r * k.rangeY / h;
                const double dx = X - cx, dy = Y - cy;
                const double px = dx * std::cos(a) + dy * std::sin(a) + cx;
                const double py = -dx * std::sin(a) + dy * std::cos(a) + cy;
                const unsigned char got = row[c];
                if (AwayFromEdges(px, py, 0.004)) {
                    const double e = double(got) - Texture(px, py);
                    sum += e * e;
                    ++compared;
                } else if (px < -0.002 || px > 1.002 || py < -0.502 || py > 0.002) {
                    ++misses;
                    if (got != 128 || blue[c] != 128) ++wrongMisses;
                }
            }
        }
        ASSERT_GT(compared, w * h / 2);
        EXPECT_LT(std::sqrt(sum / compared), 2.0);
        EXPECT_GT(misses, 0);
        EXPECT_EQ(wrongMisses, 0);  // the margin around the faces is the miss grey
    }
}

TEST_F(PlanePhoto, UnusableSelectionsFail) {
    // No surface element whose corners all have approximations.
    points[3]->SetProcessed(0);
    points[3]->ResetApproximation();
    VOrdCollect onlyD;
    onlyD.add(features.idAt(1));
    TextureExtract noFace(&photo, &onlyD, &framePoints, 0.0, 100, 0, 0);
    EXPECT_EQ(noFace.Extract(), 0);
    EXPECT_EQ(noFace.GetResult(), nullptr);

    // Three frame points in a line.
    for (auto& p : points) {
        p->SetProcessed(1);
    }
    points[3]->SetApproximation(
        Point3DRandom(RandomVariable(0.5), RandomVariable(0.0), RandomVariable(0.0)));
    VOrdCollect line, given;
    for (int i : {0, 1, 3}) line.add(points[i].get());
    given.add(features.idAt(0));
    TextureExtract collinear(&photo, &given, &line, 0.0, 100, 0, 0);
    EXPECT_EQ(collinear.Extract(), 0);
}

// An 8-bit photograph gives an 8-bit texture with the same colour table.
TEST_F(PlanePhoto, EightBitPhotographGivesEightBitTexture) {
    auto* grey = new Image(kPhotoW, kPhotoH, 1);
    photo.SetImage(grey);
    VOrdCollect given;
    for (VObject* f : features) given.add(f);
    TextureExtract extract(&photo, &given, &framePoints, 0.0, 50, 1, 0);
    ASSERT_EQ(extract.Extract(), 1);
    std::unique_ptr<Image> texture(static_cast<Image*>(extract.GetResult()));
    EXPECT_EQ(texture->GetBitsPerPixel(), 8);
}

}  // namespace
