/*
 * Writes small shape files into a temporary folder and reads them back, checking faces, axes,
 * trailer counts, errors and the kernel's lifetime. The fixture supplies the folder and a scripted
 * message box whose record shows whether message 404 was raised. Trailer cases append their text
 * to one shared object, and many of the damaged files are made by cutting or overwriting that same
 * object.
 */
#include "planning/plg_file_reader.h"

#include <gtest/gtest.h>

#include "features/polygon_data.h"
#include "features/three_d_shape.h"
#include "features/world_object.h"
#include "numerics/point_3d_double.h"
#include "planning/render_kernel.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/message_box.h"

#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

// A square and a triangle sharing an edge, in PLG's y-up axes.
const char* const kObject =
    "# two faces\n"
    "house 5 2\n"
    "0 0 0\n"
    "10 0 0\n"
    "10 20 0\n"
    "0 20 0\n"
    "5 30 0\n"
    "0x11ff 4 0 1 2 3\n"
    "7 3 3 2 4\n";

class PlgReaderTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& text) {
        // The counter gives each call a new name. The unnamed stream closes at the end of its
        // statement, before the path is used.
        std::string path = folder.file("shape" + std::to_string(files++) + ".plg");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    testsupport::TempFolder folder;
    win32::ScopedScriptedMessageBox boxes;
    int files = 0;
};

TEST_F(PlgReaderTest, ReadsFacesWithZUpAndTheExtraPoints) {
    struct Case {
        const char* trailer;
        // The number in the points header, which the reader reports even when fewer lines follow.
        int announced;
        // Points really read: "1 2" lacks a third integer, so that case announces 3 and has 0.
        int present;
    } cases[] = {
        {"", 0, 0},
        {"pairs 1\n0 1\npoints 2\n1 2 3\n4 5 6\n", 2, 2},
        {"pairs 0\npoints 5\n1 2 3\n4 5 6\n7 8 9\n", 5, 3},
        {"pairs 0\npoints 3\n1 2\n", 3, 0},
        {"pairs\n", 0, 0},
    };
    for (const Case& c : cases) {
        std::string path = Write(std::string(kObject) + c.trailer);
        // The path is a named string that outlives the reader, which keeps only the pointer.
        PlgFileReader reader(path.c_str());
        std::unique_ptr<ThreeDShape> shape(reader.GetShape());
        ASSERT_TRUE(shape) << c.trailer;
        EXPECT_EQ(shape->GetNumFaces(), 2);
        EXPECT_EQ(shape->GetNumVertices(), 5);  // shared corners
        EXPECT_EQ(shape->GetFace(0)->GetColour(), 0x11ff);
        // Vertex 4 is 5 30 0 in the file, so the height 30 must turn up in z.
        Point3DDouble top = reader.GetVertex(4);
        EXPECT_EQ(top.y(), 0.0);
        EXPECT_EQ(top.z(), 30.0);
        EXPECT_EQ(reader.GetNumberOfExtraPoints(), c.announced) << c.trailer;
        // Starting from -1 shows that an index one past the last point writes zeros.
        double x = -1, y = -1, z = -1;
        reader.GetExtraPoint(c.present, x, y, z);
        EXPECT_EQ(x + y + z, 0.0);
        if (c.present > 0) {
            reader.GetExtraPoint(0, x, y, z);
            EXPECT_EQ(z, 3.0);
        }
    }
}

TEST_F(PlgReaderTest, APolygonOfManyVerticesKeepsThemAll) {
    std::string text = "ring 12 1\n";
    // The x values differ, so no two corners can merge and 12 must remain.
    for (int i = 0; i < 12; ++i) text += std::to_string(i) + " " + std::to_string(i * i) + " 0\n";
    text += "1 12";
    for (int i = 0; i < 12; ++i) text += " " + std::to_string(i);
    std::string path = Write(text + "\n");
    PlgFileReader reader(path.c_str());
    std::unique_ptr<ThreeDShape> shape(reader.GetShape());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetFace(0)->NumVertices(), 12);
    EXPECT_EQ(shape->GetNumVertices(), 12);
}

