/*
 * Checks the bytes TextFileWriter produces and how it reports failure. One test writes under a
 * locale with a decimal comma and reads the file back, one compares the direct number conversions
 * with the printf-style ones over chosen and random values, and one writes to a device that is
 * always full.
 */
#include "services/text_file_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>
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
    // The locale may not be installed; setlocale then returns null and changes nothing, and the
    // checks that need a comma are passed over.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    {
        TextFileWriter file;
        ASSERT_TRUE(file.Open(path));
        file.Printf("v %g %g\n", 1.5, -0.25);
        EXPECT_TRUE(!comma || TextFileWriter::Format("%.1f", 0.5) == "0.5");
        file.Write("a\nb\n\n");
        // Exceeds the 512 bytes of FormatInto's buffer and so runs its second pass. Without a "\n"
        // the last line must get no CR LF.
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

// The appended numbers are the text of "%g" and "%i", whatever the size,
// sign and rounding of the number.
TEST(TextFileWriter, AppendedNumbersAreWhatTheFormatGives) {
    // Several cases sit where %g changes form: 1e-4 gives 0.0001 but 1e-5 gives 1e-05, and
    // 999999.5 rounds up to 1e+06. 123456.5 is an exact tie and goes to the even 123456.
    const double cases[] = {0.0,
                            -0.0,
                            1.0,
                            -2.5,
                            0.1 + 0.2,
                            1e-5,
                            1e-4,
                            99999.95,
                            999999.5,
                            1234567.0,
                            123456.5,
                            0.000123456789,
                            1e300,
                            -1e-300,
                            5e-324,
                            2.2250738585072014e-308,
                            1.0 / 3.0,
                            65536.0,
                            0.001 * 7,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    for (double v : cases) {
        std::string out;
        TextFileWriter::AppendNumber(out, v);
        EXPECT_EQ(out, TextFileWriter::Format("%g", v)) << v;
    }
    // A fixed seed, so that a failure can be repeated.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    for (int i = 0; i < 20000; ++i) {
        // Six significant digits and a half: the rounding boundaries too.
        double v = mantissa(random) * std::pow(10.0, exponent(random));
        // Puts a 5 in the seventh decimal: 0.123456 becomes 0.1234565, a near tie right after the
        // sixth significant digit.
        if (i % 4 == 0) v = std::round(v * 1e6) / 1e6 + 5e-7;
        std::string out;
        TextFileWriter::AppendNumber(out, v);
        ASSERT_EQ(out, TextFileWriter::Format("%g", v)) << v;
    }
    for (long n : {0L, -1L, 7L, 2147483647L, -2147483647L - 1}) {
        std::string out = "f ";
        TextFileWriter::AppendInteger(out, n);
        EXPECT_EQ(out, "f " + TextFileWriter::Format("%li", n));
    }
}

TEST(TextFileWriter, AFailedWriteThrowsDiskFull) {
    TextFileWriter file;
    // Opening this Linux device succeeds and writing to it fails. As the stream buffers, the
    // exception may come from the loop or from Close, and the test accepts both.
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
