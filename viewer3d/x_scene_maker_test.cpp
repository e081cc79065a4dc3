#include "viewer3d/x_scene_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <array>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/i_direct3drm_texture.h"
#include "imaging/image.h"
#include "model/photograph.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/testsupport/scoped_environment.h"
#include "platform/views/v_string.h"
#include "platform/win32/message_box.h"
#include "services/preferences.h"
#include "viewer3d/dx_util.h"
#include "viewer3d/scene_test_support.h"

namespace {

using scenetest::Fixture;
using scenetest::Vertices;

// A viewer's scene maker with everything shown, and its built scene.
struct Built {
    explicit Built(Fixture& fx, bool stations = true, bool textures = false) : maker(&fx.project) {
        maker.export_ = 0;
        maker.modelSize = 5.0;
        maker.showSurfaces = maker.showCylinders = 1;
        maker.showTextures = textures ? 1 : 0;
        maker.showStations = stations ? 1 : 0;
        EXPECT_EQ(maker.lpD3DRM->CreateFrame(nullptr, &scene), D3DRM_OK);
        maker.BuildScene(scene);
    }
    ~Built() { EXPECT_EQ(scene->Release(), 0u); }
    IDirect3DRMMesh* PointMesh(ObjectPoint* op) { return maker.points.getValueAtKey(op)->d3drmObj; }
    IDirect3DRMMesh* FeatureMesh(Feature* f) {
        SceneFeatureAssoc* fa = maker.features.getValueAtKey(f);
        return fa ? fa->d3drmObj : nullptr;
    }
    XSceneMaker maker;
    IDirect3DRMFrame* scene = nullptr;
};

TEST(XSceneMaker, SizesFollowTheSettingsHeldToTheirRange) {
    Fixture fx;
    XSceneMaker maker(&fx.project);
    maker.modelSize = 10.0;
    EXPECT_DOUBLE_EQ(maker.GetSize(0), 0.05);
    EXPECT_DOUBLE_EQ(maker.GetSize(1), 0.25);
    EXPECT_DOUBLE_EQ(maker.GetSize(2), 1.5);
    EXPECT_DOUBLE_EQ(maker.GetSize(3), 1.0);
    EXPECT_DOUBLE_EQ(XSceneMaker::ShininessPower(0.2), 100.0);
    // 0 and negative percents would make the symbols infinite.
    Preferences::Global().PutReal(XSceneMaker::kPointSizeKey, 0.0, XSceneMaker::kSection);
    Preferences::Global().PutReal(XSceneMaker::kStationSizeKey, -3.0, XSceneMaker::kSection);
    Preferences::Global().PutReal(XSceneMaker::kLineSizeKey, 400.0, XSceneMaker::kSection);
    maker.ReadSizeSettings();
    EXPECT_DOUBLE_EQ(maker.GetSize(0), 10.0 * 0.01 / 100.0);
    EXPECT_DOUBLE_EQ(maker.GetSize(2), 10.0 * 0.01 / 100.0 * 1.5);
    EXPECT_DOUBLE_EQ(maker.GetSize(1), 10.0 * 5.0);
}

TEST(XSceneMaker, PointCubesByNormalType) {
    Fixture fx;
    for (const char* type : {"faceted", "average", "Average"}) {
        Preferences::Global().PutString(XSceneMaker::kPointNormalKey, type, XSceneMaker::kSection);
        Built b(fx, false);
        // The model is 2 long: scale 2.5, point 1 (2, 0, 0) at (5, 0, -0).
        EXPECT_DOUBLE_EQ(b.maker.sizeScale, 2.5);
        const auto& v = Vertices(b.PointMesh(fx.points[1]));
        const bool average = std::string(type) == "average";
        ASSERT_EQ(v.size(), average ? 8u : 24u) << type;
        EXPECT_EQ(b.PointMesh(fx.points[1])->RenderGroups()[0].indices.size(), 36u);
        const float s = 0.025f;
        EXPECT_FLOAT_EQ(v[0].position.x, 5.0f - s);
        EXPECT_FLOAT_EQ(v[0].position.y, s);
        EXPECT_FLOAT_EQ(v[0].position.z, s);
        if (average) {
            EXPECT_FLOAT_EQ(v[0].normal.x, -0.57735f);
        } else {
            EXPECT_EQ(v[1].normal.z, 1.0f);
            EXPECT_EQ(v[2].normal.y, 1.0f);
        }
        // z negated: point 4 at z 2 lies at -5 in the scene.
        EXPECT_NEAR(Vertices(b.PointMesh(fx.points[4]))[0].position.z, -5.0f + s, 1e-6);
    }
}

TEST(XSceneMaker, PointMaterialsAndColours) {
    Fixture fx;
    Built b(fx, false);
    const auto& red = b.PointMesh(fx.points[3])->RenderGroups()[0];
    EXPECT_EQ(red.color, D3DRMCreateColorRGB(1, 0, 0));
    EXPECT_FLOAT_EQ(red.material->GetPower(), 100.0f);
    EXPECT_FLOAT_EQ(red.material->GetSpecular().x, 0.2f);
    const auto& white = b.PointMesh(fx.points[0])->RenderGroups()[0];
    EXPECT_EQ(white.color, D3DRMCreateColorRGB(1, 1, 1));
    EXPECT_EQ(white.material, b.PointMesh(fx.points[1])->RenderGroups()[0].material);
    EXPECT_EQ(b.maker.materials.count(), 2);
    // An edited material shows on the next update of any of its visuals.
    fx.red->SetColours(Colour(0, 0, 0), Colour(255, 0, 0), Colour(255, 255, 255), Colour(0, 0, 0),
                       0.4);
    b.maker.AddPoint(fx.points[3], b.scene);
    const auto& edited = b.PointMesh(fx.points[3])->RenderGroups()[0];
    EXPECT_FLOAT_EQ(edited.material->GetPower(), 200.0f);
    EXPECT_FLOAT_EQ(edited.material->GetSpecular().x, 1.0f);
}

TEST(XSceneMaker, APointOrLineOfAPhotoMaterialShowsItsDiffuseColour) {
    Fixture fx;
    // Given while a fixed colour, made a photo material since.
    fx.line->SetMaterial(fx.red);
    for (int type : {Material::PhotoTexture, Material::PhotoColor}) {
        fx.red->SetDiffuseType(type);
        Built b(fx, false);
        EXPECT_EQ(b.PointMesh(fx.points[3])->RenderGroups()[0].color, D3DRMCreateColorRGB(1, 0, 0));
        ASSERT_TRUE(b.FeatureMesh(fx.line));
        EXPECT_EQ(b.FeatureMesh(fx.line)->RenderGroups()[0].color, D3DRMCreateColorRGB(1, 0, 0));
    }
}

TEST(XSceneMaker, TubesAndTriangles) {
    Fixture fx;
    Built b(fx, false);
    IDirect3DRMMesh* tube = b.FeatureMesh(fx.line);
    ASSERT_TRUE(tube);
    // Two rings of 6 and two centres; the shown mesh splits vertices by
    // normal, so count the places.
    std::set<std::tuple<float, float, float>> places;
    std::size_t faces = 0;
    for (const auto& g : tube->RenderGroups()) {
        for (const auto& vx : g.vertices)
            places.insert({vx.position.x, vx.position.y, vx.position.z});
        faces += g.indices.size() / 3;
    }
    EXPECT_EQ(places.size(), 14u);
    EXPECT_EQ(faces, 24u);

    // No photograph sees the face: corners in the order 0, 2, 1.
    const auto& v = Vertices(b.FeatureMesh(fx.face));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[1].position.y, 2.5f);
    EXPECT_FLOAT_EQ(v[2].position.x, 5.0f);
    // (B - A) x (C - A) of the stored order, here along +z.
    EXPECT_FLOAT_EQ(v[0].normal.z, -1.0f);
    EXPECT_EQ(v[0].tu, 0.0f);

