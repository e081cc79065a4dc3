/*
 * Runs G3DVrmlWriter over the shared export fixture and checks the result twice: as text, against
 * a golden file or for certain phrases, and as a scene, by letting Coin parse the file. The text
 * check catches changes in wording and layout; the scene check shows that a VRML reader finds the
 * expected nodes and textures. The ScriptedUser is a member, so it exists before a test body
 * starts its export.
 */
#include "exchange/g3d_vrml_writer.h"

#include <gtest/gtest.h>

#include <Inventor/nodes/SoCylinder.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoMaterial.h>

#include "exchange/coin_test_support.h"
#include "exchange/export_test_support.h"
#include "platform/testing/scripted_user.h"

namespace {

class VrmlTest : public ::testing::Test {
  protected:
    // The options the Export Options dialog leaves for VRML: no points, full
    // cylinders instead of tessellated ones.
    static exptest::ExportOptions VrmlOptions() {
        exptest::ExportOptions o;
        o.points = o.tessellated = 0;
        o.solid = 1;
        return o;
    }
    vantrel::testing::ScriptedUser user;
    exptest::Fixture fx;
};

TEST_F(VrmlTest, WritesTheFixtureAsTheGoldenFile) {
    const std::string path = fx.Path("house_vrml.wrl");
    exptest::Export<G3DVrmlWriter>(fx, path, VrmlOptions());
    EXPECT_EQ(exptest::ReadFile(path), exptest::Golden("house_vrml.wrl"));

    // A matching text alone does not show that the file parses, so the nodes are counted from the
    // scene that was read.
    cointest::Scene scene(path);
    ASSERT_TRUE(scene.Read());
    EXPECT_EQ(scene.Count(SoIndexedFaceSet::getClassTypeId()), 3);
    EXPECT_EQ(scene.Count(SoIndexedLineSet::getClassTypeId()), 3) << "two lines, a centre line";
    EXPECT_EQ(scene.Count(SoCylinder::getClassTypeId()), 1);
    // Each face set has its own texture; none leaks into the untextured one.
    EXPECT_EQ(scene.TexturesOfFaceSets(),
              (std::vector<std::string>{"house_vrml1.jpg", "house_vrml2.jpg", ""}));
}

TEST_F(VrmlTest, AReusedTexturedMaterialBringsItsTextureAgain) {
    // A second object textured from photograph 1 with Wood.
    auto* porch = new ObjectName(VString("Porch"));
    fx.project.GetObjectNames()->add(porch);
    fx.Face(0, 1, 2, fx.photos[0], porch, fx.wood);
    const std::string path = fx.Path("two.wrl");
    exptest::Export<G3DVrmlWriter>(fx, path, VrmlOptions());
    const std::string text = exptest::ReadFile(path);
    // The first and the last hit are at the same position when the definition stands in the file
    // once.
    EXPECT_EQ(text.find("DEF _1Wood"), text.rfind("DEF _1Wood")) << "defined once";
    EXPECT_NE(text.find("USE _1Wood\r\nTexture2 { filename \"two1.jpg\" }"), std::string::npos)
        << text;
    cointest::Scene scene(path);
    ASSERT_TRUE(scene.Read());
    // The porch is an object of its own, so its face set comes as a fourth entry and must name the
    // texture again.
    EXPECT_EQ(scene.TexturesOfFaceSets(),
              (std::vector<std::string>{"two1.jpg", "two2.jpg", "", "two1.jpg"}));
}

}  // namespace
