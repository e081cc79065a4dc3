/*
 * Drives ExportModel end to end: a scripted user fills in the options dialog, a scripted chooser
 * supplies the file name, and the tests then look at the message boxes and at the files in a
 * scratch folder. The Export helper queues both answers and makes the call. Boxes and chooser
 * requests pile up over the exports of one test, so a test that exports in a loop clears them
 * before it counts. The last tests read the exported files back and compare the number of faces.
 */
#include "exchange/export_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "exchange/coin_test_support.h"
#include "exchange/export_3d.h"
#include "exchange/export_test_support.h"
#include "fitting/affine.h"
#include "platform/testing/scripted_file_answers.h"
#include "platform/testing/scripted_user.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

// The members are public because ExpectEveryFormatWritesTheFaces, a free function, drives the
// fixture from outside.
class ExportModelTest : public ::testing::Test {
  public:
    // The person picks the type (and sets what `more` sets), presses OK and
    // answers the file chooser with `file` ("" cancels it).
    void Export(int type, const std::string& file,
                const std::function<void(t::DialogDriver&)>& more = {}) {
        // Capturing type and more by reference is sound because ExportModel runs the dialog before
        // Export returns.
        user.onDialog("THREEDEXPORT", [&](t::DialogDriver& d) {
            // The type is selected before more runs, so that a callback asking isEnabled sees the
            // controls as they are for that type.
            d.selectComboEntry(118, type);
            if (more) more(d);
            d.press(10);
        });
        files.answers.push_back(file);
        // located rises once the dialog is accepted, before the chooser opens, so it counts an
        // export whose chooser is then cancelled too.
        ExportModel(&fx.project, dialog, nullptr, fx.scratch.Dir().string(), [this] { ++located; });
    }
    int Boxes(int id) { return user.boxes().countString(id); }
    // Takes a leading dot as the mark of a temporary file, and looks only in the scratch folder
    // itself, not in folders below it.
    bool NoTemporaryFiles() {
        for (const auto& entry : fs::directory_iterator(fx.scratch.Dir()))
            if (entry.path().filename().string()[0] == '.') return false;
        return true;
    }

    // Declared first, so the scripted user exists before the fixture and the dialog are built and
    // outlives them both.
    t::ScriptedUser user;
    exptest::Fixture fx;
    Export3D dialog{nullptr};
    t::ScriptedFileAnswers files;
    int located = 0;
};

// Calls ExportModel directly, since Export would press OK. A cancelled dialog returns before both
// the search for photographs and the chooser, so no file answer is queued.
TEST_F(ExportModelTest, ACancelledDialogAsksForNoFileAndChecksNoPhotograph) {
    user.onDialog("THREEDEXPORT", [](t::DialogDriver& d) { d.press(11); });
    ExportModel(&fx.project, dialog, nullptr, "", [this] { ++located; });
    EXPECT_TRUE(files.requests.empty());
    EXPECT_EQ(located, 0);
}

TEST_F(ExportModelTest, WritesTheChosenTypeWhereThePersonChose) {
    Export(Export3D::kWavefront, fx.Path("site.obj"), [](t::DialogDriver& d) {
        d.check(117, true);  // tessellated cylinders
    });
    // An assertion that stops the test, because the lines below index requests[0].
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_TRUE(files.requests[0].save);
    // The title keeps the extension in upper case; only the filter and the added suffix are
    // lowered.
    EXPECT_EQ(files.requests[0].title, "Choose name for OBJ file");
    // The pattern is the chooser's filter, never a proposed name.
    EXPECT_EQ(fs::path(files.requests[0].path).filename(), "");
    EXPECT_EQ(located, 1);
    EXPECT_TRUE(user.boxes().shown().empty());
    // TIFF, the first of the texture formats.
    for (const char* file : {"site.obj", "site.mtl", "site1.tif", "site2.tif"})
        EXPECT_TRUE(fs::exists(fx.Path(file))) << file;
    EXPECT_NE(exptest::ReadFile(fx.Path("site.obj")).find("o DefaultC1"), std::string::npos);
    // Cancel in the file chooser writes nothing.
    Export(Export3D::kRaw, "");
    // The requests were not cleared, so the second export's request is at index 1.
    EXPECT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[1].title, "Choose name for RAW file");
    EXPECT_TRUE(user.boxes().shown().empty());
}