    // The associations tie both ways.
    ScenePointAssoc* p0 = b.maker.points.getValueAtKey(fx.points[0]);
    EXPECT_EQ(p0->features.size(), 2u);
    EXPECT_EQ(b.maker.features.getValueAtKey(fx.face)->points.size(), 3u);
}

TEST(XSceneMaker, TubeSidesFromTheSettings) {
    Fixture fx;
    const struct {
        int setting;
        std::size_t faces;
    } cases[] = {{30, 28}, {15, 16}, {0, 16}, {-8, 16}};
    for (const auto& c : cases) {
        Preferences::Global().PutInt("LineMeshNumFaces", c.setting, XSceneMaker::kSection);
        Built b(fx, false);
        std::size_t faces = 0;
        for (const auto& g : b.FeatureMesh(fx.line)->RenderGroups()) faces += g.indices.size() / 3;
        EXPECT_EQ(faces, c.faces) << c.setting;
    }
}

TEST(XSceneMaker, RemovingAPointDetachesItsFeaturesFirst) {
    Fixture fx;
    Built b(fx, false);
    const std::size_t before = b.scene->Visuals().size();
    b.maker.RemovePoint(fx.points[0], b.scene);
    // The cube, the line and the face leave the scene.
    EXPECT_EQ(b.scene->Visuals().size(), before - 3);
    EXPECT_FALSE(b.maker.points.getValueAtKey(fx.points[0]));
    EXPECT_FALSE(b.maker.features.getValueAtKey(fx.line));
    EXPECT_TRUE(b.maker.points.getValueAtKey(fx.points[1])->features.empty());
}

