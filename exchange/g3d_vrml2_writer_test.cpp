/*
 * Exports the fixture as VRML 2.0, compares the text with a golden file and then has the Coin
 * library parse it. Counting nodes by type in the parsed scene shows that the text is readable
 * VRML with the expected structure, which the text comparison alone cannot.
 */
#include "exchange/g3d_vrml2_writer.h"

#include <gtest/gtest.h>

#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLCylinder.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedLineSet.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>

#include "exchange/coin_test_support.h"
#include "exchange/export_test_support.h"
#include "platform/testing/scripted_user.h"

namespace {

class Vrml2Test : public ::testing::Test {
  protected:
    vantrel::testing::ScriptedUser user;
    exptest::Fixture fx;
};

TEST_F(Vrml2Test, WritesTheFixtureAsTheGoldenFile) {
    const std::string path = fx.Path("house_vrml2.wrl");
    exptest::ExportOptions o;
    // The writer carries no points and no tessellated cylinders, so both are switched off and the
    // cylinder is asked for as a solid.
    o.points = o.tessellated = 0;
    o.solid = 1;
    exptest::Export<G3DVrml2Writer>(fx, path, o);
    EXPECT_EQ(exptest::ReadFile(path), exptest::Golden("house_vrml2.wrl"));

    cointest::Scene scene(path);
    // Stops the test here if parsing fails, since node counts of an unread scene would mean
    // nothing.
    ASSERT_TRUE(scene.Read());
    EXPECT_EQ(scene.Count(SoVRMLIndexedFaceSet::getClassTypeId()), 3);
    EXPECT_EQ(scene.Count(SoVRMLIndexedLineSet::getClassTypeId()), 3);
    EXPECT_EQ(scene.Count(SoVRMLCylinder::getClassTypeId()), 1);
    // Two textured appearances, each met where it is defined and where used.
    EXPECT_EQ(scene.Count(SoVRMLImageTexture::getClassTypeId()), 4);
    // The top node and House, Shed (the cylinder's own transform is a third).
    EXPECT_EQ(scene.Count(SoVRMLTransform::getClassTypeId()), 4);
}

}  // namespace
