/*
 * Runs the writer against real files in a scratch directory and compares the result byte for byte.
 * The cases cover a filled table, one with no rows, a writer without a model, and a path that
 * cannot be opened. Points and photographs come from the shared fixture, and the model reads them
 * through its project and agent.
 */
#include "table/table_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/project_test_support.h"
#include "platform/mfc/c_file_exception.h"
#include "table/edit_table_model.h"
#include "table/table_test_support.h"

namespace {

// Binary mode keeps the carriage returns, so line ends are compared too.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(TableFileWriter, WritesTheTableInItsOrderAgainstTheGoldenFile) {
    // Nine photographs are needed because the first point is marked on indexes 0 to 8.
    tabletest::Fixture f(9);
    f.Add({1, 2, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}});
    f.Add({-0.5, 10.25, 0, {0}});
    f.Add({4, 4, 4, {0}}, false);  // no coordinates: no row
    EditTableModel model(&f.agent, &f.project);
    project_test::Scratch scratch;
    const std::string path = scratch.Path("table.txt");
    TableFileWriter writer(&model, path, TableFileWriter::UnitsText(f.project.GetUnits()),
                           TableFileWriter::ScaleStateText(f.project));
    // The first point's text is longer than the minimum of 15, so the golden file also covers a
    // widened column.
    EXPECT_EQ(writer.PhotosWidth(), 17);
    ASSERT_EQ(writer.Write(), 1);
    EXPECT_EQ(Read(path), Read(VANTREL_TABLE_TESTDATA "/point_table.txt"));
}

TEST(TableFileWriter, AnEmptyTableHasTheHeaderAndTitlesOnly) {
    tabletest::Fixture f;
    EditTableModel model(&f.agent, &f.project);
    project_test::Scratch scratch;
    const std::string path = scratch.Path("empty.txt");
    // Must be set before the writer is built, since the scale state text is worked out for the
    // constructor.
    f.project.SetControlFrameFlag(1);
    TableFileWriter writer(&model, path, "mm", TableFileWriter::ScaleStateText(f.project));
    EXPECT_EQ(writer.PhotosWidth(), 15);
    ASSERT_EQ(writer.Write(), 1);
    EXPECT_EQ(Read(path),
              "Project Scale State: Control based\r\nProject Units: mm\r\n\r\n"
              "      ID              X              Y              Z         Photos"
              "      Tightness   Angle\r\n");
    // A default-made writer has a null model, so Write returns before it touches a file.
    EXPECT_EQ(TableFileWriter().Write(), 0);
    EXPECT_EQ(TableFileWriter().PhotosWidth(), 15);
}

TEST(TableFileWriter, AFileThatCannotBeMadeThrowsAndLeavesNothing) {
    tabletest::Fixture f;
    EditTableModel model(&f.agent, &f.project);
    project_test::Scratch scratch;
    // The directory "missing" is not created, which makes opening fail.
    const std::string path = scratch.Path("missing/table.txt");
    TableFileWriter writer(&model, path, "m", "Not scaled");
    EXPECT_THROW(writer.Write(), CFileException);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