TEST(XSceneMaker, MovedPointRebuildsItsFeatures) {
    Fixture fx;
    Built b(fx, false);
    const auto oldLine = b.FeatureMesh(fx.line)->Serial();
    const std::size_t before = b.scene->Visuals().size();
    fx.points[1]->SetApproximation(scenetest::At(2, 0, 1));
    b.maker.AddPoint(fx.points[1], b.scene);
    EXPECT_EQ(b.scene->Visuals().size(), before);
    EXPECT_NE(b.FeatureMesh(fx.line)->Serial(), oldLine);
    // A point without a position keeps its record and loses its cube.
    fx.points[1]->ResetApproximation();
    fx.points[1]->SetProcessed(0);
    b.maker.AddPoint(fx.points[1], b.scene);
    EXPECT_FALSE(b.PointMesh(fx.points[1]));
    EXPECT_FALSE(b.FeatureMesh(fx.line));
}

// A rebuild fills again the cubes that only the scene maker still holds; a
// cube of a scene that someone keeps stays as it was. Either way the new
// scene is the one a new scene maker builds, also after the cubes change
// their kind of normals.
TEST(XSceneMaker, ARebuildGivesTheSceneOfANewBuild) {
    Fixture fx;
    const long live = IUnknown::LiveObjects();
    auto cubes = [&](XSceneMaker& maker) {
        std::vector<std::tuple<float, float, float, float, D3DCOLOR, std::size_t>> all;
        for (ObjectPoint* op : fx.points) {
            const auto& g = maker.points.getValueAtKey(op)->d3drmObj->RenderGroups().at(0);
            for (const D3DRMVERTEX& v : g.vertices)
                all.emplace_back(v.position.x, v.position.y, v.position.z, v.normal.x, g.color,
                                 g.indices.size());
            EXPECT_TRUE(g.material);
        }
        return all;
    };
    {
        Preferences::Global().PutString(XSceneMaker::kPointNormalKey, "faceted",
                                        XSceneMaker::kSection);
        Built b(fx, false);
        const auto first = cubes(b.maker);
        // A new scene of the same maker, with point 2 at height z.
        auto rebuild = [&](double z) {
            IDirect3DRMFrame* scene = nullptr;
            b.maker.lpD3DRM->CreateFrame(nullptr, &scene);
            fx.points[2]->SetApproximation(scenetest::At(0, 1, z));
            b.maker.BuildScene(scene);
            return scene;
        };
        IDirect3DRMMesh* kept = b.PointMesh(fx.points[2]);
        // The first scene is kept: its cubes are not taken.
        IDirect3DRMFrame* second = rebuild(1);
        EXPECT_NE(b.PointMesh(fx.points[2]), kept);
        // Point 2's cube of the first scene is untouched by the rebuild.
        EXPECT_FLOAT_EQ(Vertices(kept)[0].position.z, std::get<2>(first[2 * 24]));
        EXPECT_NE(Vertices(b.PointMesh(fx.points[2]))[0].position.z, Vertices(kept)[0].position.z);
        // Given up, they are filled again by the next build.
        EXPECT_EQ(second->Release(), 0u);
        IDirect3DRMMesh* spare = b.PointMesh(fx.points[2]);
        IDirect3DRMFrame* third = rebuild(0.5);
        EXPECT_EQ(b.PointMesh(fx.points[2]), spare);
        Built fresh(fx, false);
        EXPECT_EQ(cubes(b.maker), cubes(fresh.maker));
        // The same cubes with the other normals.
        EXPECT_EQ(third->Release(), 0u);
        Preferences::Global().PutString(XSceneMaker::kPointNormalKey, "average",
                                        XSceneMaker::kSection);
        IDirect3DRMFrame* fourth = rebuild(0.5);
        Built averaged(fx, false);
        EXPECT_EQ(Vertices(b.PointMesh(fx.points[0])).size(), 8u);
        EXPECT_EQ(cubes(b.maker), cubes(averaged.maker));
        EXPECT_EQ(fourth->Release(), 0u);
    }
    // Every cube went with its last holder.
    EXPECT_EQ(IUnknown::LiveObjects(), live);
}

TEST(XSceneMaker, StationSymbolIsSizedAndPlaced) {
    Fixture fx;
    Built b(fx);
    ASSERT_EQ(b.maker.cameras.count(), 1);
    IDirect3DRMFrame* symbol = b.maker.cameras.getValueAtKey(fx.station);
    ASSERT_EQ(symbol->Visuals().size(), 1u);
    D3DRMBOX box = GetSceneBox(symbol);
    const double d =
        std::sqrt(std::pow(box.max.x - box.min.x, 2) + std::pow(box.max.y - box.min.y, 2) +
                  std::pow(box.max.z - box.min.z, 2));
    EXPECT_NEAR(d, 0.75, 1e-4);
    D3DVECTOR origin{0, 0, 0}, world;
    symbol->Transform(&world, &origin);
    EXPECT_NEAR(world.x, 2.5, 1e-5);
    EXPECT_NEAR(world.z, -12.5, 1e-5);
    // Twice leaves one symbol; hiding takes it away.
    b.maker.AddStation(fx.station, b.scene);
    EXPECT_EQ(b.scene->Children().size(), 1u);
    b.maker.showStations = 0;
    b.maker.AddStation(fx.station, b.scene);
    EXPECT_TRUE(b.scene->Children().empty());
}

