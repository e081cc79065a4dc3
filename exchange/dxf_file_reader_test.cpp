#include "exchange/dxf_file_reader.h"

#include <gtest/gtest.h>

#include "features/geom_point.h"
#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_ord_collect.h"

#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

// DXF text written as writers do: group codes right-aligned to three places.
class DxfText {
  public:
    DxfText& Group(int code, const std::string& value) {
        std::string c = std::to_string(code);
        text += std::string(c.size() < 3 ? 3 - c.size() : 0, ' ') + c + "\n" + value + "\n";
        return *this;
    }
    DxfText& Begin() {
        return Group(0, "SECTION")
            .Group(2, "HEADER")
            .Group(0, "ENDSEC")
            .Group(0, "SECTION")
            .Group(2, "ENTITIES");
    }
    DxfText& Point(double x, double y, double z) {
        return Group(0, "POINT")
            .Group(8, "0")
            .Group(10, Num(x))
            .Group(20, Num(y))
            .Group(30, Num(z));
    }
    DxfText& Text(double x, double y, double z, const std::string& label) {
        return Group(0, "TEXT")
            .Group(10, Num(x))
            .Group(20, Num(y))
            .Group(30, Num(z))
            .Group(40, "0.1")
            .Group(1, label);
    }
    std::string End() { return Group(0, "ENDSEC").Group(0, "EOF").text; }
    static std::string Num(double v) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.6f", v);
        return buffer;
    }
    std::string text;
};

struct ReadResult {
    std::unique_ptr<ThreeDShape> shape;
    int truncated = -1;
};

ReadResult Read(const std::string& text) {
    DXFFileReader reader("test.dxf");
    ReadResult result;
    reader.ReadText(text, result.truncated);
    int again = 0;  // a shape already read is not read again
    result.shape.reset(reader.GetShape(again));
    return result;
}

int CountPoints(const ThreeDShape& shape) {
    return shape.GetPoints() ? shape.GetPoints()->count() : 0;
}

TEST(DxfReader, TruncatesPastTheEntityLimit) {
    for (int n : {2500, 2600}) {
        DxfText dxf;
        dxf.Begin();
        for (int i = 0; i < n; ++i) dxf.Point(i, 0.0, 1.0);
        ReadResult r = Read(dxf.End());
        ASSERT_TRUE(r.shape) << n;
        EXPECT_EQ(CountPoints(*r.shape), 2500) << n;
        EXPECT_EQ(r.truncated, n > 2500 ? 1 : 0) << n;
        EXPECT_EQ(r.shape->FindPointByName("_dxf2499")->GetPoint()->x(), 2499.0);
    }
}

TEST(DxfReader, TextNamesOnlyAPointWithinTheThreshold) {
    struct Case {
        double offset;
        const char* name;
    } cases[] = {{0.01, "CP1"}, {0.03, "_dxf0"}};
    for (const Case& c : cases) {
        DxfText dxf;
        ReadResult r =
            Read(dxf.Begin().Point(1.0, 2.0, 3.0).Text(1.0 + c.offset, 2.0, 3.0, "CP1").End());
        ASSERT_TRUE(r.shape);
        ASSERT_EQ(CountPoints(*r.shape), 1);
        EXPECT_STREQ(static_cast<GeomPoint*>(r.shape->GetPoints()->idAt(0))->GetName().c_str(),
                     c.name)
            << c.offset;
    }
}

