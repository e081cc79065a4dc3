/*
 * Exports the fixture as RAW text and checks the result against a golden file, through assimp and
 * by exact field layout. It also checks that an export with nothing to write leaves an existing
 * file alone. All tests start from RawOptions and switch off further kinds of geometry to isolate
 * the records they look at.
 */
#include "exchange/g3d_raw_writer.h"

#include <gtest/gtest.h>

#include "exchange/export_test_support.h"
#include "platform/testing/scripted_user.h"

namespace {

class RawTest : public ::testing::Test {
  protected:
    // The options the Export Options dialog leaves for RAW: no textures,
    // no cylinders.
    static exptest::ExportOptions RawOptions() {
        exptest::ExportOptions o;
        o.tessellated = o.centreLines = o.solid = o.textures = 0;
        return o;
    }
    vantrel::testing::ScriptedUser user;
    exptest::Fixture fx;
};

TEST_F(RawTest, WritesTheFixtureAsTheGoldenFile) {
    const std::string path = fx.Path("house_raw.raw");
    exptest::Export<G3DRAWWriter>(fx, path, RawOptions(), 6);
    EXPECT_EQ(exptest::ReadFile(path), exptest::Golden("house_raw.raw"));
}

TEST_F(RawTest, AnIndependentReaderTakesTheFacesOnly) {
    exptest::ExportOptions o = RawOptions();
    // With points and lines off, only nine-number face records remain, which a reader can take as
    // triangles.
    o.points = o.lines = o.surfaceDraw = 0;
    const std::string path = fx.Path("faces.raw");
    exptest::Export<G3DRAWWriter>(fx, path, o, 3);
    const std::string info = exptest::Run("assimp info '" + path + "' 2>&1");
    EXPECT_NE(info.find("Importing file ...                   OK"), std::string::npos) << info;
    // Three triangles have 9 corners. The two of House share an edge, so 2 corners are joined and
    // 7 vertices remain.
    EXPECT_NE(info.find("Faces:              3"), std::string::npos) << info;
    // The reader joins the corners the two faces of House share.
    EXPECT_NE(info.find("Vertices:           7"), std::string::npos) << info;
}

// The cases pin both rounding and clamping. With 0 places -2.5 is an exact tie and goes to the
// even neighbour, -2, while 1234.56789 becomes 1235. Asking for -3 places must give the same line
// as 0.
TEST_F(RawTest, DecimalPlacesSetTheFieldsAndAreHeldWithinZeroToTwenty) {
    fx.points[0]->SetApproximation(
        Point3DRandom(RandomVariable(1.0), RandomVariable(-2.5), RandomVariable(1234.56789)));
    exptest::ExportOptions o = RawOptions();
    o.lines = o.surfaceDraw = o.faces = 0;
    struct Case {
        int places;
        const char* firstLine;
    } cases[] = {
        {6, "     1.000000     -2.500000   1234.567890 \r\n"},
        {0, "      1      -2    1235 \r\n"},
        {-3, "      1      -2    1235 \r\n"},
        {2, "     1.00     -2.50   1234.57 \r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = fx.Path("p" + std::to_string(c.places) + ".raw");
        exptest::Export<G3DRAWWriter>(fx, path, o, c.places);
        const std::string text = exptest::ReadFile(path);
        // Compares up to and including the first line end, so the padding, the space after the
        // last number and the CR LF all count.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine) << c.places;
    }
    exptest::Export<G3DRAWWriter>(fx, fx.Path("p20.raw"), o, 20);
    exptest::Export<G3DRAWWriter>(fx, fx.Path("p99.raw"), o, 99);
    EXPECT_EQ(exptest::ReadFile(fx.Path("p99.raw")), exptest::ReadFile(fx.Path("p20.raw")));
    // 20 places make fields of 27 characters. Three fields, three spaces and the carriage return
    // fill positions 0 to 84, which puts the line feed at 85.
    EXPECT_EQ(exptest::ReadFile(fx.Path("p20.raw")).find('\n'), 27u * 3 + 3 + 1);
}

// An earlier file is put at the target path first, so the test can tell an export that writes
// nothing from one that truncates or deletes the old result.
TEST_F(RawTest, NothingToWriteLeavesNoFile) {
    exptest::ExportOptions o = RawOptions();
    o.points = o.lines = o.surfaceDraw = o.faces = 0;
    const std::string path = fx.Path("empty.raw");
    project_test::WriteFile(path, "earlier");
    auto writer = exptest::Export<G3DRAWWriter>(fx, path, o, 6);
    EXPECT_TRUE(writer->IsEmpty());
    EXPECT_TRUE(writer->WrittenFiles().empty());
    EXPECT_EQ(exptest::ReadFile(path), "earlier") << "an empty result replaces nothing";
}

}  // namespace