// The symbol reaches out from the station along its viewing direction: the
// pyramid in front is longer than the body behind, so the middle of the
// symbol's box lies ahead of the projection centre.
TEST(XSceneMaker, StationSymbolLooksWhereTheStationLooks) {
    struct Case {
        Point3DDouble from, target;
    };
    for (const Case& c : {Case{{1, 1, 5}, {1, 1, 0}}, Case{{-3, 1, 1}, {1, 1, 1}},
                          Case{{4, -2, 3}, {1, 0.5, 0.5}}}) {
        SCOPED_TRACE(c.from.x());
        Fixture fx;
        fx.station->SetPositionAndTarget(scenetest::At(c.from.x(), c.from.y(), c.from.z()),
                                         c.target);
        Built b(fx);
        IDirect3DRMFrame* symbol = b.maker.cameras.getValueAtKey(fx.station);
        ASSERT_TRUE(symbol);
        const D3DRMBOX box = GetSceneBox(symbol);
        D3DVECTOR origin{0, 0, 0}, centre;
        symbol->Transform(&centre, &origin);
        // Back in the project's axes (the scene's z is negated).
        double ahead[3] = {(box.min.x + box.max.x) / 2 - centre.x,
                           (box.min.y + box.max.y) / 2 - centre.y,
                           -((box.min.z + box.max.z) / 2 - centre.z)};
        double view[3] = {c.target.x() - c.from.x(), c.target.y() - c.from.y(),
                          c.target.z() - c.from.z()};
        const double la = std::hypot(ahead[0], ahead[1], ahead[2]);
        const double lv = std::hypot(view[0], view[1], view[2]);
        ASSERT_GT(la, 0);
        const double cosine =
            (ahead[0] * view[0] + ahead[1] * view[1] + ahead[2] * view[2]) / (la * lv);
        EXPECT_GT(cosine, 0.9999);
    }
}

TEST(XSceneMaker, MissingSymbolWarnsOncePerBuild) {
    Fixture fx;
    fx.project.GetCameraLayout()->AddStation(new CameraStation(*fx.station));
    fx.project.GetCameraLayout()->GetStation(1)->SetPhotograph(fx.photo);
    fx.project.GetCameraLayout()->GetStation(1)->SetOriented(1);
    win32::ScopedScriptedMessageBox boxes;
    const char* saved = std::getenv("VANTREL_DATA_PATH");
    const std::string keep = saved ? saved : "";
    ::setenv("VANTREL_DATA_PATH", fx.scratch.Path("none").c_str(), 1);
    {
        Built b(fx);
        EXPECT_EQ(b.maker.cameras.count(), 0);
    }
    ::setenv("VANTREL_DATA_PATH", keep.c_str(), 1);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_NE(boxes->last()->request.text.find("Cannot find camera symbol file"),
              std::string::npos);
}

}  // namespace

