/*
 * Exports a small fixture project with the 3D Studio writer, reads the file back and checks the
 * summary. The tests cover shared and separate vertices, inch units, shortened names, texture
 * files, the cylinder's counts and the split at the group limit. Each one adjusts the fixture or
 * the options first and then calls Export, which does the writing and the reading.
 */
#include "exchange/g3d_3ds_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "exchange/export_test_support.h"
#include "platform/lib3ds/studio_file.h"
#include "platform/testing/scripted_user.h"

namespace {

class StudioTest : public ::testing::Test {
  protected:
    // What the Export Options dialog leaves for 3D Studio.
    static exptest::ExportOptions StudioOptions() {
        exptest::ExportOptions o;
        o.points = o.lines = o.surfaceDraw = o.centreLines = o.solid = 0;
        return o;
    }

    StudioFile::Summary Export(const std::string& name, const exptest::ExportOptions& o) {
        const std::string path = fx.Path(name);
        exptest::Export<G3D3DSWriter>(fx, path, o);
        StudioFile::Summary s;
        EXPECT_TRUE(StudioFile::Read(path, s)) << name;
        return s;
    }

    // The pointer leads into the summary passed in, so that summary must outlive it. Null when no
    // mesh has the name.
    static const StudioFile::Mesh* MeshNamed(const StudioFile::Summary& s, const std::string& n) {
        for (const auto& m : s.meshes)
            if (m.name == n) return &m;
        return nullptr;
    }

