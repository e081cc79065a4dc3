#include "exchange/dxf_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/export_test_support.h"
#include "fitting/affine.h"
#include "platform/testing/scripted_user.h"

namespace {

using Options = DXFFileWriter::Options;

class DxfTest : public ::testing::Test {
  protected:
    // Everything on, as the dialog leaves it for 3D DXF.
    static Options All() {
        Options o;
        o.exportPoints = o.exportLines = o.exportFaces = o.exportPointIds = 1;
        o.exportSurfaceDraw = o.exportCylinders = o.cylinderCentreLines = o.cylinderFaces = 1;
        return o;
    }

    std::string Export(const std::string& name, const Options& o, int expected = 1) {
        const std::string path = fx.Path(name);
        DXFFileWriter writer(fx.project, path, o);
        EXPECT_EQ(writer.Write(), expected) << name;
        return path;
    }

    // What the independent reader finds in the file.
    static std::string Query(const std::string& path) {
        return exptest::Run("/usr/bin/python3 '" VANTREL_EXCHANGE_TESTDATA "/dxf_query.py' '" +
                            path + "' 2>&1");
    }

    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    }

    vantrel::testing::ScriptedUser user;
    exptest::Fixture fx;
};

TEST_F(DxfTest, WritesTheGoldenFilesAndTheReaderAuditsThemClean) {
    Options plane0 = All(), plane1 = All(), plane2 = All(), mesh = All();
    plane0.plane2D = 0;
    plane1.plane2D = 1;
    plane2.plane2D = 2;
    mesh.polygonMesh = 1;
    const std::pair<const char*, Options> cases[] = {
        {"house_3d.dxf", All()},    {"house_2d_x.dxf", plane0}, {"house_2d_y.dxf", plane1},
        {"house_2d_z.dxf", plane2}, {"house_mesh.dxf", mesh},
    };
    for (const auto& [name, options] : cases) {
        const std::string path = Export(name, options);
        EXPECT_EQ(exptest::ReadFile(path), exptest::Golden(name)) << name;
        const std::string found = Query(path);
        EXPECT_NE(found.find("errors 0\n"), std::string::npos) << name << "\n" << found;
    }
}

TEST_F(DxfTest, EntitiesLayersAndCoordinatesMatchTheModel) {
    const std::string found = Query(Export("all.dxf", All()));
    EXPECT_EQ(Count(found, "\nPOINT "), 7) << found;
    EXPECT_EQ(Count(found, "\nTEXT "), 7) << found;
    // Two lines and the cylinder's centre line.
    EXPECT_EQ(Count(found, "\nLINE "), 3) << found;
    // Three faces and 3 per facet of the 16-facet cylinder.
    EXPECT_EQ(Count(found, "\n3DFACE "), 3 + 48) << found;
    EXPECT_NE(found.find("layers 0 Default DefaultId Defpoints House Shed\n"), std::string::npos)
        << found;
    // Points without a name are on the first layer of the list; ids on
    // its companion.
    EXPECT_NE(found.find("POINT Default 255 (1 1 0)"), std::string::npos) << found;
    EXPECT_NE(found.find("TEXT DefaultId 255 (3 0 1) 6"), std::string::npos) << found;
    // Shed's face is plain red; the Wood faces are photo-textured.
    EXPECT_NE(found.find("3DFACE Shed 244 (2 0 1) (3 0 1) (2 1 1) (2 1 1)"), std::string::npos)
        << found;
    EXPECT_NE(found.find("3DFACE House 255 (0 0 0) (1 0 0) (0 1 0) (0 1 0)"), std::string::npos)
        << found;
    EXPECT_NE(found.find("LINE Default 244 (0 0 0) (0 0 2)"), std::string::npos) << found;
}

TEST_F(DxfTest, PolyfaceMeshesHoldTheFacesAndTheCylinders) {
    Options o = All();
    o.polygonMesh = 1;
    const std::string found = Query(Export("mesh.dxf", o));
    EXPECT_EQ(Count(found, "\n3DFACE "), 0) << found;
    // Seven corners, three faces; the cylinder: 2 + 2n vertices, 3n faces.
    EXPECT_NE(found.find("POLYLINE PMesh mesh 7 3"), std::string::npos) << found;
    EXPECT_NE(found.find("POLYLINE Default mesh 34 48"), std::string::npos) << found;

    // The mesh option alone, without "3D Faces", writes the same mesh.
    o.exportFaces = 0;
    const std::string alone = Query(Export("alone.dxf", o));
    EXPECT_NE(alone.find("POLYLINE PMesh mesh 7 3"), std::string::npos) << alone;
    EXPECT_EQ(Count(alone, "\n3DFACE "), 0) << alone;
    EXPECT_NE(alone.find("errors 0\n"), std::string::npos) << alone;
}