namespace {

TEST(XSceneMakerExport, DirectXFileInProjectUnits) {
    Fixture fx;
    XSceneMaker maker(&fx.project);
    maker.export_ = 1;
    maker.useAffine = 1;
    maker.showSurfaces = 1;
    const std::string path = fx.scratch.Path("model.x");
    maker.SaveDirectX(path);
    // The model is 2 long: symbols are sized from it, coordinates kept.
    EXPECT_DOUBLE_EQ(maker.sizeScale, 1.0);
    EXPECT_DOUBLE_EQ(maker.modelSize, 2.0);

    IDirect3DRMMeshBuilder* back = nullptr;
    ASSERT_EQ(maker.lpD3DRM->CreateMeshBuilder(&back), D3DRM_OK);
    ASSERT_EQ(back->Load(path, D3DRMLOAD_FROMFILE), D3DRM_OK);
    // Five cubes of 12 triangles, a tube of 24 and one face.
    EXPECT_EQ(back->Faces().size(), 5u * 12 + 24 + 1);
    D3DRMBOX box;
    back->GetBox(&box);
    const float s = 0.01f;  // half the point size: 0.5 % of 2
    EXPECT_NEAR(box.min.x, -s, 1e-5);
    EXPECT_NEAR(box.max.x, 2 + s, 1e-5);
    EXPECT_NEAR(box.min.z, -2 - s, 1e-5);  // z negated
    EXPECT_NEAR(box.max.z, 0.0125, 1e-5);  // the tube: a quarter of the line size
    EXPECT_EQ(back->Release(), 0u);
    // Another reader agrees, after its own z flip.
    const std::string info = scenetest::Run("assimp info " + path + " 2>/dev/null");
    if (info.find("Faces:") == std::string::npos) GTEST_SKIP() << "no assimp";
    EXPECT_NE(info.find("Faces:              85"), std::string::npos) << info;
    EXPECT_NE(info.find("Materials:          2"), std::string::npos) << info;
    EXPECT_NE(info.find("Maximum point      (2.010000 1.010000 2.010000)"), std::string::npos);
    if (const char* keep = std::getenv("VANTREL_TEST_OUTPUT"))
        std::filesystem::copy_file(path, std::filesystem::path(keep) / "fixture.x",
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

namespace {

TEST(XSceneMakerNormals, SmoothFacesAverageAndOppositeOnesShadeFlat) {
    Fixture fx;
    auto* smooth = new ObjectName(VString("Smooth"));
    smooth->SetSmooth(1);
    fx.project.GetObjectNames()->add(smooth);
    fx.face->SetObjectName(smooth);
    Built b(fx, false);
    // One smooth face: each corner takes the face's own normal.
    for (int i = 0; i < 3; ++i) {
        const D3DVECTOR n =
            b.maker.points.getValueAtKey(fx.points[static_cast<std::size_t>(i)])->normal;
        EXPECT_FLOAT_EQ(n.z, -1.0f) << i;
    }
    // The same corners the other way round: the normals cancel, and the
    // faces shade flat rather than black.
    VOrdCollect corners;
    for (int i : {0, 2, 1}) corners.add(fx.points[static_cast<std::size_t>(i)]);
    auto* back = new SurfaceElement(&corners, fx.photo);
    back->SetObjectName(smooth);
    fx.project.GetFeatures()->add(back);
    b.maker.AddFeature(back, b.scene);
    const D3DVECTOR n0 = b.maker.points.getValueAtKey(fx.points[0])->normal;
    EXPECT_EQ(n0.x, 0.0f);
    EXPECT_EQ(n0.z, 0.0f);
    const auto& front = Vertices(b.FeatureMesh(fx.face));
    const auto& other = Vertices(b.FeatureMesh(back));
    EXPECT_FLOAT_EQ(front[0].normal.z, -1.0f);
    EXPECT_FLOAT_EQ(other[0].normal.z, 1.0f);
}

// A smooth face that is made flat, or moved to other corners, gives its
// share of its old corners' normals back: its smooth neighbour then shades
// as a new build of the scene shades it.
TEST(XSceneMakerNormals, AFaceThatLeavesSmoothingGivesItsCornersNormalsBack) {
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved to other corners" : "made flat");
        Fixture fx;
        auto* smooth = new ObjectName(VString("Smooth"));
        smooth->SetSmooth(1);
        auto* flat = new ObjectName(VString("Flat"));
        flat->SetSmooth(0);
        fx.project.GetObjectNames()->add(smooth);
        fx.project.GetObjectNames()->add(flat);
        fx.face->SetObjectName(smooth);
        // A second smooth face over the edge from point 1 to point 2, bent
        // up out of the first one's plane.
        VOrdCollect corners;
        for (int i : {1, 4, 2}) corners.add(fx.points[static_cast<std::size_t>(i)]);
        auto* bent = new SurfaceElement(&corners, fx.photo);
        bent->SetObjectName(smooth);
        fx.project.GetFeatures()->add(bent);
        Built b(fx, false);
        const D3DVECTOR shared = b.maker.points.getValueAtKey(fx.points[1])->normal;
        EXPECT_NE(shared.x, 0.0f);

        if (moved) {
            // Its corners become 3, 4, 0: points 1 and 2 lose it.
            bent->ReplaceObjectPointAt(fx.points[3], 0);
            bent->ReplaceObjectPointAt(fx.points[0], 2);
        } else {
            bent->SetObjectName(flat);
        }
        b.maker.AddFeature(bent, b.scene);
        Built fresh(fx, false);
        for (int i : {1, 2}) {
            const D3DVECTOR kept =
                b.maker.points.getValueAtKey(fx.points[static_cast<std::size_t>(i)])->normal;
            const D3DVECTOR built =
                fresh.maker.points.getValueAtKey(fx.points[static_cast<std::size_t>(i)])->normal;
            EXPECT_FLOAT_EQ(kept.x, built.x) << i;
            EXPECT_FLOAT_EQ(kept.y, built.y) << i;
            EXPECT_FLOAT_EQ(kept.z, built.z) << i;
        }
        const auto& shown = Vertices(b.FeatureMesh(fx.face));
        const auto& rebuilt = Vertices(fresh.FeatureMesh(fx.face));
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(shown[k].normal.x, rebuilt[k].normal.x) << k;
            EXPECT_FLOAT_EQ(shown[k].normal.z, rebuilt[k].normal.z) << k;
        }
    }
}

}  // namespace

namespace {

std::string Identify(const std::string& path) {
    return scenetest::Run("identify -format '%w %h' '" + path + "' 2>/dev/null");
}

TEST(XSceneMakerTextures, ViewerTextureOfTheWholePhotograph) {
    Fixture fx;
    // A 1000 x 700 photograph that sees the face.
    const std::string file = fx.scratch.Path("wall.v1.bmp");
    scenetest::TextureTheFace(fx, file, 1000, 700, {{100, 600}, {900, 600}, {100, 100}});

    XSceneMaker maker(&fx.project);
    maker.export_ = 0;
    maker.showSurfaces = maker.showTextures = 1;
    IDirect3DRMFrame* scene = nullptr;
    ASSERT_EQ(maker.lpD3DRM->CreateFrame(nullptr, &scene), D3DRM_OK);
    maker.BuildScene(scene);
    const std::string texture = XSceneMaker::TextureFileOf(fx.photo);
    EXPECT_EQ(texture, file + "_3dv.ppm");
    EXPECT_EQ(Identify(texture), "256 256");
    Point2DDouble factors;
    fx.photo->GetTextureFactors(factors);
    EXPECT_DOUBLE_EQ(factors.x(), 1.0 / 1000);
    EXPECT_DOUBLE_EQ(factors.y(), 1.0 / 700);
    SceneFeatureAssoc* fa = maker.features.getValueAtKey(fx.face);
    ASSERT_TRUE(fa && fa->d3drmObj);
    const auto& group = fa->d3drmObj->RenderGroups().at(0);
    EXPECT_TRUE(group.texture);
    // Each corner takes its mark's place on the photograph.
    bool corner2 = false;
    for (const auto& v : group.vertices)
        corner2 = corner2 || (std::abs(v.tu - 0.1f) < 1e-6 && std::abs(v.tv - 100.0f / 700) < 1e-6);
    EXPECT_TRUE(corner2);
    // A sound texture is used again; an empty one is made anew.
    int made = 1;
    maker.GetTexturePath(fx.photo, &made);
    EXPECT_EQ(made, 0);
    std::FILE* f = std::fopen(texture.c_str(), "wb");
    std::fclose(f);
    maker.GetTexturePath(fx.photo, &made);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Identify(texture), "256 256");
    EXPECT_EQ(scene->Release(), 0u);
}

// A photograph that comes to stand for another image (given another file,
// or a new photograph made where a deleted one was) has its texture image
// made again, and its faces show that image, not the one loaded before.
TEST(XSceneMakerTextures, ATextureImageMadeAgainIsLoadedAgain) {
    Fixture fx;
    scenetest::TextureTheFace(fx, fx.scratch.Path("wall.bmp"), 256, 256,
                              {{20, 236}, {236, 236}, {20, 20}});
    Built b(fx, false, true);
    XSceneMaker& maker = b.maker;
    auto shown = [&] { return b.FeatureMesh(fx.face)->RenderGroups().at(0).texture; };
    ASSERT_TRUE(shown());
    EXPECT_NE(shown()->Pixels().at(0), 0x0000ffu);

    // The same photograph, now of an all-blue image of another size.
    const std::string blue = fx.scratch.Path("blue.bmp");
    {
        Image image(128, 128, 0);
        std::vector<unsigned char> full(128, 255), none(128, 0);
        for (int y = 0; y < 128; ++y) {
            image.SetRow(y, 0, full.data());
            image.SetRow(y, 1, none.data());
            image.SetRow(y, 2, none.data());
        }
        image.SetFileName(VString(blue.c_str()));
        ASSERT_EQ(image.Save(1, 95), 0);
    }
    fx.photo->SetFileName(blue.c_str());
    fx.photo->SetImageSize(128, 128);
    maker.AddFeature(fx.face, b.scene);
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->Width(), 128);
    EXPECT_EQ(shown()->Pixels().at(0), 0x0000ffu);
    EXPECT_EQ(maker.textures.getValueAtKey(fx.photo), shown());
}

