#include "textures/texture_extract.h"

#include "imaging/image.h"
#include "platform/views/v_ord_collect.h"
#include "textures/plane_photo_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "platform/testsupport/temp_folder.h"

namespace {

using namespace plane_photo;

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

// The whole-row mapping of an unturned plane finds each face's span once
// per row; it gives what the pixel-by-pixel mapping gives.
TEST_F(PlanePhoto, RowMappingAgreesWithPixelMapping) {
    VOrdCollect given;
    for (VObject* f : features) given.add(f);
    TextureExtract extract(&photo, &given, &framePoints, 0.0, 120, 0, 0);
    ASSERT_EQ(extract.Extract(), 1);
    std::unique_ptr<Image> texture(static_cast<Image*>(extract.GetResult()));
    int w, h, used, surfaces, ids[3];
    extract.GetInfo(w, h, used, surfaces, ids, nullptr);
    std::vector<float> xs(w), ys(w);
    std::vector<unsigned char> mapped(w);
    int hits = 0;
    for (int r = 0; r < h; ++r) {
        extract.MapRow(r, xs.data(), ys.data(), mapped.data());
        for (int c = 0; c < w; ++c) {
            float x = float(c), y = float(r);
            const int hit = extract.MapToPhoto(x, y);
            ASSERT_EQ(mapped[c], hit) << r << " " << c;
            if (!hit) continue;
            ++hits;
            EXPECT_NEAR(xs[c], x, 1e-3);
            EXPECT_NEAR(ys[c], y, 1e-3);
        }
    }
    EXPECT_GT(hits, w * h / 2);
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

// A colour-mapped photograph: the dark squares red (index 0), the light
// ones blue (index 2) and the background grey (index 3); index 1, halfway
// between the two square colours as an index, is green. Bilinear sampling
// must never blend indices, so green never appears on the plane.
TEST_F(PlanePhoto, BilinearOnAColourMapTakesNoBlendOfIndices) {
    std::unique_ptr<Image> grey(Render());
    std::vector<unsigned char> row(3 * kPhotoW);
    const int stride = (kPhotoW + 3) / 4 * 4;
    std::vector<unsigned char> bits(std::size_t(stride) * kPhotoH);
    for (int r = 0; r < kPhotoH; ++r) {
        ASSERT_TRUE(grey->GetRow(r, 0, row.data()));
        for (int c = 0; c < kPhotoW; ++c) {
            const unsigned char v = row[c];
            bits[std::size_t(kPhotoH - 1 - r) * stride + c] = v == 40 ? 0 : v == 220 ? 2 : 3;
        }
    }
    auto put = [](std::ofstream& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(char((v >> (8 * i)) & 0xff));
    };
    testsupport::TempFolder folder("palette-test");
    const std::string path = folder.file("palette.bmp");
    {
        std::ofstream out(path, std::ios::binary);
        const std::uint32_t offset = 14 + 40 + 1024;
        out << "BM";
        put(out, offset + std::uint32_t(bits.size()), 4);
        put(out, 0, 4);
        put(out, offset, 4);
        for (std::uint32_t v : {40u, std::uint32_t(kPhotoW), std::uint32_t(kPhotoH)})
            put(out, v, 4);
        put(out, 1, 2);
        put(out, 8, 2);
        for (std::uint32_t v : {0u, std::uint32_t(bits.size()), 2835u, 2835u, 256u, 0u})
            put(out, v, 4);
        const std::uint32_t table[4] = {0xff0000, 0x00ff00, 0x0000ff, 0x808080};  // RGB
        for (int i = 0; i < 256; ++i) put(out, i < 4 ? table[i] : 0, 4);  // stored B, G, R, 0
        out.write(reinterpret_cast<const char*>(bits.data()), std::streamsize(bits.size()));
    }
    auto* mapped = new Image(VString(path.c_str()), 0);
    photo.SetImage(mapped);
    ASSERT_EQ(mapped->GetBitsPerPixel(), 8);
    ASSERT_FALSE(mapped->IsGrey());

    VOrdCollect given;
    for (VObject* f : features) given.add(f);
    TextureExtract extract(&photo, &given, &framePoints, 0.0, 400, 1, 0);
    ASSERT_EQ(extract.Extract(), 1);
    std::unique_ptr<Image> texture(static_cast<Image*>(extract.GetResult()));
    int w = 0, h = 0;
    texture->GetSize(w, h);
    ASSERT_EQ(texture->GetBitsPerPixel(), 8);
    std::set<int> onPlane;
    std::vector<unsigned char> out(w);
    for (int r = 0; r < h; ++r) {
        ASSERT_TRUE(texture->GetRow(r, 0, out.data()));
        for (int c = 0; c < w; ++c) {
            const double X = -0.025 + c * 1.05 / w, Y = -0.5125 + r * 0.525 / h;
            if (X > 0.004 && X < 0.996 && Y > -0.496 && Y < -0.004) onPlane.insert(out[c]);
        }
    }
    EXPECT_EQ(onPlane, (std::set<int>{0, 2}));
}

}  // namespace

namespace {

// Face mode: a vertex's texture coordinates, scaled by the output size, are
// the output pixel that samples that vertex in the photograph, also when
// the face turns.
TEST_F(PlanePhoto, FaceTextureCoordinatesSampleTheirVertices) {
    const double vertex[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, -0.5, 0}};
    for (double degrees : {0.0, 90.0}) {
        SCOPED_TRACE(degrees);
        VOrdCollect given;
        given.add(features.idAt(0));
        TextureExtract extract(&photo, &given, &framePoints, degrees, 100, 0, 1);
        ASSERT_EQ(extract.Extract(), 1);
        std::unique_ptr<Image> texture(static_cast<Image*>(extract.GetResult()));
        int w, h, used, surfaces, ids[3];
        Point2DDouble uv[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
        extract.GetInfo(w, h, used, surfaces, ids, uv);
        EXPECT_EQ(used, 1);
        // The frame starts at the longest edge, B to C.
        EXPECT_EQ((std::array<int, 3>{ids[0], ids[1], ids[2]}), (std::array<int, 3>{2, 3, 1}));
        // Points a quarter of the way from each vertex to the middle: texture
        // coordinates are linear on the face.
        for (int i = 0; i < 3; ++i) {
            double u = 0.75 * uv[i].x(), v = 0.75 * uv[i].y(), P[3];
            for (int j = 0; j < 3; ++j) {
                u += 0.25 / 3 * uv[j].x();
                v += 0.25 / 3 * uv[j].y();
            }
            for (int k = 0; k < 3; ++k)
                P[k] =
                    0.75 * vertex[i][k] + 0.25 / 3 * (vertex[0][k] + vertex[1][k] + vertex[2][k]);
            float x = float(u * w), y = float(v * h);
            ASSERT_EQ(extract.MapToPhoto(x, y), 1) << i;
            double ex, ey;
            ProjectPixel(P, ex, ey);
            EXPECT_LT(std::hypot(x - ex, y - ey), 2.0) << i;
        }
    }
}

}  // namespace
