/*
 * Runs the VRML exporter on a small project in a scratch directory and checks the result both as
 * raw text and as the scene Coin reads back from it. A fixture test fills in the options, builds a
 * writer on a scratch path and calls Write; the file must be complete before its text is searched
 * or its nodes are counted. The camera and station hung on photograph 1 decide which faces get a
 * texture and which a colour. The last test needs no fixture: it asks for texture names and
 * converts colours without writing anything.
 */
#include "exchange/vrml_file_writer.h"

#include <gtest/gtest.h>

#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPointSet.h>

#include <cmath>
#include <filesystem>

#include "exchange/coin_test_support.h"
#include "exchange/export_test_support.h"
#include "model/camera.h"
#include "model/camera_station.h"
#include "numerics/matrix_double.h"
#include "numerics/vector_random.h"
#include "platform/testing/scripted_user.h"
#include "services/progress_test_support.h"
#include "services/user_terminated_exception.h"

namespace fs = std::filesystem;

namespace {

// The fixture's photograph 1 gets a camera looking straight down on the
// model, so that faces seen on it can be textured; photograph 2 has none,
// so its face takes a colour.
class VrmlFileWriterTest : public progtest::MonitorTest {
  protected:
    // The principal point (18, 9) is the middle of the 36 by 18 format, so with the identity
    // rotation whatever lies straight below the station, at x 1.5 and y 0.5, falls in the centre
    // of the image.
    void SetUp() override {
        progtest::MonitorTest::SetUp();
        camera.SetFormatSize(Point2DRandom(RandomVariable(36.0), RandomVariable(18.0)), 1);
        camera.SetPrincipalPoint(Point2DRandom(RandomVariable(18.0), RandomVariable(9.0)), 1);
        camera.SetFocalLength(RandomVariable(20.0), 1);
        camera.SetLensDistortion(VectorRandom(4), 1);
        MatrixDouble identity(3, 3);
        for (int i = 1; i <= 3; ++i) identity(i, i) = 1.0;
        station.SetPosition(
            Point3DRandom(RandomVariable(1.5), RandomVariable(0.5), RandomVariable(10.0)), 0);
        station.SetRotationMatrix(identity);
        Photograph* photo = fx.photos[0];
        photo->SetCamera(&camera, 0);
        photo->SetCameraStation(&station, 0);
        // The link is held on both sides, photograph to station and station to photograph, and
        // TearDown has to undo both.
        station.SetPhotograph(photo);
    }
    // The camera and station are declared after fx and so are destroyed before it. Without this
    // the photograph would still point at them while the fixture is being taken down.
    void TearDown() override {
        station.SetPhotograph(nullptr);
        fx.photos[0]->SetCameraStation(nullptr, 0);
        fx.photos[0]->SetCamera(nullptr, 0);
        progtest::MonitorTest::TearDown();
    }
    // The options not set here keep their defaults: mode 2 for selected and other faces, vertex
    // order 1 and texture quality 0.5. Photograph 1 comes first in the order, so a face seen on
    // both photographs is taken from it.
    static VRMLFileWriter::Options AllOn() {
        VRMLFileWriter::Options o;
        o.exportPoints = o.exportLines = o.exportFaces = 1;
        o.photoOrderText = "1,2";
        return o;
    }
    // The writer's unfinished files are recognised by a leading dot in the target's own directory,
    // which is the only directory searched.
    bool NoTemporaryFiles() {
        for (const auto& entry : fs::directory_iterator(fx.scratch.Dir()))
            if (entry.path().filename().string()[0] == '.') return false;
        return true;
    }