// Photographs of one name in two folders that take no file both fall back
// to the temporary folder: each gets a texture of its own there, and a
// photograph replaced under its name is textured afresh.
TEST(XSceneMakerTextures, PhotographsNamedAlikeGetTexturesOfTheirOwnInTheTemporaryFolder) {
    Fixture fx;
    const std::string temp = fx.scratch.Path("tmp");
    std::filesystem::create_directories(temp);
    testsupport::ScopedEnvironment tmpdir("TMPDIR", temp);
    auto photograph = [&](const std::string& folder, int width) {
        std::filesystem::create_directories(fx.scratch.Path(folder));
        const std::string file = fx.scratch.Path(folder + "/wall.bmp");
        Image image(width, 32, 0);
        std::vector<unsigned char> row(static_cast<std::size_t>(width), 90);
        for (int y = 0; y < 32; ++y)
            for (int band = 0; band < 3; ++band) image.SetRow(y, band, row.data());
        image.SetFileName(VString(file.c_str()));
        EXPECT_EQ(image.Save(1, 95), 0);
        // The folder takes no texture: its temporary name is a folder.
        std::filesystem::create_directories(file + "_3dv.ppm.part");
        auto photo = std::make_unique<Photograph>(file.c_str());
        photo->SetImageSize(width, 32);
        return photo;
    };
    auto a = photograph("a", 64);
    auto b = photograph("b", 128);
    XSceneMaker maker(&fx.project);
    const std::string ta = maker.GetTexturePath(a.get(), nullptr);
    const std::string tb = maker.GetTexturePath(b.get(), nullptr);
    EXPECT_NE(ta, tb);
    EXPECT_EQ(std::filesystem::path(ta).parent_path(), std::filesystem::path(temp));
    EXPECT_EQ(Identify(ta), "64 32");
    EXPECT_EQ(Identify(tb), "128 32");
    // Each is found again as its own.
    int made = 1;
    EXPECT_EQ(maker.GetTexturePath(a.get(), &made), ta);
    EXPECT_EQ(made, 0);
    // The photograph of folder a replaced by a wider one is textured anew.
    auto again = photograph("a", 256);
    EXPECT_NE(XSceneMaker::TempTextureFileOf(again.get()), ta);
    EXPECT_EQ(Identify(maker.GetTexturePath(again.get(), nullptr)), "256 32");
}

