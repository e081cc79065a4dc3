/*
 * Runs the OBJ export on a fixture model and checks the model, library and image files it leaves
 * in the fixture's scratch folder. The results are compared with golden files, read back through
 * the assimp command-line tool and searched for particular lines under other units and settings.
 * The last test makes a write fail through a process-wide file-size limit, to check that the files
 * of an earlier export survive.
 */
#include "exchange/g3d_obj_writer.h"

#include <gtest/gtest.h>

#include "exchange/export_test_support.h"
#include "platform/testing/scripted_user.h"

#include <csignal>
#include <sys/resource.h>

#include "platform/mfc/c_file_exception.h"
#include "services/units.h"

namespace {

class ObjTest : public ::testing::Test {
  protected:
    // Declared before fx, so it is constructed first and is still alive while fx is destroyed.
    vantrel::testing::ScriptedUser user;
    exptest::Fixture fx;
};

TEST_F(ObjTest, WritesTheFixtureAsTheGoldenFiles) {
    const std::string path = fx.Path("house.obj");
    exptest::Export<G3DOBJWriter>(fx, path);
    EXPECT_EQ(exptest::ReadFile(path), exptest::Golden("house.obj"));
    EXPECT_EQ(exptest::ReadFile(fx.Path("house.mtl")), exptest::Golden("house.mtl"));

    // An independent reader takes it whole and validates what it built.
    const std::string info = exptest::Run("assimp info '" + path + "' -v 2>&1");
    EXPECT_NE(info.find("Importing file ...                   OK"), std::string::npos) << info;
    EXPECT_EQ(info.find("ERROR"), std::string::npos) << info;
    EXPECT_NE(info.find("Materials:          5"), std::string::npos) << info;
    // assimp turns points and line segments into faces of one and two indices, so the total is 7 +
    // 3 + 3 + 16 = 29.
    EXPECT_NE(info.find("Faces:              29"), std::string::npos) << "7 points, 3 lines, "
                                                                         "3 faces, 16 facets";
    for (const char* name : {"'White'", "'Plain_Red'", "'Wood'", "'1Wood'", "'2Wood'"})
        EXPECT_NE(info.find(name), std::string::npos) << name;
    // Only the textured definitions carry a diffuse texture.
    const auto textured = info.find("'1Wood'");
    // Both searches must land on the same spot: the first texture entry of the whole report is
    // also the first one after '1Wood', so no material listed earlier has a texture.
    EXPECT_EQ(info.find("$tex.file"), info.find("$tex.file", textured)) << info;
}

// Only a dot in the last path component starts an extension. site.old.obj loses just .obj, and
// /my.models/house, whose one dot is in the folder name, gets .mtl appended.
TEST_F(ObjTest, TheMaterialLibraryIsNamedAfterTheModelWithoutItsLastExtension) {
    EXPECT_EQ(G3DOBJWriter::MaterialLibraryPath("/models/house.obj"), "/models/house.mtl");
    EXPECT_EQ(G3DOBJWriter::MaterialLibraryPath("/models/site.old.obj"), "/models/site.old.mtl");
    EXPECT_EQ(G3DOBJWriter::MaterialLibraryPath("/my.models/house"), "/my.models/house.mtl");
}

TEST_F(ObjTest, UnitsSmoothingAndTheUseMapSetting) {
    // Centimetres: the point (1, 2, 3) m is written as x, z, -y.
    Units cm;
    cm.SetUnit(Units::kCentimetres);
    fx.project.SetUnits(cm);
    // At 100 cm to the metre, x = 1 gives 100, z = 3 gives 300 and -y = -2 gives -200, the vertex
    // line searched for below.
    fx.points[6]->SetApproximation(
        Point3DRandom(RandomVariable(1.0), RandomVariable(2.0), RandomVariable(3.0)));
    // The setting is global and affects the export as it runs, so it has to be in place before
    // Export is called.
    Preferences::Global().PutInt("WavefrontTexturesUseMap(0,1)", 1, "Export3D");
    const std::string path = fx.Path("cm.obj");
    exptest::ExportOptions o;
    o.lines = o.surfaceDraw = o.centreLines = 0;
    exptest::Export<G3DOBJWriter>(fx, path, o);
    const std::string obj = exptest::ReadFile(path);
    EXPECT_NE(obj.find("v 100 300 -200\r\n"), std::string::npos);
    EXPECT_NE(obj.find("usemtl 1Wood\r\nusemap cm1.jpg\r\n"), std::string::npos) << obj;
    const std::string mtl = exptest::ReadFile(fx.Path("cm.mtl"));
    EXPECT_EQ(mtl.find("map_Kd"), std::string::npos) << "usemap names the images instead";
    // House is smooth (group 1), Shed flat.
    EXPECT_NE(obj.find("o House\r\nv "), std::string::npos);
    EXPECT_NE(obj.find("s 1\r\nusemtl 1Wood"), std::string::npos);
    EXPECT_NE(obj.find("s off\r\nusemtl Plain_Red\r\nf "), std::string::npos);
}

TEST_F(ObjTest, AFailedWriteLeavesNoFileAndTheOldOnesStand) {
    const std::string path = fx.Path("old.obj");
    exptest::WriteImage(fx.Path("old1.jpg"), 4, 4);
    project_test::WriteFile(path, "earlier model");
    project_test::WriteFile(fx.Path("old.mtl"), "earlier library");
    const std::string earlierTexture = exptest::ReadFile(fx.Path("old1.jpg"));
    // The model's folder holds a photograph under the texture's name: the
    // texture is refused, never written over the photograph.
    fx.photos[1]->SetFileName(fx.Path("old2.jpg").c_str());
    exptest::WriteImage(fx.Path("old2.jpg"), 200, 100);
    const std::string photograph = exptest::ReadFile(fx.Path("old2.jpg"));
    struct rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const struct rlimit saved = limit;
    // Only the soft limit is lowered, so it can be raised again without privileges. A write past
    // it raises SIGXFSZ, which by default ends the process; with the signal ignored the write
    // fails with an error instead, which the export can report as an exception.
    limit.rlim_cur = 600;  // the model file cannot be written whole
    ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // A failed EXPECT_THROW does not leave the test, so the old limit is put back either way,
    // before the second export needs to write its files whole.
    EXPECT_THROW(exptest::Export<G3DOBJWriter>(fx, path), CFileException);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(exptest::ReadFile(path), "earlier model");
    EXPECT_EQ(exptest::ReadFile(fx.Path("old.mtl")), "earlier library");
    EXPECT_EQ(exptest::ReadFile(fx.Path("old1.jpg")), earlierTexture);
    EXPECT_EQ(exptest::ReadFile(fx.Path("old2.jpg")), photograph);
    // A name that starts with a dot would be a working file the failed export did not remove.
    for (const auto& entry : std::filesystem::directory_iterator(fx.scratch.Dir()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " left behind";

    // Without the limit the export succeeds; the photograph still stands
    // and its faces are written without texture.
    auto writer = exptest::Export<G3DOBJWriter>(fx, path);
    EXPECT_EQ(exptest::ReadFile(fx.Path("old2.jpg")), photograph);
    // The refused image is reported by its bare file name, and the library then has no 2Wood entry
    // that could refer to the photograph.
    EXPECT_EQ(writer->FailedTextures(), std::vector<std::string>{"old2.jpg"});
    EXPECT_EQ(exptest::ReadFile(fx.Path("old.mtl")).find("2Wood"), std::string::npos);
}

}  // namespace