    vantrel::testing::ScriptedUser user;
    exptest::Fixture fx;
    Camera camera;
    CameraStation station;
};

TEST_F(VrmlFileWriterTest, TexturesAndColoursReadBackWithCoin) {
    const std::string path = fx.Path("house.wrl");
    VRMLFileWriter writer(fx.project, path, AllOn(), nullptr);
    ASSERT_EQ(writer.Write(), 1);
    const std::string text = exptest::ReadFile(path);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix, line ends included.
    EXPECT_EQ(text.rfind("#VRML V1.0 ascii\r\n\r\nSeparator {\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\t\tvertexOrdering  COUNTERCLOCKWISE\r\n"), std::string::npos);
    EXPECT_NE(text.find("1.000000 1.000000 0.000000,\r\n"), std::string::npos);
    EXPECT_NE(text.find("} #EOF\r\n"), std::string::npos);

    cointest::Scene scene(path);
    ASSERT_TRUE(scene.Read());
    EXPECT_EQ(scene.Count(SoIndexedFaceSet::getClassTypeId()), 3);
    EXPECT_EQ(scene.Count(SoIndexedLineSet::getClassTypeId()), 1);
    EXPECT_EQ(scene.Count(SoPointSet::getClassTypeId()), 1);
    // The header's material and the coloured face of photograph 2.
    EXPECT_EQ(scene.Count(SoMaterial::getClassTypeId()), 2);
    // The face number advances for coloured faces too: the second face has no texture but uses up
    // number 2, so the third face's file is HOUS0003.jpg and HOUS0002.jpg must not exist.
    EXPECT_EQ(scene.TexturesOfFaceSets(),
              (std::vector<std::string>{"HOUS0001.jpg", "", "HOUS0003.jpg"}));
    EXPECT_TRUE(fs::exists(fx.Path("HOUS0001.jpg")));
    EXPECT_TRUE(fs::exists(fx.Path("HOUS0003.jpg")));
    EXPECT_FALSE(fs::exists(fx.Path("HOUS0002.jpg")));
    EXPECT_TRUE(NoTemporaryFiles());
}

TEST_F(VrmlFileWriterTest, ColouredFacesTakeTheIntensityAndCoveredFacesOnly) {
    Preferences::Global().PutReal("AutoColorIntensity", 2.0, "Colors");
    VRMLFileWriter::Options o = AllOn();
    // Mode 1 for both groups asks for colours alone, so even the faces photograph 1 could texture
    // come back as face sets without a texture node.
    o.selectedFacesMode = o.otherFacesMode = 1;
    const std::string path = fx.Path("grey.wrl");
    VRMLFileWriter writer(fx.project, path, o, nullptr);
    ASSERT_EQ(writer.Write(), 1);
    Preferences::Global().PutReal("AutoColorIntensity", 1.0, "Colors");
    const std::string text = exptest::ReadFile(path);
    // Mid grey (128 / 256) at intensity 2 is full white.
    EXPECT_NE(text.find("Material { emissiveColor 1.0000 1.0000 1.0000 }"), std::string::npos)
        << text;
    cointest::Scene scene(path);
    ASSERT_TRUE(scene.Read());
    EXPECT_EQ(scene.Count(SoIndexedFaceSet::getClassTypeId()), 3);
    EXPECT_EQ(scene.Count(SoTexture2::getClassTypeId()), 0);
}

// Of the three faces, the second needs photograph 2, which the order leaves out, and the third has
// its marks moved far away, the first of them to (504, 512). One face remains, and that is enough
// for Write to return 1.
TEST_F(VrmlFileWriterTest, FacesWithoutAPhotographOrOutsideTheImageAreSkipped) {
    // Photograph 1 only, and its third face's marks moved off the image.
    for (int point : {4, 5, 6})
        fx.points[static_cast<std::size_t>(point)]
            ->GetMarkOn(fx.photos[0])
            ->SetPosition(
                Point2DRandom(RandomVariable(500.0 + point), RandomVariable(500.0 + 3 * point)));
    fx.PlacePoints();
    VRMLFileWriter::Options o = AllOn();
    // Only the first entry names a photograph of the project; the other two are passed over
    // without failing the export.
    o.photoOrderText = "1,x,99";
    o.selectedFacesMode = o.otherFacesMode = 1;
    o.exportLines = o.exportPoints = 0;
    const std::string path = fx.Path("one.wrl");
    VRMLFileWriter writer(fx.project, path, o, nullptr);
    ASSERT_EQ(writer.Write(), 1);
    cointest::Scene scene(path);
    ASSERT_TRUE(scene.Read());
    EXPECT_EQ(scene.Count(SoIndexedFaceSet::getClassTypeId()), 1);
    EXPECT_NE(exptest::ReadFile(path).find("} #end 1\r\n"), std::string::npos);

    // No face at all: the coordinates, the end, and a failure.
    o.photoOrderText = "2";
    // With no selection every face counts as an other face, so mode 0 drops them all, including
    // the one photograph 2 could colour. Write then returns 0 but still replaces the file of the
    // first export.
    o.otherFacesMode = 0;
    VRMLFileWriter none(fx.project, path, o, nullptr);
    EXPECT_EQ(none.Write(), 0);
    const std::string text = exptest::ReadFile(path);
    EXPECT_NE(text.find("\t} #end of coord3\r\n} #EOF\r\n"), std::string::npos) << text;
}

TEST_F(VrmlFileWriterTest, QuitLeavesNeitherTheFileNorItsTextures) {
    const std::string path = fx.Path("quit.wrl");
    user.boxes().answerString(457, 6);  // "quit this operation?" Yes
    host.onPump = [&] {
        // The emptiness test must come first, since back() on an empty list is undefined. Waiting
        // for step 2 makes the quit arrive while the faces are being worked through, not before
        // the export has begun.
        if (!host.names.empty() && host.names.back() == "Features" && host.steps.back() == 2)
            monitor.OnQuit();
    };
    VRMLFileWriter writer(fx.project, path, AllOn(), nullptr);
    // A quit leaves Write as an exception, not as a return of 0, and the checks below look for the
    // target, its first texture and any dot-named leftover.
    EXPECT_THROW(writer.Write(), UserTerminatedException);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(fx.Path("QUIT0001.jpg")));
    EXPECT_TRUE(NoTemporaryFiles());
}