TEST(XSceneMakerTextures, APhotoCDPhotographIsTexturedAtItsMeasuredResolution) {
    Fixture fx;
    const std::string pack = fx.scratch.Path("cd.pcd");
    scenetest::Run("convert -size 768x512 xc:gray50 'PCD:" + pack + "' 2>&1");
    scenetest::TextureTheFace(fx, fx.scratch.Path("cd.bmp"), 192, 128,
                              {{10, 100}, {150, 100}, {10, 20}});
    fx.photo->SetFileName(pack.c_str());
    XSceneMaker maker(&fx.project);
    maker.export_ = 0;
    maker.showSurfaces = maker.showTextures = 1;
    maker.GetTexturePath(fx.photo, nullptr);
    // The 192 x 128 page; the whole pack would give 512 x 256 within the
    // budget.
    EXPECT_EQ(Identify(XSceneMaker::TextureFileOf(fx.photo)), "256 128");
    Point2DDouble factors;
    fx.photo->GetTextureFactors(factors);
    EXPECT_DOUBLE_EQ(factors.x(), 1.0 / 256);
}

TEST(XSceneMakerTextures, AMissingPhotographFailsItsTextureWithoutAnImage) {
    Fixture fx;
    scenetest::TextureTheFace(fx, fx.scratch.Path("gone.bmp"), 64, 64, {{1, 60}, {60, 60}, {1, 1}});
    std::filesystem::remove(fx.scratch.Path("gone.bmp"));
    XSceneMaker maker(&fx.project);
    EXPECT_THROW(maker.GetTexturePath(fx.photo, nullptr), CFileException);
    EXPECT_FALSE(std::filesystem::exists(XSceneMaker::TextureFileOf(fx.photo)));
}

// A photo-textured face whose photographs are not on disk (a project moved
// without them) has no best photograph: the viewer and the export still show
// it, untextured, and it follows its corners like any other face.
TEST(XSceneMakerTextures, AFaceThatNoPhotographShowsIsDrawnUntextured) {
    for (const int exporting : {0, 1}) {
        SCOPED_TRACE(exporting ? "export" : "viewer");
        Fixture fx;
        const std::string file = fx.scratch.Path("moved.bmp");
        scenetest::TextureTheFace(fx, file, 64, 64, {{1, 60}, {60, 60}, {1, 1}});
        std::filesystem::remove(file);
        ASSERT_FALSE(fx.project.GetPhotoCollection()->BestPhotoForFace(fx.face));
        XSceneMaker maker(&fx.project);
        maker.export_ = exporting;
        maker.exportPath = fx.scratch.Path("model.x");
        maker.showSurfaces = maker.showTextures = 1;
        IDirect3DRMFrame* scene = nullptr;
        ASSERT_EQ(maker.lpD3DRM->CreateFrame(nullptr, &scene), D3DRM_OK);
        maker.BuildScene(scene);
        SceneFeatureAssoc* fa = maker.features.getValueAtKey(fx.face);
        ASSERT_TRUE(fa && fa->d3drmObj);
        EXPECT_FALSE(fa->d3drmObj->RenderGroups().at(0).texture);
        for (const auto& v : Vertices(fa->d3drmObj)) EXPECT_TRUE(v.tu == 0 && v.tv == 0);
        EXPECT_EQ(maker.textures.count(), 0);
        EXPECT_FALSE(std::filesystem::exists(XSceneMaker::TextureFileOf(fx.photo)));
        const auto& users = maker.points.getValueAtKey(fx.points[0])->features;
        EXPECT_EQ(std::count(users.begin(), users.end(), fx.face), 1);
        // A moved corner moves the face.
        fx.points[0]->SetApproximation(scenetest::At(0, 0, 2));
        maker.AddPoint(fx.points[0], scene);
        ASSERT_TRUE(fa->d3drmObj);
        EXPECT_FLOAT_EQ(Vertices(fa->d3drmObj)[0].position.z, exporting ? -2.0f : -5.0f);
        EXPECT_EQ(scene->Release(), 0u);
    }
}