// A name typed without an extension takes the type's extension in lower
// case, as Linux names are written and as the chooser's filter shows it.
TEST_F(ExportModelTest, ABareNameTakesTheExtensionOfItsTypeInLowerCase) {
    const std::pair<int, const char*> cases[] = {
        {Export3D::kDxf3D, "dxf"},     {Export3D::kDxf2D, "dxf"}, {Export3D::kStudio, "3ds"},
        {Export3D::kDirectX, "x"},     {Export3D::kVrml1, "wrl"}, {Export3D::kVrml2, "wrl"},
        {Export3D::kWavefront, "obj"}, {Export3D::kRaw, "raw"},
    };
    for (const auto& [type, extension] : cases) {
        // The type number keeps the names apart where two types share an extension, as both DXF
        // types and both VRML types do.
        const std::string bare = fx.Path("bare" + std::to_string(type));
        files.requests.clear();
        // With box 103 ticked each type has something to write; an empty export would leave no
        // file to find.
        Export(type, bare, [](t::DialogDriver& d) { d.check(103, true); });
        ASSERT_EQ(files.requests.size(), 1u) << extension;
        EXPECT_NE(files.requests[0].filter.find(std::string("*.") + extension), std::string::npos)
            << files.requests[0].filter;
        EXPECT_TRUE(fs::exists(bare + "." + extension)) << bare << "." << extension;
    }
    EXPECT_TRUE(user.boxes().shown().empty());
}

TEST_F(ExportModelTest, APhotographIsNeverTheExportedFile) {
    const std::string photograph = fx.photos[0]->GetFileName().str();
    // The contents are compared, not just the file's existence, because a replaced photograph
    // would still exist.
    const std::string before = exptest::ReadFile(photograph);
    user.boxes().setFallback(6);  // Yes, replace it
    Export(Export3D::kRaw, photograph);
    EXPECT_EQ(Boxes(1066), 1);
    EXPECT_EQ(exptest::ReadFile(photograph), before);
}

TEST_F(ExportModelTest, FailuresAreReportedAndLeaveNothingBehind) {
    // A folder that does not exist.
    Export(Export3D::kVrml2, fx.Path("no/such/site.wrl"));
    EXPECT_EQ(Boxes(405), 1);
    EXPECT_TRUE(NoTemporaryFiles());
}

// An export that would hold nothing says so, and why, and writes no file:
// nothing chosen, or only what the format cannot hold (the project's points
// in a 3D Studio or VRML file, its lines in a 3D Studio file).
TEST_F(ExportModelTest, AnExportThatWouldHoldNothingSaysWhyAndWritesNoFile) {
    // The expected texts follow the bits of LeftOutKinds: 0 gives "Nothing chosen", 1 gives
    // "points", and 3 (bits 0 and 1) gives "points and lines", joined by ShowNothingWritten.
    struct Case {
        int type;
        const char* file;
        const char* why;
    } cases[] = {
        {Export3D::kRaw, "none.raw", "Nothing chosen for export"},
        {Export3D::kWavefront, "none.obj", "Nothing chosen for export"},
        {Export3D::kStudio, "none.3ds", "cannot hold the points and lines of the project"},
        {Export3D::kVrml1, "none.wrl", "cannot hold the points of the project"},
        {Export3D::kVrml2, "none2.wrl", "cannot hold the points of the project"},
    };
    auto choose = [](bool all) {
        // Captures all by value, because the returned callback outlives the call to choose.
        // Disabled boxes are left as they are.
        return [all](t::DialogDriver& d) {
            for (int id : {101, 102, 103, 107, 109})
                if (d.isEnabled(id)) d.check(id, all);
        };
    };
    for (const Case& c : cases) {
        // Without this the count of 1067 would include the earlier cases.
        user.boxes().clear();
        Export(c.type, fx.Path(c.file), choose(false));
        // Stops the test if no such box came up, since the next check dereferences last().
        ASSERT_EQ(Boxes(1067), 1) << c.file;
        EXPECT_NE(user.boxes().last()->request.text.find(c.why), std::string::npos)
            << user.boxes().last()->request.text;
        // An empty export is told by box 1067 alone, not also by the box for a failed one.
        EXPECT_EQ(Boxes(405), 0) << c.file;
        EXPECT_FALSE(fs::exists(fx.Path(c.file))) << c.file;
        EXPECT_TRUE(NoTemporaryFiles()) << c.file;
    }
    // What the format can hold is written without a word.
    user.boxes().clear();
    // The same format that was refused above succeeds once it has faces to hold, which shows that
    // the refusal depends on the content and not on the type.
    Export(Export3D::kStudio, fx.Path("faces.3ds"), choose(true));
    EXPECT_TRUE(user.boxes().shown().empty());
    EXPECT_TRUE(fs::exists(fx.Path("faces.3ds")));
}