// The directory is dropped and the name is cut at its first dot: "ab.c.wrl" gives AB, not AB.C,
// and a short name is not padded. The number is filled with zeros to four digits, so 12 becomes
// 0012.
TEST(VrmlFileWriter, TextureNamesAndColourConversions) {
    Project project;
    VRMLFileWriter house(project, "/tmp/x/house.wrl", VRMLFileWriter::Options{}, nullptr);
    EXPECT_EQ(house.TextureFileName(1), "HOUS0001.jpg");
    EXPECT_EQ(house.TextureFileName(12), "HOUS0012.jpg");
    VRMLFileWriter shortName(project, "ab.c.wrl", VRMLFileWriter::Options{}, nullptr);
    EXPECT_EQ(shortName.TextureFileName(3), "AB0003.jpg");

    // The samples make each component the largest in turn, and add a tie of red and green and a
    // grey, which has no hue and must still come back unchanged.
    const double colours[][3] = {{1, 0, 0},       {0, 0.5, 0},     {0.2, 0.4, 0.8},
                                 {0.9, 0.9, 0.1}, {0.5, 0.5, 0.5}, {0.3, 0.1, 0.2}};
    for (const auto& c : colours) {
        double h, l, s, r, g, b;
        // Lightness comes before saturation here, whereas Colour::ToHLS returns saturation first.
        VRMLFileWriter::RgbToHls(c[0], c[1], c[2], h, l, s);
        VRMLFileWriter::HlsToRgb(h, l, s, r, g, b);
        EXPECT_NEAR(r, c[0], 1e-9) << c[0] << " " << c[1] << " " << c[2];
        EXPECT_NEAR(g, c[1], 1e-9);
        EXPECT_NEAR(b, c[2], 1e-9);
    }
}

}  // namespace