TEST_F(DxfTest, VertexOrderAndEdgeFlags) {
    Options o;
    o.exportFaces = 1;
    o.vertexOrder = 1;
    o.faceEdgesVisible = 0;
    const std::string text = exptest::ReadFile(Export("order.dxf", o));
    // Shed's face 4, 5, 6 reversed, the last corner repeated, edges hidden.
    EXPECT_NE(text.find("3DFACE\r\n  8\r\nShed\r\n 62\r\n244\r\n"
                        " 10\r\n        2.000000\r\n 20\r\n        1.000000\r\n"
                        " 30\r\n        1.000000\r\n"
                        " 11\r\n        3.000000\r\n 21\r\n        0.000000\r\n"
                        " 31\r\n        1.000000\r\n"
                        " 12\r\n        2.000000\r\n 22\r\n        0.000000\r\n"
                        " 32\r\n        1.000000\r\n"
                        " 13\r\n        2.000000\r\n 23\r\n        1.000000\r\n"
                        " 33\r\n        1.000000\r\n 70\r\n    15\r\n"),
              std::string::npos)
        << text;
    o.polygonMesh = 1;
    const std::string mesh = exptest::ReadFile(Export("order_mesh.dxf", o));
    EXPECT_NE(mesh.find(" 70\r\n 128\r\n 71\r\n -7\r\n 72\r\n -6\r\n 73\r\n -5\r\n"),
              std::string::npos)
        << mesh;
}

TEST_F(DxfTest, DecimalPlacesSetTheFieldWidth) {
    fx.points[0]->SetApproximation(
        Point3DRandom(RandomVariable(1.5), RandomVariable(0.0), RandomVariable(0.0)));
    const std::pair<int, const char*> cases[] = {
        {6, " 10\r\n        1.500000\r\n"}, {0, " 10\r\n         2\r\n"}, {25, nullptr}};
    for (const auto& [places, first] : cases) {
        Options o;
        o.exportPoints = 1;
        o.decimalPlaces = places;
        const std::string text =
            exptest::ReadFile(Export("d" + std::to_string(places) + ".dxf", o));
        const std::string expected =
            first ? first : " 10\r\n" + std::string(8, ' ') + "1.5" + std::string(19, '0') + "\r\n";
        EXPECT_NE(text.find(expected), std::string::npos) << places << "\n" << text;
    }
}

TEST_F(DxfTest, ColourIndexes) {
    struct Case {
        Colour diffuse;
        int index;
    } cases[] = {
        // Greys by lightness; hues around the wheel (red comes round to
        // 1), darker further into the hue's row, pale ones one more.
        {Colour(255, 255, 255), 255}, {Colour(0, 0, 0), 250},       {Colour(128, 128, 128), 253},
        {Colour(255, 0, 0), 244},     {Colour(0, 255, 0), 90},      {Colour(0, 0, 255), 167},
        {Colour(128, 0, 0), 246},     {Colour(200, 150, 150), 243},
    };
    DXFFileWriter writer(fx.project, fx.Path("c.dxf"), Options());
    for (const Case& c : cases) {
        fx.plain->SetColours(Colour(), c.diffuse, Colour(), Colour(), 0.2);
        EXPECT_EQ(writer.ColourIndex(fx.faces[2]), c.index)
            << int(c.diffuse.Red()) << " " << int(c.diffuse.Green()) << " "
            << int(c.diffuse.Blue());
    }
    // No material, and a photo-textured one, have no colour of their own.
    EXPECT_EQ(writer.ColourIndex(fx.lines[1]), 255);
    EXPECT_EQ(writer.ColourIndex(fx.faces[0]), 255);
}

// Layer names hold letters, digits, "$", "-" and "_" only, so the file
// reads the same in any code page: every other character, an Omega as
// much as a blank, is one "_".
TEST_F(DxfTest, LayerNamesAreMadeLegal) {
    const struct {
        const char* name;
        const char* layers;
    } cases[] = {
        {"Shed roof#1", "layers 0 Default DefaultId Defpoints House Shed_roof_1\n"},
        {"\xCE\xA9mega roof", "layers 0 Default DefaultId Defpoints House _mega_roof\n"},
    };
    for (const auto& c : cases) {
        fx.shed->SetName(VString(c.name));
        const std::string found = Query(Export("names.dxf", All()));
        EXPECT_NE(found.find(c.layers), std::string::npos) << found;
        EXPECT_NE(found.find("errors 0\n"), std::string::npos) << found;
    }
}

TEST_F(DxfTest, AFailedExportLeavesNoFileAndKeepsTheOldOne) {
    const std::string path = fx.Path("kept.dxf");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("before", f);
        std::fclose(f);
    }
    // A transform that cannot be applied makes the model unexportable.
    struct Failing : Affine {
        int Apply() override { return 0; }
    };
    auto* affine = new Failing();
    affine->SetType(BasicAffine::kScaleRotate);
    fx.project.SetAxesTransform(affine);
    ASSERT_TRUE(fx.project.GetActiveTransform());
    DXFFileWriter writer(fx.project, path, All());
    EXPECT_EQ(writer.Write(), 0);
    EXPECT_EQ(exptest::ReadFile(path), "before");
    // Only centre lines skip the point positions and stop at the cylinder.
    Options lines;
    lines.exportCylinders = lines.cylinderCentreLines = 1;
    DXFFileWriter cylinders(fx.project, fx.Path("c.dxf"), lines);
    EXPECT_EQ(cylinders.Write(), 0);
    EXPECT_FALSE(std::filesystem::exists(fx.Path("c.dxf")));
}

}  // namespace
