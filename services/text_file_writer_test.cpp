#include "services/text_file_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/mfc/c_file_exception.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/testsupport/test_bytes.h"

namespace {

TEST(TextFileWriter, LinesEndInCrLfAndNumbersUseThePoint) {
    testsupport::TempFolder dir;
    const std::string path = dir.file("out.txt");
    // A user's locale with a decimal comma changes nothing in the file.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    {
        TextFileWriter file;
        ASSERT_TRUE(file.Open(path));
        file.Printf("v %g %g\n", 1.5, -0.25);
        EXPECT_TRUE(!comma || TextFileWriter::Format("%.1f", 0.5) == "0.5");
        file.Write("a\nb\n\n");
        file.Printf("%s", std::string(1000, 'x').c_str());  // longer than a line buffer
        file.Close();
    }
    if (comma) {
        EXPECT_EQ(TextFileWriter::Format("%.1f", 2.5), "2.5");
    }
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(testsupport::readFile(path),
              "v 1.5 -0.25\r\na\r\nb\r\n\r\n" + std::string(1000, 'x'));
}

TEST(TextFileWriter, AFailedWriteThrowsDiskFull) {
    TextFileWriter file;
    ASSERT_TRUE(file.Open("/dev/full"));
    try {
        for (int i = 0; i < 10000; ++i) file.Printf("line %d\n", i);
        file.Close();
        ADD_FAILURE() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.cause(), CFileException::diskFull);
    }
    TextFileWriter closed;
    EXPECT_THROW(closed.Write("x"), CFileException);
}

}  // namespace