    vantrel::testing::ScriptedUser user;
    exptest::Fixture fx;
};

TEST_F(StudioTest, MeshesMaterialsAndSharedVertices) {
    const StudioFile::Summary s = Export("house.3ds", StudioOptions());
    EXPECT_FLOAT_EQ(s.masterScale, 1.0f);
    std::vector<std::string> names;
    for (const auto& m : s.meshes) names.push_back(m.name);
    ASSERT_TRUE(MeshNamed(s, "House")) << ::testing::PrintToString(names);
    ASSERT_TRUE(MeshNamed(s, "Shed")) << ::testing::PrintToString(names);
    // House is textured from two photographs: three own vertices per face.
    const StudioFile::Mesh& house = *MeshNamed(s, "House");
    EXPECT_EQ(house.faces.size(), 2u);
    EXPECT_EQ(house.vertices.size(), 6u);
    EXPECT_EQ(house.faces[0].smoothing, 1u);
    // Shed's one face shares the object's points; flat shaded.
    const StudioFile::Mesh& shed = *MeshNamed(s, "Shed");
    EXPECT_EQ(shed.faces.size(), 1u);
    EXPECT_EQ(shed.vertices.size(), 3u);
    EXPECT_EQ(shed.faces[0].smoothing, 0u);
    EXPECT_EQ(shed.faces[0].material, "Plain Red");
    // Positions are in inches: point 6 is at (3, 0, 1) m.
    EXPECT_NEAR(shed.vertices[1][0], 3.0 / 0.0254, 1e-3);
    // One metre is 1 / 0.0254, about 39.37 inches, and 3 m about 118.11; the tolerance leaves room
    // for float storage.
    EXPECT_NEAR(shed.vertices[1][2], 1.0 / 0.0254, 1e-3);
    // Textured definitions get the counter before their name.
    EXPECT_NE(std::find(s.materials.begin(), s.materials.end(), "Plain Red"), s.materials.end());
    EXPECT_NE(std::find(s.materials.begin(), s.materials.end(), "1Wood"), s.materials.end())
        << ::testing::PrintToString(s.materials);
    // Each photograph has its own record of the material, so only the one-digit counter in front
    // may differ.
    for (const auto& face : house.faces) EXPECT_EQ(face.material.substr(1), "Wood");
}

// Texture names in the 8.3 form: the model's name up to its first dot, cut
// to leave room for the photograph's number; the files have those names.
TEST_F(StudioTest, TextureNamesAreShortAndNameTheirFiles) {
    const StudioFile::Summary s = Export("long building name.v2.3ds", StudioOptions());
    // The base ends at the first dot, "long building name". One digit leaves 7 characters for it:
    // "long bu" and the number.
    for (const char* name : {"long bu1.jpg", "long bu2.jpg"}) {
        EXPECT_NE(std::find(s.textures.begin(), s.textures.end(), name), s.textures.end())
            << name << " in " << ::testing::PrintToString(s.textures);
        EXPECT_TRUE(std::filesystem::exists(fx.Path(name))) << name;
    }
    // Eight characters, the dot and a three-letter extension make 12.
    for (const std::string& name : s.textures) EXPECT_LE(name.size(), 12u) << name;

    // Photographs 1 and 11 of a model abcdef1x: both would be abcdef11.
    fx.photos[1]->SetNumber(11);
    const StudioFile::Summary again = Export("abcdef1x.3ds", StudioOptions());
    std::set<std::string> named(again.textures.begin(), again.textures.end());
    named.erase("");  // the untextured materials
    // Two different names are left only if the clash was resolved: the second photograph tried
    // loses another letter of the base.
    EXPECT_EQ(named.size(), 2u) << ::testing::PrintToString(again.textures);
    for (const std::string& name : named) {
        EXPECT_LE(name.size(), 12u) << name;
        EXPECT_TRUE(std::filesystem::exists(fx.Path(name))) << name;
    }
}

// "North facade" has 12 characters and a mesh name holds 10: the counter and "North fac". A
// material name holds 16, which leaves 15 for the text after a one-digit counter.
TEST_F(StudioTest, NamesAreShortenedWithTheCounter) {
    fx.plain->SetName(VString("Weathered concrete wall"));
    fx.shed->SetName(VString("North facade"));
    const StudioFile::Summary s = Export("names.3ds", StudioOptions());
    std::vector<std::string> names;
    for (const auto& m : s.meshes) names.push_back(m.name);
    EXPECT_TRUE(MeshNamed(s, "1North fac")) << ::testing::PrintToString(names);
    bool found = false;
    // Only the length and the tail are compared, as other materials may have taken counter values
    // before this one.
    for (const std::string& m : s.materials)
        found = found || (m.size() == 16 && m.substr(1) == "Weathered concr");
    EXPECT_TRUE(found) << ::testing::PrintToString(s.materials);
}

TEST_F(StudioTest, ATwentyFiveFacetCylinderAdds52VerticesAnd100Faces) {
    Preferences::Global().PutInt("CylinderMeshNumFaces", 100, "Export3D");
    exptest::ExportOptions o = StudioOptions();
    // Without faces the cylinder is the only thing exported, so exactly one mesh is expected.
    o.faces = 0;
    const StudioFile::Summary s = Export("cylinder.3ds", o);
    // Two rings of 25 points and two centres make 52 vertices; 25 facets with 4 triangles each
    // make 100 faces.
    ASSERT_EQ(s.meshes.size(), 1u);
    EXPECT_EQ(s.meshes[0].vertices.size(), 52u);
    EXPECT_EQ(s.meshes[0].faces.size(), 100u);
    // An independent reader takes the file as well.
    const std::string info = exptest::Run("assimp info '" + fx.Path("cylinder.3ds") + "' 2>&1");
    EXPECT_NE(info.find("Faces:              100"), std::string::npos) << info;
}

TEST_F(StudioTest, ThreeHundredGroupsMakeTwoMeshes) {
    // 300 materials on faces of Shed, each its own group.
    for (int i = 0; i < 299; ++i) {
        auto* m = new Material();
        m->SetName(VString(("M" + std::to_string(i)).c_str()));
        fx.project.GetMaterials()->add(m);
        fx.Face(4, 5, 6, fx.photos[0], fx.shed, m);
    }
    exptest::ExportOptions o = StudioOptions();
    // Keeps the cylinder out, so that only faces fill the groups.
    o.tessellated = 0;
    const StudioFile::Summary s = Export("many.3ds", o);
    // The continuation is named with the counter.
    const StudioFile::Mesh* first = MeshNamed(s, "Shed");
    const StudioFile::Mesh* second = MeshNamed(s, "1Shed");
    ASSERT_TRUE(first && second);
    // Counts the distinct material names on the faces, which equals the groups here because every
    // group has its own material.
    auto groups = [](const StudioFile::Mesh& m) {
        std::vector<std::string> seen;
        for (const auto& f : m.faces)
            if (std::find(seen.begin(), seen.end(), f.material) == seen.end())
                seen.push_back(f.material);
        return seen.size();
    };
    EXPECT_EQ(groups(*first), 256u);
    // What is left of the 300 groups after the first 256.
    EXPECT_EQ(groups(*second), 44u);
}

}  // namespace
