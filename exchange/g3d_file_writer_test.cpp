/*
 * Drives the base exporter with a subclass that turns each format call into a line of text, so a
 * test can compare a whole export with a list of strings. Write calls the overridden methods,
 * these append to calls, and the tests read that vector once Write has returned or thrown. The
 * fixture supplies a small project, a scratch folder and a scripted user. Other cases open the
 * saved texture images to measure them, and the static helpers for facets, texture paths and save
 * qualities are tested without a project.
 */
#include "exchange/g3d_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <sstream>

#include "features/marked_point.h"
#include "imaging/image.h"
#include "platform/mfc/c_memory_exception.h"

#include "exchange/export_test_support.h"
#include "platform/testing/scripted_user.h"
#include "services/progress_test_support.h"
#include "services/user_terminated_exception.h"

namespace {

// A format that writes no file and records every operation the base calls.
class RecordingWriter : public G3DFileWriter {
  public:
    using G3DFileWriter::G3DFileWriter;
    // One entry per recorded operation in call order, public so that the tests can compare it
    // directly.
    std::vector<std::string> calls;

  protected:
    // Default stream formatting gives six significant digits and no trailing zeros, so 1.0 is
    // recorded as "1" and 5.0 / 51 as "0.0980392". The expected strings depend on this form.
    static std::string P(const Point3DDouble& p) {
        std::ostringstream s;
        s << p.x() << "," << p.y() << "," << p.z();
        return s.str();
    }
    void Add(const std::string& call) { calls.push_back(call); }
    void BeginFile() override { Add("BeginFile"); }
    void WritePoint(const Point3DDouble& p, const std::string& m) override {
        Add("Point " + m + " " + P(p));
    }
    // The two indices are recorded as the base passes them. They count from 0 within the current
    // line set, so each set in the expectations starts again at "Segment 0 1".
    void WriteLineSegment(int a, int b) override {
        Add("Segment " + std::to_string(a) + " " + std::to_string(b));
    }
    void BeginLineSet(const std::string& m, const PointList& points) override {
        std::string s = "LineSet " + m;
        for (const Point3DDouble& p : points) s += " " + P(p);
        Add(s);
    }
    void EndLineSet() override { Add("EndLineSet"); }
    // The texture coordinates are added only for a textured face, so a plain face is recognised by
    // the missing " uv ". The value of forward is not recorded, which means that no expectation
    // here checks the winding.
    void WriteFace(SurfaceElement* element, ObjectName* name, const Point3DDouble corners[3],
                   int textured, const Point2DDouble uv[3], int forward) override {
        std::ostringstream s;
        s << "Face " << name->GetName().str() << " " << P(corners[0]) << " " << P(corners[1]) << " "
          << P(corners[2]);
        if (textured)
            for (int i = 0; i < 3; ++i) s << " uv " << uv[i].x() << "," << uv[i].y();
        Add(s.str());
    }
    // The first flag that is set names the form, tested in the order line, tess, solid; "?" would
    // show a call with none of them. The two point lists are left out and only their count n is
    // recorded.
    void WriteCylinder(int line, int tess, int solid, int n, const PointList&, const PointList&,
                       const Point3DDouble axis[2], double radius, ObjectName* name,
                       const std::string& m) override {
        std::ostringstream s;
        s << "Cylinder "
          << (line    ? "line"
              : tess  ? "tess"
              : solid ? "solid"
                      : "?")
          << " n=" << n << " " << P(axis[0]) << " " << P(axis[1]) << " r=" << radius << " "
          << name->GetName().str() << " " << m;
        Add(s.str());
    }
    // Plays the part of a real format: it walks object, material and photograph, and hands each
    // feature back to the base. MaterialName runs while the text of the "Group" entry is still
    // being put together, so a "Material" entry that it causes comes before the group that uses
    // it.
    void WriteObjects(int count, ObjectGroups& groups, ObjectPoints& points) override {
        Add("Objects " + std::to_string(count));
        for (const auto& [obname, matGrps] : groups) {
            // An object without an entry in points gives a null pointer here and is recorded with
            // 0 points, as DefaultC1 is.
            const PointIndex* ops = points.getValueAtKey(obname);
            Add("Object " + obname->GetName().str() + " points " +
                std::to_string(ops ? ops->Count() : 0));
            for (const auto& [material, set] : *matGrps) {
                auto* m = material;
                if (!set->plain.empty()) {
                    Add("Group " + MaterialName(m) + " plain " + std::to_string(set->plain.size()));
                    for (Feature* f : set->plain) WriteFeature(f, nullptr, 0);
                }
                // The photograph goes into MaterialName as well, because a textured material is
                // defined once per photograph and its name differs each time.
                for (const auto& [photo, features] : set->photoGrps) {
                    auto* p = photo;
                    Add("Group " + MaterialName(m, p) + " photo " + std::to_string(p->GetNumber()) +
                        " " + std::to_string(features->size()));
                    for (Feature* f : *features) WriteFeature(f, p, 1);
                }
            }
        }
    }
    // Whatever is not a surface element is cast to a cylinder without a check, so the groups may
    // hold only these two kinds. The base then calls back into WriteFace or WriteCylinder with the
    // computed geometry.
    void WriteFeature(Feature* f, Photograph* photo, int textured) {
        if (f->isA(SurfaceElementCls))
            ExportFace(static_cast<SurfaceElement*>(f), photo, textured);
        else
            ExportCylinder(static_cast<Cylinder*>(f));
    }
    void WriteMaterial(Material* material, std::string& name, const char* texture,
                       int photoNumber) override {
        // The stored type is the effective one while the material is defined.
        Add("Material " + name + " type " + std::to_string(material->GetDiffuseType()) +
            " texture " + (texture ? texture : "-") + " photo " + std::to_string(photoNumber));
        // name is also an output: the changed text is what MaterialName gives back. "Wood" on
        // photograph 1 is recorded above as "Material Wood" but used afterwards as "Group 1Wood".
        if (texture) name = std::to_string(photoNumber) + name;
    }
    void EndFile() override { Add("EndFile"); }
    // Shininess passes through unscaled, since no recorded entry contains it.
    double ScaleShininess(double s) override { return s; }
};

// The switches of one export, with everything on except solid cylinders. A test clears those it
// does not want, so that its expected list stays short.
struct Options {
    int points = 1, lines = 1, faces = 1, tess = 1, centre = 1, solid = 0, draw = 1, textures = 1;
};

// The base fixture supplies host, which logs the progress tasks and their steps, and monitor,
// through which a test can quit.
class WriterTest : public progtest::MonitorTest {
  protected:
    // Builds a writer with the transform on, perspective correction off and texture code 13, which
    // gives .jpg files. Tests that need another perspective setting, code or file name call the
    // constructor themselves.
    std::unique_ptr<RecordingWriter> Make(const Options& o, double quality = 1.0) {
        return std::make_unique<RecordingWriter>(&fx.project, 1, quality, fx.Path("model.obj"),
                                                 o.points, o.lines, o.faces, o.tess, o.centre,
                                                 o.solid, o.draw, o.textures, 0, 13);
    }
    // Declared before fx and therefore destroyed after it, so the scripted answers outlive the
    // project.
    vantrel::testing::ScriptedUser user;
    exptest::Fixture fx;
};

TEST_F(WriterTest, CallsTheFormatInItsFixedOrder) {
    auto writer = Make(Options());
    writer->Write();
    // Both textured faces have the same corner pixels on their photographs.
    const std::string uv = " uv 0.0980392,0.0980392 uv 0.0980392,0.882353 uv 0.882353,0.0980392";
    // The coordinates in uv follow from the cut: corners from 20 to 60 with 5 pixels of border
    // take in pixels 15 to 65, which is 51 pixels. Corner 20 lies 5 pixels in, 5 / 51 = 0.0980392,
    // and corner 60 lies 45 pixels in, 45 / 51 = 0.882353.
    const std::vector<std::string> expected = {
        "BeginFile",
        "Material White type 0 texture - photo 0",
        "Point White 0,0,0",
        "Point White 1,0,0",
        "Point White 0,1,0",
        "Point White 1,1,0",
        "Point White 2,0,1",
        "Point White 3,0,1",
        "Point White 2,1,1",
        "Material Plain Red type 0 texture - photo 0",
        "Cylinder line n=0 0,0,0 0,0,2 r=0.5 DefaultC1 Plain Red",
        // Wood has no texture yet: defined as a fixed colour.
        "Material Wood type 0 texture - photo 0",
        "LineSet Wood 0,0,0 2,0,1",
        "Segment 0 1",
        "EndLineSet",
        "LineSet White 1,0,0 3,0,1",
        "Segment 0 1",
        "EndLineSet",
        "Objects 4",
        "Object House points 4",
        "Material Wood type 1 texture model1.jpg photo 1",
        "Group 1Wood photo 1 1",
        "Face House 0,0,0 1,0,0 0,1,0" + uv,
        "Material Wood type 1 texture model2.jpg photo 2",
        "Group 2Wood photo 2 1",
        "Face House 1,0,0 1,1,0 0,1,0" + uv,
        "Object Shed points 3",
        "Group Plain Red plain 1",
        "Face Shed 2,0,1 3,0,1 2,1,1",
        "Object DefaultC1 points 0",
        "Group Plain Red plain 1",
        "Cylinder tess n=4 0,0,0 0,0,2 r=0.5 DefaultC1 Plain Red",
        "EndFile",
    };
    EXPECT_EQ(writer->calls, expected);
    // The export changes the type of Wood while it defines it, as the entries with type 0 and type
    // 1 show, so the project has to get its own value back.
    EXPECT_EQ(fx.wood->GetDiffuseType(), Material::PhotoTexture) << "stored type restored";
    EXPECT_TRUE(std::filesystem::exists(fx.Path("model1.jpg")));
    EXPECT_TRUE(std::filesystem::exists(fx.Path("model2.jpg")));

    // The overall task "Export 3D file" went through its nine steps.
    std::vector<int> overall;
    // names and steps run in parallel, one pair per report. Steps of nested tasks such as
    // "Textures" lie in between and are filtered out by name.
    for (std::size_t i = 0; i < host.names.size(); ++i)
        if (host.names[i] == "Export 3D file") overall.push_back(host.steps[i]);
    EXPECT_EQ(overall, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(WriterTest, WithEveryOptionOffOnlyTheFileIsOpenedAndClosed) {
    Options none;
    // solid is not listed because it is already 0 by default.
    none.points = none.lines = none.faces = none.tess = none.centre = none.draw = none.textures = 0;
    auto writer = Make(none);
    writer->Write();
    EXPECT_EQ(writer->calls, (std::vector<std::string>{"BeginFile", "EndFile"}));
}

TEST_F(WriterTest, WithoutTexturesEveryFaceIsPlainAndNoImageIsWritten) {
    Options o;
    // With points, lines, centre lines and surface draw off, nothing asks for a material before
    // the objects. Wood and Plain Red are therefore defined inside "Objects", each just ahead of
    // its first group.
    o.points = o.lines = o.draw = o.centre = 0;
    o.textures = 0;
    auto writer = Make(o);
    writer->Write();
    const std::vector<std::string> expected = {
        "BeginFile",
        "Objects 4",
        "Object House points 4",
        "Material Wood type 0 texture - photo 0",
        "Group Wood plain 2",
        "Face House 0,0,0 1,0,0 0,1,0",
        "Face House 1,0,0 1,1,0 0,1,0",
        "Object Shed points 3",
        "Material Plain Red type 0 texture - photo 0",
        "Group Plain Red plain 1",
        "Face Shed 2,0,1 3,0,1 2,1,1",
        "Object DefaultC1 points 0",
        "Group Plain Red plain 1",
        "Cylinder tess n=4 0,0,0 0,0,2 r=0.5 DefaultC1 Plain Red",
        "EndFile",
    };
    // Both House faces now share one plain group, although they belong to different photographs,
    // and Wood is defined once with type 0 instead of once per photograph.
    EXPECT_EQ(writer->calls, expected);
    EXPECT_FALSE(std::filesystem::exists(fx.Path("model1.jpg")));
}

TEST_F(WriterTest, LeavesOutWhatHasNoPositionOrNoFit) {
    // A line whose end has no position is left out; its material's line set
    // is still written, empty. An unsolved cylinder is written in no pass.
    fx.points[4]->ResetApproximation();
    // Point 4 is the one at 2,0,1, the far end of the Wood line. That line is the only one in its
    // set, so the set has neither points nor segments.
    fx.points[4]->SetProcessed(0);
    Cylinder* unsolved = new Cylinder(&fx.project, nullptr);
    fx.project.GetFeatures()->add(unsolved);
    Options o;
    // Lines and cylinder centre lines stay on. The White line set of the full export is missing
    // here because it depends on draw, not because of the point that was reset.
    o.points = o.faces = o.tess = o.draw = o.textures = 0;
    auto writer = Make(o);
    writer->Write();
    const std::vector<std::string> expected = {
        "BeginFile",
        "Material Plain Red type 0 texture - photo 0",
        "Cylinder line n=0 0,0,0 0,0,2 r=0.5 DefaultC1 Plain Red",
        "Material Wood type 0 texture - photo 0",
        "LineSet Wood",
        "EndLineSet",
        "EndFile",
    };
    EXPECT_EQ(writer->calls, expected);
}

TEST_F(WriterTest, AMemoryFailurePassesOnAndLeavesNoFile) {
    // The format runs out of memory while it writes the objects, after the
    // texture images were made.
    class Failing : public RecordingWriter {
      public:
        using RecordingWriter::RecordingWriter;
        // Takes the place of the whole object stage, so the exception starts inside Write at a
        // moment when the images already exist.
        void WriteObjects(int, ObjectGroups&, ObjectPoints&) override { AfxThrowMemoryException(); }
    };
    // Only faces and textures are on, which is enough to have the images made and to reach
    // WriteObjects.
    Failing writer(&fx.project, 1, 1.0, fx.Path("model.obj"), 0, 0, 1, 0, 0, 0, 0, 1, 0, 13);
    // The exception has to arrive with its own type, neither swallowed nor replaced by the
    // clean-up that removes the images.
    EXPECT_THROW(writer.Write(), CMemoryException);
    EXPECT_FALSE(std::filesystem::exists(fx.Path("model1.jpg")));
    EXPECT_FALSE(std::filesystem::exists(fx.Path("model2.jpg")));
}

TEST_F(WriterTest, APerspectiveCorrectionThatCannotBeMadeLeavesTheFacesUntextured) {
    // The photographs have no camera station to correct them from: each
    // says so once, and its faces are written without texture.
    auto writer = std::make_unique<RecordingWriter>(&fx.project, 1, 1.0, fx.Path("p.obj"), 0, 0, 1,
                                                    0, 0, 0, 0, 1, 1, 13);
    writer->Write();
    // Two photographs carry textured faces, so two boxes are expected: one per photograph, not one
    // per face or per material.
    EXPECT_EQ(user.boxes().countString(638), 2);
    EXPECT_FALSE(std::filesystem::exists(fx.Path("p1.jpg")));
    // Both faces of House must turn up in the untextured group; a count of 1 would mean that one
    // of them still refers to an image that was not written.
    EXPECT_NE(std::find(writer->calls.begin(), writer->calls.end(), "Group Wood plain 2"),
              writer->calls.end());
}

TEST(G3DFileWriter, FacetsOfTheMeshSetting) {
    // Pairs of setting and facet count: a quarter of the setting, rounded down, but at least 4. So
    // 19 gives 4, 20 gives 5 and 103 gives 25, while 0 and negative settings end at the minimum.
    const int table[][2] = {{0, 4}, {7, 4}, {19, 4}, {20, 5}, {100, 25}, {103, 25}, {-8, 4}};
    for (const auto& row : table) EXPECT_EQ(G3DFileWriter::FacetsOf(row[0]), row[1]) << row[0];
}

TEST_F(WriterTest, QuitEndsTheExportWithoutEndFileOrFiles) {
    // Quit while the texture images are made, after both are saved.
    user.boxes().answerString(457, 6);  // "quit this operation?" Yes
    // Runs while the export is reporting progress. The test for an empty list comes first because
    // back() on an empty vector is undefined.
    host.onPump = [&] {
        if (!host.names.empty() && host.names.back() == "Textures" && host.steps.back() == 2)
            monitor.OnQuit();
    };
    auto writer = Make(Options());
    EXPECT_THROW(writer->Write(), UserTerminatedException);
    // The exception must leave Write before the format is told to finish, since EndFile stands for
    // a complete model.
    EXPECT_EQ(std::count(writer->calls.begin(), writer->calls.end(), "EndFile"), 0);
    EXPECT_FALSE(std::filesystem::exists(fx.Path("model1.jpg")));
    // Looks through the whole scratch folder, because a leftover under a name with a leading dot
    // would escape the check for model1.jpg.
    for (const auto& entry : std::filesystem::directory_iterator(fx.scratch.Dir()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " left behind";
}

TEST(G3DFileWriter, TextureNamesExtensionsAndQualities) {
    // The number goes in front of the extension, and the extension follows from the code. Only the
    // last extension of the model name is dropped, so "part.rev.3ds" keeps "part.rev", and a dot
    // in a folder name such as "/m.d/model" does not count. Codes 0 and 77 both end in .tif.
    struct Case {
        const char* model;
        int number, code;
        const char* path;
    } cases[] = {
        {"/m/house.obj", 3, 13, "/m/house3.jpg"},
        // The whole name: two exports in one folder never share a texture.
        {"/m/frontelevation.wrl", 12, 13, "/m/frontelevation12.jpg"},
        {"/m/frontelements.wrl", 12, 13, "/m/frontelements12.jpg"},
        {"/m/part.rev.3ds", 1, 0, "/m/part.rev1.tif"},
        {"/m.d/model", 2, 269, "/m.d/model2.jpg"},
        {"/m/a.obj", 2, 525, "/m/a2.jpg"},
        {"/m/a.obj", 2, 1, "/m/a2.bmp"},
        {"/m/a.obj", 2, 12, "/m/a2.bmp"},
        {"/m/a.obj", 2, 3, "/m/a2.tga"},
        {"/m/a.obj", 2, 9, "/m/a2.tif"},
        {"/m/a.obj", 2, 41, "/m/a2.psd"},
        {"/m/a.obj", 2, 77, "/m/a2.tif"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(G3DFileWriter::TexturePath(c.model, c.number, c.code), c.path) << c.model;
    // The three codes that give .jpg differ only in the quality they are saved with: 95, 50 and
    // 20.
    EXPECT_EQ(G3DFileWriter::TextureSaveOption(13), 95);
    EXPECT_EQ(G3DFileWriter::TextureSaveOption(269), 50);
    EXPECT_EQ(G3DFileWriter::TextureSaveOption(525), 20);
}

// The texture of photograph 1 (the first face of House, corners at pixels
// (20, 20), (20, 60), (60, 20) of a 200 x 100 image) and the texture
// coordinates of its corners, by border and quality.
TEST_F(WriterTest, TextureImagesAreCutClippedAndScaled) {
    // In the first case pixels 15 to 65 give 51. With a border of 50 the cut would run from -30 to
    // 110; it is clipped to 0 to 110 across (111) and to 0 to 99 down (100). At quality 0.5 the
    // corners move to 10 and 30 while the border stays 5 pixels of the scaled image, so 5 to 35
    // gives 31, and the first corner lies 5 pixels in.
    struct Case {
        double border, quality;
        int width, height;  // of the saved image
        double u0, v0;      // of the corner at (20, 20)
    } cases[] = {
        {5, 1.0, 51, 51, 5.0 / 51, 5.0 / 51},
        // The border clipped at the image's edges: 0 and W - 1, H - 1.
        {50, 1.0, 111, 100, 20.0 / 111, 20.0 / 100},
        // Scaled to 100 x 50 first; the origin stays in full-size pixels.
        {5, 0.5, 31, 31, 10 * 0.5 / 31, 10 * 0.5 / 31},
    };
    for (const Case& c : cases) {
        // The border comes from the global preferences and not from a constructor argument, so it
        // has to be set before the export of each case.
        Preferences::Global().PutReal("TextureMapBorder(pixels)", c.border, "Export3D");
        Options o;
        o.points = o.lines = o.draw = o.centre = 0;
        auto writer = Make(o, c.quality);
        writer->Write();
        Image image(VString(fx.Path("model1.jpg")), 0);
        int w = 0, h = 0;
        image.GetSize(w, h);
        EXPECT_EQ(w, c.width) << c.border << " " << c.quality;
        EXPECT_EQ(h, c.height) << c.border << " " << c.quality;
        // Uses the same stream formatting as the recorder, so the digits match exactly. The
        // trailing space ends the second number; without it "0.2" would also be found in "0.25".
        std::ostringstream uv;
        uv << "uv " << c.u0 << "," << c.v0 << " ";
        // rfind with position 0 tests for a prefix. The first face of House is the one on
        // photograph 1, whose image was measured above.
        const auto face =
            std::find_if(writer->calls.begin(), writer->calls.end(),
                         [](const std::string& s) { return s.rfind("Face House", 0) == 0; });
        // An assertion that ends the test, because the next statement dereferences the iterator.
        ASSERT_NE(face, writer->calls.end());
        EXPECT_NE(face->find(uv.str()), std::string::npos) << *face << " wants " << uv.str();
    }
}

TEST_F(WriterTest, APhotoCdPhotographIsReadAtTheResolutionTheQualityNames) {
    // Photograph 1 as a PhotoCD pack of 768 x 512 (with its smaller entries).
    const std::string pack = fx.Path("wall1.pcd");
    // Needs the ImageMagick command line tool. The path is quoted for the shell, and error output
    // is merged into the result.
    exptest::Run("convert -size 768x512 xc:gray50 '" + pack + "' 2>&1");
    fx.photos[0]->SetFileName(pack.c_str());
    // The size has to agree with the generated pack, since the resolution to read is worked out
    // from it: 768 * 0.5 = 384 and 768 * 0.667 = 512 after rounding.
    fx.photos[0]->SetImageSize(768, 512);
    struct Case {
        double quality;
        int width;  // of the texture of the face at pixels 20 to 60
    } cases[] = {
        // 384 is no entry: the 768 x 512 entry, scaled by 0.5.
        {0.5, 31},
        // 512 is one of the sizes asked for as such (512 x 341), which is no
        // entry either: the image as it is, at quality 1.
        {0.667, 51},
        {1.0, 51},
    };
    for (const Case& c : cases) {
        Options o;
        o.points = o.lines = o.draw = o.centre = 0;
        // The writer is a temporary and is gone at the end of this statement, so the image opened
        // next must have outlasted it.
        Make(o, c.quality)->Write();
        Image image(VString(fx.Path("model1.jpg")), 0);
        int w = 0, h = 0;
        image.GetSize(w, h);
        EXPECT_EQ(w, c.width) << c.quality;
        // The corners span 40 pixels in both directions and the cut touches no edge of the image,
        // so the height equals the width.
        EXPECT_EQ(h, c.width) << c.quality;
    }
}

TEST_F(WriterTest, JpegTexturesAreSavedAtTheQualityOfTheirCode) {
    for (int code : {13, 269, 525}) {
        auto writer = std::make_unique<RecordingWriter>(&fx.project, 1, 1.0, fx.Path("q.obj"), 0, 0,
                                                        1, 0, 0, 0, 0, 1, 0, code);
        writer->Write();
        // identify prints the quality that it estimates from the saved JPEG, so this checks the
        // file itself and not just the option passed to the encoder.
        const std::string quality =
            exptest::Run("identify -format %Q '" + fx.Path("q1.jpg") + "' 2>&1");
        EXPECT_EQ(quality, std::to_string(G3DFileWriter::TextureSaveOption(code))) << code;
    }
}

TEST_F(WriterTest, APhotographThatProjectsOffItsImageGivesNoTexture) {
    // The corners of the first face lie left of photograph 1.
    const double at[3][2] = {{-90, 20}, {-90, 60}, {-50, 20}};
    for (int i = 0; i < 3; ++i)
        fx.points[i]
            ->GetMarkOn(fx.photos[0])
            ->SetPosition(Point2DRandom(RandomVariable(at[i][0]), RandomVariable(at[i][1])));
    fx.PlacePoints();
    Options o;
    o.points = o.lines = o.draw = o.centre = 0;
    auto writer = Make(o);
    writer->Write();
    EXPECT_FALSE(std::filesystem::exists(fx.Path("model1.jpg")));
    EXPECT_TRUE(std::filesystem::exists(fx.Path("model2.jpg")));
    // A cut that misses the image is an ordinary outcome and is not listed as a failed texture.
    EXPECT_TRUE(writer->FailedTextures().empty());
    // One face and not two: the second House face keeps its texture from photograph 2.
    EXPECT_NE(std::find(writer->calls.begin(), writer->calls.end(), "Group Wood plain 1"),
              writer->calls.end())
        << "its face is written without texture";
}

}  // namespace