// Names come back as UTF-8 from the file's encoding: before R2007 the code
// page (Windows-1252 when the header names none or one unknown here) with
// \U+ escapes, from R2007 on UTF-8 itself.
TEST(DxfReader, TextNamesAreReadInTheFilesEncoding) {
    const char* const kOmega = "\xCE\xA9";
    const struct {
        const char* version;   // $ACADVER, none when null
        const char* codePage;  // $DWGCODEPAGE, none when null
        std::string label, name;
    } cases[] = {
        {nullptr, nullptr, "M\xFCller", "M\xC3\xBCller"},
        {"AC1009", "ANSI_1252", "M\xFCller", "M\xC3\xBCller"},
        {"AC1015", "ANSI_1252", "\\U+03A9-1", "\xCE\xA9-1"},
        {"AC1015", "ANSI_1252", "\x80\\U+00FC", "\xE2\x82\xAC\xC3\xBC"},
        {"AC1032", "ANSI_1252", "\xCE\xA9-1", "\xCE\xA9-1"},
        {"AC1032", "ANSI_1252", "\\U+03A9", kOmega},
        {"AC1021", "ANSI_1252", "M\xC3\xBCller", "M\xC3\xBCller"},
        // The code pages of other languages, their names in any case.
        {"AC1015", "ANSI_1250", "\x8A", "\xC5\xA0"},
        {"AC1015", "ANSI_1251", "\xC4\xE0", "\xD0\x94\xD0\xB0"},
        {"AC1009", "ansi_1253", "\xD9", kOmega},
        {"AC1015", "ANSI_874", "\xA1", "\xE0\xB8\x81"},
        {"AC1015", "ANSI_932", "\x83\xB6", kOmega},
        {"AC1015", "ANSI_936", "\xA6\xB8", kOmega},
        {"AC1015", "ANSI_949", "\xA5\xD8", kOmega},
        {"AC1015", "ANSI_950", "\xA3\x5B", kOmega},
        // A backslash that is the second byte of a character starts no
        // escape.
        {"AC1015", "ANSI_932", "\x95\\U+0041", "\xE8\xA1\xA8U+0041"},
        // What the code page cannot read, and a code page unknown here,
        // are read as Windows-1252.
        {"AC1015", "ANSI_932", "A\x83", "A\xC6\x92"},
        {"AC1015", "ANSI_9999", "M\xFCller", "M\xC3\xBCller"},
        // Text of a UTF-8 file that is not UTF-8 was written in the code page.
        {"AC1032", "ANSI_1251", "\xC4\xE0", "\xD0\x94\xD0\xB0"},
    };
    for (const auto& c : cases) {
        DxfText dxf;
        dxf.Group(0, "SECTION").Group(2, "HEADER");
        if (c.version) dxf.Group(9, "$ACADVER").Group(1, c.version);
        if (c.codePage) dxf.Group(9, "$DWGCODEPAGE").Group(3, c.codePage);
        dxf.Group(0, "ENDSEC").Group(0, "SECTION").Group(2, "ENTITIES");
        ReadResult r = Read(dxf.Point(1.0, 2.0, 3.0).Text(1.0, 2.0, 3.0, c.label).End());
        ASSERT_TRUE(r.shape);
        ASSERT_EQ(CountPoints(*r.shape), 1);
        EXPECT_EQ(static_cast<GeomPoint*>(r.shape->GetPoints()->idAt(0))->GetName().str(), c.name)
            << (c.version ? c.version : "no version") << " "
            << (c.codePage ? c.codePage : "no code page") << " " << c.label;
    }
}

TEST(DxfReader, LinesAndFacesShareVerticesAndAFourthCornerIsDropped) {
    DxfText dxf;
    dxf.Begin()
        .Group(0, "LINE")
        .Group(10, "0")
        .Group(20, "0")
        .Group(30, "0")
        .Group(11, "1")
        .Group(21, "0")
        .Group(31, "0");
    dxf.Group(0, "3DFACE");
    const char* corners[4][3] = {
        {"0", "0", "0"}, {"1", "0", "0"}, {"1", "1", "0"}, {"0", "1", "0"}};
    for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 3; ++axis) dxf.Group(10 * (axis + 1) + k, corners[k][axis]);
    ReadResult r = Read(dxf.End());
    ASSERT_TRUE(r.shape);
    ASSERT_EQ(r.shape->GetNumFaces(), 1);
    EXPECT_EQ(r.shape->GetFace(0)->NumVertices(), 3);
    EXPECT_EQ(r.shape->GetNumVertices(), 3);  // the line's ends are face corners
    EXPECT_EQ(CountPoints(*r.shape), 3);      // every vertex named "_c%d"
    EXPECT_TRUE(r.shape->FindPointByName("_c1"));
    EXPECT_EQ(r.shape->GetFace(0)->GetColour(), 0x2400 | 185);
}