TEST_F(PlgReaderTest, DamagedFilesGive404AndNoCrash) {
    // Among these are a missing count, too few vertices, an index past the last vertex, a negative
    // corner count and numbers too large for 32 bits.
    std::vector<std::string> cases = {"",
                                      "house\n",
                                      "house 3 1\n0 0 0\n",
                                      "house 2 1\n0 0 0\n1 1 1\n1 3 0 1 2\n",
                                      "house 99999999999 1\n",
                                      "house 3 1\n0 0 0\n1 0 0\n0 1 0\n1 -5 0 1 2\n",
                                      "house 1 0\n99999999999999 0 0\n"};
    // Truncated at every line.
    std::string whole = kObject;
    for (std::size_t at = whole.find('\n'); at != std::string::npos; at = whole.find('\n', at + 1))
        cases.push_back(whole.substr(0, at + 1));
    // A fixed seed gives the same damaged files on each run.
    std::mt19937 random(11);
    for (int i = 0; i < 100; ++i) {
        std::string garbage = whole;
        for (int k = 0; k < 10; ++k)
            garbage[random() % garbage.size()] = static_cast<char>(random());
        cases.push_back(garbage);
    }
    for (const std::string& text : cases) {
        boxes->clear();
        std::string path = Write(text);
        PlgFileReader reader(path.c_str());
        try {
            // Damage may still leave a readable object, so a shape passes too; a refusal has to
            // show message 404 exactly once.
            std::unique_ptr<ThreeDShape> shape(reader.GetShape());
            EXPECT_TRUE(shape);
        } catch (const CFileException&) {
            EXPECT_EQ(boxes->countString(404), 1) << text;
        }
    }
    // Complete but cut objects are refused.
    for (std::size_t i = 1; i < 7; ++i) {
        boxes->clear();
        std::string path = Write(cases[i]);
        PlgFileReader reader(path.c_str());
        EXPECT_THROW(reader.GetShape(), CFileException) << cases[i];
        EXPECT_EQ(boxes->countString(404), 1);
    }
}

TEST_F(PlgReaderTest, AMissingFileThrowsWithoutAMessage) {
    // The open fails before the kernel is asked to parse, and message 404 belongs to a failed
    // parse.
    PlgFileReader reader("/nonexistent/shape.plg");
    EXPECT_THROW(reader.GetShape(), CFileException);
    EXPECT_EQ(boxes->shown().size(), 0u);
}

TEST_F(PlgReaderTest, TheKernelRunsWhileAnyReaderLives) {
    EXPECT_FALSE(renderKernelIsRunning());
    // Neither file needs to exist, since construction reads nothing.
    auto a = std::make_unique<PlgFileReader>("a.plg");
    auto b = std::make_unique<PlgFileReader>("b.plg");
    EXPECT_TRUE(renderKernelIsRunning());
    a.reset();
    EXPECT_TRUE(renderKernelIsRunning());
    b.reset();
    EXPECT_FALSE(renderKernelIsRunning());
}

TEST_F(PlgReaderTest, FillsTheWorldObject) {
    std::string path = Write(std::string(kObject) + "pairs 0\npoints 1\n1 2 3\n");
    WorldObject world;
    PlgFileReader::ReadInto(world, path.c_str());
    ASSERT_TRUE(world.GetShape());
    EXPECT_EQ(world.GetShape()->GetNumFaces(), 2);
    ASSERT_TRUE(world.GetExtraPoints());
    EXPECT_EQ(world.GetExtraPoints()->count(), 1);

    WorldObject broken;
    // ReadInto catches the exception itself and leaves the world object without a shape.
    PlgFileReader::ReadInto(broken, "/nonexistent/shape.plg");
    EXPECT_FALSE(broken.HasShape());
}

}  // namespace
