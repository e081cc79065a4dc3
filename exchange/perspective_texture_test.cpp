// Perspective-corrected textures of the model export: a checkerboard facade
// photographed from a tilted station, exported to OBJ with its texture, read
// back as a renderer reads it (each face's texture coordinates interpolated
// linearly across the face).
#include "exchange/g3d_obj_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "features/feature_collection.h"
#include "features/material.h"
#include "imaging/image.h"
#include "model/project.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/temp_folder.h"
#include "textures/plane_photo_test_support.h"

namespace t = vantrel::testing;

namespace {

using namespace plane_photo;

// Only what the texture check needs: the texture coordinates in file order and, for each face, the
// positions in that list of its three corners.
struct ObjFile {
    std::vector<std::array<double, 2>> uvs;
    std::vector<std::array<int, 3>> faceUvs;  // 0-based
};

// Sorts lines by their first word and skips those that are neither vt nor f. Of a face only the
// first three corners are read.
ObjFile ReadObj(const std::string& path) {
    ObjFile obj;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "vt") {
            double u = 0, v = 0;
            words >> u >> v;
            obj.uvs.push_back({u, v});
        } else if (key == "f") {
            // A corner such as 5/4/2 is cut after its first slash to 4/2; stoi stops at the next
            // slash and gives 4, stored as 3. A corner without a slash keeps -1, which the test
            // rejects before using it as an index.
            std::array<int, 3> t{-1, -1, -1};
            for (int& k : t) {
                std::string corner;
                words >> corner;
                const std::size_t slash = corner.find('/');
                if (slash != std::string::npos) k = std::stoi(corner.substr(slash + 1)) - 1;
            }
            obj.faceUvs.push_back(t);
        }
    }
    return obj;
}

class PerspectiveTexture : public PlanePhoto {
  protected:
    void SetUp() override {
        PlanePhoto::SetUp();
        // The photograph's file is on disk; its pixels are the render.
        const std::string file = folder.file("facade.bmp");
        photo.SetFileName(file.c_str());
        // Render() runs twice because two images are needed: this one is saved to disk and freed
        // at the end of SetUp(), the other is handed to the photograph.
        std::unique_ptr<Image> rendered(Render());
        rendered->SetFileName(VString(file));
        ASSERT_EQ(rendered->Save(1, 95), 0);
        photo.SetImage(Render());
        material.SetPhotograph(&photo);
        material.SetDiffuseType(Material::PhotoTexture);
        for (auto& f : facets) {
            f->SetMaterial(&material);
            project.GetFeatures()->add(f.get());
        }
    }
    void TearDown() override {
        // The facets are held by smart pointers of the fixture and the project got bare pointers
        // to them, so they are taken out of the project before the base class tears down.
        project.GetFeatures()->removeAll();
        PlanePhoto::TearDown();
    }

    t::ScriptedUser user;
    testsupport::TempFolder folder{"perspective-texture-test"};
    Project project;
    Material material;
};

TEST_F(PerspectiveTexture, TheTextureMapsLinearlyOntoTheFacade) {
    const std::string path = folder.file("facade.obj");
    G3DOBJWriter writer(&project, 1, 1.0, path, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1);
    writer.Write();
    EXPECT_EQ(user.boxes().countString(638), 0);
    ASSERT_EQ(writer.FailedTextures().size(), 0u);
    const ObjFile obj = ReadObj(path);
    ASSERT_EQ(obj.faceUvs.size(), 2u);

    Image texture(VString(G3DFileWriter::TexturePath(path, photo.GetNumber(), 1)), 0);
    ASSERT_GE(texture.GetHandle(), 0);
    int W = 0, H = 0;
    texture.GetSize(W, H);
    std::vector<std::vector<unsigned char>> rows(H, std::vector<unsigned char>(W));
    for (int r = 0; r < H; ++r) ASSERT_TRUE(texture.GetRow(r, 0, rows[r].data()));

    // Faces ABC and BDC of the plane, in the order of the fixture.
    const double faces3d[2][3][2] = {{{0, 0}, {1, 0}, {0, -0.5}}, {{1, 0}, {1, -0.5}, {0, -0.5}}};
    int checked = 0, wrong = 0;
    for (int f = 0; f < 2; ++f) {
        std::array<std::array<double, 2>, 3> px;
        for (int k = 0; k < 3; ++k) {
            const int at = obj.faceUvs[f][k];
            ASSERT_GE(at, 0);
            // OBJ counts v upwards and image rows run downwards, hence 1 - v: v = 0.25 in an image
            // 400 pixels high is row position 300.
            px[k] = {obj.uvs[at][0] * W, (1.0 - obj.uvs[at][1]) * H};
        }
        // One texture pixel, in metres on the facade: no sample closer
        // than that to a checker line may take the wrong colour.
        const double edge = std::hypot(px[1][0] - px[0][0], px[1][1] - px[0][1]);
        const double gap = 1.0 / (edge / 1.0);
        const auto& P = faces3d[f];
        // a and b weigh the second and third corner. Both start at 0.02 and their sum stays below
        // 0.98, so samples keep off the triangle's borders. On the first face a = b = 0.02 is the
        // facade point (0.02, -0.01).
        for (double a = 0.02; a < 1.0; a += 0.013)
            for (double b = 0.02; a + b < 0.98; b += 0.013) {
                const double X = P[0][0] + a * (P[1][0] - P[0][0]) + b * (P[2][0] - P[0][0]);
                const double Y = P[0][1] + a * (P[1][1] - P[0][1]) + b * (P[2][1] - P[0][1]);
                if (!AwayFromEdges(X, Y, gap)) continue;
                // The same weights are applied to the corners in the texture, as a renderer does.
                // This lands on the right checker only if the perspective has been taken out of
                // the texture.
                const double x = px[0][0] + a * (px[1][0] - px[0][0]) + b * (px[2][0] - px[0][0]);
                const double y = px[0][1] + a * (px[1][1] - px[0][1]) + b * (px[2][1] - px[0][1]);
                const int c = int(std::floor(x)), r = int(std::floor(y));
                ASSERT_TRUE(c >= 0 && c < W && r >= 0 && r < H) << x << " " << y;
                ++checked;
                if (std::abs(int(rows[r][c]) - int(Texture(X, Y))) > 40) ++wrong;
            }
    }
    // Without this, a run in which AwayFromEdges() turned down nearly all samples would pass with
    // no wrong pixel.
    EXPECT_GT(checked, 1000);
    EXPECT_EQ(wrong, 0) << "of " << checked;
}

}  // namespace