TEST(XSceneMakerExport, TexturesAreCropsBesideTheFileNamedByItsStemAndNumber) {
    const struct {
        const char* model;
        int number;
        const char* texture;
    } names[] = {{"/out/building.x", 12, "/out/building12.ppm"},
                 {"/out/ab.x", 7, "/out/ab7.ppm"},
                 {"/out/site.v2.x", 3, "/out/site.v23.ppm"},
                 {"model", 1, "model1.ppm"}};
    for (const auto& n : names)
        EXPECT_EQ(XSceneMaker::ExportTexturePath(n.model, n.number, "ppm"), n.texture);

    Fixture fx;
    // Corners between (100.4, 50) and (300, 220.6) on a 640 x 480 photograph.
    scenetest::TextureTheFace(fx, fx.scratch.Path("site.bmp"), 640, 480,
                              {{100.4, 50}, {300, 220.6}, {150, 200}});
    XSceneMaker maker(&fx.project);
    maker.export_ = maker.useAffine = 1;
    maker.showSurfaces = maker.showTextures = 1;
    const std::string path = fx.scratch.Path("building.x");
    maker.exportPath = path;
    maker.SaveDirectX(path);

    const std::string name = "building" + std::to_string(fx.photo->GetNumber()) + ".ppm";
    const std::string texture = fx.scratch.Path(name);
    EXPECT_EQ(Identify(texture), "256 256");
    // The crop from (95, 45) to (305, 226) at the top left, grey beyond.
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_EQ(IDirect3DRMTexture::ReadPpm(texture, w, h, pixels), D3DRM_OK);
    auto at = [&](int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                      static_cast<std::size_t>(x)];
    };
    EXPECT_EQ(at(0, 0), (95u << 16) | (45u << 8) | 50u);
    EXPECT_EQ(at(210, 181), ((305u % 256) << 16) | (226u << 8) | 50u);
    EXPECT_EQ(at(211, 0), 0x7f7f7fu);
    EXPECT_EQ(at(0, 182), 0x7f7f7fu);
    const TextureMapping* mapping = maker.pixelToTexturesNormalizedSpace.getValueAtKey(fx.photo);
    ASSERT_TRUE(mapping);
    EXPECT_DOUBLE_EQ(mapping->origin.x(), 95);
    EXPECT_DOUBLE_EQ(mapping->origin.y(), 45);
    EXPECT_DOUBLE_EQ(mapping->scale.x(), 1.0 / 256);

    // Another reader finds the texture by its name and the corner (0, 1, 1)
    // at its mark (150, 200), after its own z and v flips.
    const std::string obj = fx.scratch.Path("back.obj");
    scenetest::Run("assimp export '" + path + "' '" + obj + "' 2>&1");
    if (!std::filesystem::exists(obj)) GTEST_SKIP() << "no assimp";
    EXPECT_NE(project_test::ReadFile(fx.scratch.Path("back.mtl")).find("map_Kd " + name),
              std::string::npos);
    std::vector<std::array<double, 3>> v;
    std::vector<std::array<double, 2>> vt;
    bool found = false;
    std::istringstream lines(project_test::ReadFile(obj));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "v") {
            std::array<double, 3> p{};
            in >> p[0] >> p[1] >> p[2];
            v.push_back(p);
        } else if (kind == "vt") {
            std::array<double, 2> t{};
            in >> t[0] >> t[1];
            vt.push_back(t);
        } else if (kind == "f") {
            for (std::string corner; in >> corner;) {
                const std::size_t iv = std::stoul(corner) - 1;
                const std::size_t slash = corner.find('/');
                if (slash == std::string::npos || corner[slash + 1] == '/') continue;
                const std::size_t it = std::stoul(corner.substr(slash + 1)) - 1;
                ASSERT_LT(iv, v.size());
                ASSERT_LT(it, vt.size());
                if (std::abs(v[iv][0]) < 1e-6 && std::abs(v[iv][1] - 1) < 1e-6 &&
                    std::abs(v[iv][2] - 1) < 1e-6) {
                    EXPECT_NEAR(vt[it][0], 55.0 / 256, 1e-5);
                    EXPECT_NEAR(vt[it][1], 1 - 155.0 / 256, 1e-5);
                    found = true;
                }
            }
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