TEST_F(ExportModelTest, ATextureThatCannotBeWrittenIsReportedOnce) {
    // Both texture names are taken by photographs of the project.
    fx.photos[0]->SetFileName(fx.Path("site1.jpg").c_str());
    fx.photos[1]->SetFileName(fx.Path("site2.jpg").c_str());
    exptest::WriteImage(fx.Path("site1.jpg"), 200, 100);
    exptest::WriteImage(fx.Path("site2.jpg"), 200, 100);
    Export(Export3D::kVrml1, fx.Path("site.wrl"));
    // Two textures fail but one box is expected: ExportModel names only the first entry of
    // FailedTextures.
    EXPECT_EQ(Boxes(1065), 1);
    EXPECT_TRUE(fs::exists(fx.Path("site.wrl")));
    EXPECT_EQ(exptest::ReadFile(fx.Path("site.wrl")).find("Texture2"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ExportModelTest, DxfAndStudioFilesAreWrittenByTheirWriters) {
    Export(Export3D::kDxf2D, fx.Path("plan.dxf"), [](t::DialogDriver& d) {
        d.check(101, true);
        d.chooseRadio(142);  // X=0
    });
    const std::string plan = exptest::ReadFile(fx.Path("plan.dxf"));
    // Makes sure the plan has a point in it, so that the missing third coordinate below means
    // something.
    EXPECT_NE(plan.find("POINT"), std::string::npos);
    // In DXF a group code stands on a line of its own, and code 30 carries the Z value of a point.
    EXPECT_EQ(plan.find("\r\n 30\r\n"), std::string::npos) << "no third coordinate in 2D";
    Export(Export3D::kStudio, fx.Path("site.3ds"));
    EXPECT_GT(fs::file_size(fx.Path("site.3ds")), 0u);
    EXPECT_TRUE(user.boxes().shown().empty());
    EXPECT_TRUE(NoTemporaryFiles());
}

TEST_F(ExportModelTest, AModelTheDxfWriterCannotExportIsReportedAndLeavesNoFile) {
    // A transform whose Apply reports failure makes the writer's Write return false, which
    // ExportDxf answers with box 358 instead of an exception.
    struct Failing : Affine {
        int Apply() override { return 0; }
    };
    auto* affine = new Failing();
    affine->SetType(BasicAffine::kScaleRotate);
    fx.project.SetAxesTransform(affine);
    Export(Export3D::kDxf3D, fx.Path("weak.dxf"));
    EXPECT_EQ(Boxes(358), 1);
    EXPECT_FALSE(fs::exists(fx.Path("weak.dxf")));
    EXPECT_TRUE(NoTemporaryFiles());
}

}  // namespace

namespace {

TEST_F(ExportModelTest, ADirectXFileCarriesItsTextureImagesBesideIt) {
    Export(Export3D::kDirectX, fx.Path("site.x"));
    EXPECT_TRUE(user.boxes().shown().empty());
    for (const char* file : {"site.x", "site1.ppm", "site2.ppm"})
        EXPECT_TRUE(fs::exists(fx.Path(file))) << file;
    const std::string mesh = exptest::ReadFile(fx.Path("site.x"));
    EXPECT_NE(mesh.find("\"site1.ppm\""), std::string::npos);
    EXPECT_NE(mesh.find("\"site2.ppm\""), std::string::npos);
    EXPECT_TRUE(NoTemporaryFiles());
    // Without photo textures none is written.
    fs::remove(fx.Path("site1.ppm"));
    Export(Export3D::kDirectX, fx.Path("site.x"), [](t::DialogDriver& d) { d.check(160, false); });
    EXPECT_FALSE(fs::exists(fx.Path("site1.ppm")));
}

TEST_F(ExportModelTest, ADirectXTextureNamedLikeAPhotographIsLeftOutAndReported) {
    // Photograph 1 is a file of the name its texture would have.
    fs::rename(fx.photos[0]->GetFileName().str(), fx.Path("site1.ppm"));
    fx.photos[0]->SetFileName(fx.Path("site1.ppm").c_str());
    const std::string before = exptest::ReadFile(fx.Path("site1.ppm"));
    Export(Export3D::kDirectX, fx.Path("site.x"));
    // The refused image does not stop the export: its name goes to the failed list, while the mesh
    // and the second image are still put in place.
    EXPECT_EQ(Boxes(1065), 1);
    EXPECT_EQ(exptest::ReadFile(fx.Path("site1.ppm")), before);
    EXPECT_TRUE(fs::exists(fx.Path("site2.ppm")));
    const std::string mesh = exptest::ReadFile(fx.Path("site.x"));
    // The mesh must not name the refused image, or a viewer would load the photograph as the
    // texture.
    EXPECT_EQ(mesh.find("\"site1.ppm\""), std::string::npos);
    EXPECT_NE(mesh.find("\"site2.ppm\""), std::string::npos);
    EXPECT_TRUE(NoTemporaryFiles());
}

}  // namespace

namespace {

// Faces as an independent reader counts them: assimp for the formats it
// reads, Coin3D for VRML, the 3DFACE entities of a DXF file.
int FacesRead(int type, const std::string& path) {
    if (type == Export3D::kVrml1 || type == Export3D::kVrml2) {
        cointest::Scene scene(path);
        if (!scene.Read()) return -1;
        return scene.CountFaces();
    }
    if (type == Export3D::kDxf3D) {
        const std::string text = exptest::ReadFile(path);
        int n = 0;
        // Counts occurrences of the text, so the count holds only while 3DFACE appears nowhere
        // else in the file, such as in a layer name.
        for (std::size_t at = text.find("3DFACE"); at != std::string::npos;
             at = text.find("3DFACE", at + 1))
            ++n;
        return n;
    }
    // Error output is joined to the normal output, so one string holds all that assimp said.
    const std::string info = exptest::Run("assimp info '" + path + "' 2>&1");
    const std::size_t at = info.find("Faces:");
    // The spacing must match assimp's own line exactly; a different layout would read as a
    // failure.
    if (info.find("Importing file ...                   OK") == std::string::npos ||
        at == std::string::npos)
        return -1;
    // Skips the six characters of "Faces:"; atoi passes over the blanks that follow, so "Faces:
    // 3" gives 3.
    return std::atoi(info.c_str() + at + 6);
}

// The photographs on disk or not, textured or not: the same faces in every
// format, only their textures differ.
void ExpectEveryFormatWritesTheFaces(ExportModelTest& test, bool photographsOnDisk) {
    const struct {
        int type;
        const char* file;
    } formats[] = {{Export3D::kWavefront, "f.obj"}, {Export3D::kStudio, "f.3ds"},
                   {Export3D::kVrml1, "f1.wrl"},    {Export3D::kVrml2, "f2.wrl"},
                   {Export3D::kDirectX, "f.x"},     {Export3D::kRaw, "f.raw"},
                   {Export3D::kDxf3D, "f.dxf"}};
    // Only the files are removed. The project keeps its photographs, and the search callback
    // merely counts, so they stay missing through every export.
    if (!photographsOnDisk)
        for (VObject* o : *test.fx.project.GetPhotoCollection()->GetPhotographs())
            fs::remove(static_cast<Photograph*>(o)->GetFileName().str());
    // Seven formats in two rounds make fourteen exports; the untextured round uses the same file
    // names as the textured one.
    for (bool textures : {true, false})
        for (const auto& f : formats) {
            test.Export(f.type, test.fx.Path(f.file), [&](t::DialogDriver& d) {
                // The other kinds are unticked where the format offers them, so they cannot add to
                // the faces counted below.
                for (int id : {101, 102, 107, 109})
                    if (d.isEnabled(id)) d.check(id, false);
                if (d.isEnabled(160)) d.check(160, textures);
            });
            // The fixture's project has three faces. An unreadable file gives -1 and fails here as
            // well.
            EXPECT_EQ(FacesRead(f.type, test.fx.Path(f.file)), 3)
                << f.file << (textures ? " textured" : " untextured");
        }
}

TEST_F(ExportModelTest, EveryFormatWritesTheFacesOfTheProject) {
    ExpectEveryFormatWritesTheFaces(*this, true);
}

TEST_F(ExportModelTest, EveryFormatWritesTheFacesWithoutThePhotographs) {
    ExpectEveryFormatWritesTheFaces(*this, false);
}

}  // namespace