TEST(DxfReader, A2DFileTakesZeroForZ) {
    DxfText dxf;
    dxf.Begin().Group(0, "POINT").Group(10, "4.5").Group(20, "-2");
    ReadResult r = Read(dxf.End());
    ASSERT_TRUE(r.shape);
    Point3DDouble* p = r.shape->FindPointByName("_dxf0")->GetPoint();
    EXPECT_EQ(p->x(), 4.5);
    EXPECT_EQ(p->y(), -2.0);
    EXPECT_EQ(p->z(), 0.0);
}

TEST(DxfReader, LongLinesKeepCodesAndValuesPaired) {
    DxfText dxf;
    dxf.Begin().Group(999, std::string(5000, 'c')).Point(1.0, 1.0, 1.0);
    dxf.Group(0, "TEXT").Group(10, "1").Group(20, "1").Group(30, "1").Group(
        1, std::string(300, 'N') + " tail");
    ReadResult r = Read(dxf.End());
    ASSERT_TRUE(r.shape);
    EXPECT_TRUE(r.shape->FindPointByName(std::string(300, 'N').c_str()));
}

TEST(DxfReader, RefusesWhatIsNotAUsableDrawing) {
    DxfText onlyText;
    DxfText badNumber;
    DxfText noX;
    DxfText noEndsec;
    DxfText negative;
    const std::string cases[] = {
        "",
        "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n",
        onlyText.Begin().Text(0, 0, 0, "A").End(),
        badNumber.Begin().Group(0, "POINT").Group(10, "1,5").Group(20, "0").Group(30, "0").End(),
        noX.Begin().Group(0, "POINT").Group(20, "0").Group(30, "0").End(),
        noEndsec.Begin().Point(0, 0, 0).text,
        negative.Begin().Point(0, 0, 0).Group(-1, "x").End(),
        "0\nSECTION\n2\nENTITIES\n99999999999999999999\nPOINT\n0\nENDSEC\n",
    };
    for (const std::string& text : cases) EXPECT_FALSE(Read(text).shape) << text.substr(0, 80);
}

TEST(DxfReader, SurvivesEveryTruncationAndGarbage) {
    DxfText dxf;
    std::string good = dxf.Begin()
                           .Point(0, 0, 0)
                           .Text(0, 0, 0, "A")
                           .Group(0, "LINE")
                           .Group(10, "1")
                           .Group(20, "1")
                           .Group(30, "1")
                           .Group(11, "2")
                           .Group(21, "2")
                           .Group(31, "2")
                           .End();
    std::size_t at = 0;
    while ((at = good.find('\n', at)) != std::string::npos) {
        ++at;
        ReadResult r = Read(good.substr(0, at));
        if (r.shape) {
            EXPECT_GT(CountPoints(*r.shape), 0);
        }
    }
    ASSERT_TRUE(Read(good).shape);
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        std::string garbage = good;
        for (int k = 0; k < 20; ++k)
            garbage[random() % garbage.size()] = static_cast<char>(random());
        Read(garbage);
    }
}

TEST(DxfReader, ReadsAFileOnceAndHandsTheShapeOver) {
    testsupport::TempFolder folder;
    const std::string path = folder.file("shape.DXF");
    DxfText dxf;
    std::ofstream(path) << dxf.Begin().Point(1, 2, 3).End();
    DXFFileReader reader(path.c_str());
    int truncated = -1;
    std::unique_ptr<ThreeDShape> shape(reader.GetShape(truncated));
    ASSERT_TRUE(shape);
    EXPECT_EQ(reader.GetShape(truncated), shape.get());
    EXPECT_STREQ(shape->GetName()->c_str(), path.c_str());

    DXFFileReader missing("/nonexistent/shape.dxf");
    EXPECT_FALSE(missing.GetShape(truncated));
}

}  // namespace
