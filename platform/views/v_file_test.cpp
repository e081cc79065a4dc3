/*
 * Tests the file stream on real files in a temporary folder, then the memory stream on its own.
 * The file tests write, reopen and read back, checking block sizes, line ends, seeking, access by
 * mode and truncation; the memory tests check growth, clamped seeks and splitting.
 */
#include "platform/views/v_file.h"

#include "platform/testsupport/temp_folder.h"
#include "platform/win32/lfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class FileStream : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "other");
        path_ = (dir_ / "data.bin").string();
    }
    // The observer set in the block test refers to a local vector, so it must not outlive that
    // test.
    void TearDown() override { win32::setWriteObserver(nullptr); }
    // folder_ is declared before dir_ because dir_ is initialised from it.
    testsupport::TempFolder folder_{"vfile-test"};
    std::filesystem::path dir_ = folder_.path();
    std::string path_;
};

TEST_F(FileStream, WritesReachTheFileInBlocksOf1024) {
    std::vector<int> blocks;
    win32::setWriteObserver([&](int, int count, int) { blocks.push_back(count); });
    VFile f(path_.c_str());
    ASSERT_TRUE(f.open(0));
    std::string data(3000, 'x');
    // Byte by byte and in one block: the disk sees the same blocks.
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(f.putc(data[i]));
    EXPECT_EQ(f.write(data.data(), 1500), 1500);
    // The blocks went out at bytes 1025 and 2049; the last 952 wait in the buffer for close().
    EXPECT_EQ(blocks, (std::vector<int>{1024, 1024}));
    EXPECT_TRUE(f.close());
    EXPECT_EQ(blocks, (std::vector<int>{1024, 1024, 952}));
    EXPECT_EQ(std::filesystem::file_size(path_), 3000u);
}

TEST_F(FileStream, LinesAndReading) {
    VFile f(path_.c_str());
    ASSERT_TRUE(f.open(0));
    // Three characters and a two-byte line end make 5; with 3 and 2 from the next lines the file
    // has 10 bytes.
    EXPECT_EQ(f.putLine("abc"), 5);
    EXPECT_EQ(f.putLine("Bc\n"), 3);  // already ends in LF
    EXPECT_EQ(f.putLine(""), 2);
    EXPECT_EQ(f.read(nullptr, 1), 0);  // opened for writing only
    ASSERT_TRUE(f.close());

    ASSERT_TRUE(f.open(2));
    EXPECT_EQ(f.size(), 10);
    char line[51];
    EXPECT_EQ(f.getLine(line, 50), 3);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(f.getLine(line, 50), 2);
    EXPECT_STREQ(line, "Bc");
    EXPECT_EQ(f.getLine(line, 50), 0);
    EXPECT_EQ(f.getc(), -1);
    EXPECT_EQ(f.getLine(line, 50), 0);
    EXPECT_TRUE(f.atEnd());
    EXPECT_EQ(f.write("x", 1), 0);  // opened for reading only
    EXPECT_EQ(f.seek(-10), 0);
    EXPECT_EQ(f.getc(), 'a');
}

TEST_F(FileStream, ReadAcrossBlocksAndSeek) {
    std::string data;
    for (int i = 0; i < 5000; ++i) data += char('a' + i % 26);
    {
        // The file closes with this scope, so the data is written out before it is reopened.
        VFile f(path_.c_str());
        ASSERT_TRUE(f.open(0));
        ASSERT_EQ(f.write(data.data(), int(data.size())), 5000);
    }
    VFile f(path_.c_str());
    ASSERT_TRUE(f.open(6));
    std::string back(5000, '\0');
    EXPECT_EQ(f.read(back.data(), 10), 10);
    // The first read left 1014 bytes in the buffer; this one takes them, reads 3072 directly and
    // gets the last 904 through a refill.
    EXPECT_EQ(f.read(back.data() + 10, 4990), 4990);
    EXPECT_EQ(back, data);
    EXPECT_EQ(f.read(back.data(), 1), 0);
    EXPECT_EQ(f.seek(3000), 3000);
    EXPECT_EQ(f.getc(), data[3000]);
    EXPECT_EQ(f.seek(-1), 4999);
    EXPECT_EQ(f.seek(9000), 5000);
    // Overwrite inside the file, then read it back.
    f.seek(100);
    f.write("ZZ", 2);
    // 99 lies before the buffer, which now starts at 100, so this seek flushes ZZ before the block
    // is read again.
    f.seek(99);
    EXPECT_EQ(f.getc(), data[99]);
    EXPECT_EQ(f.getc(), 'Z');
    EXPECT_TRUE(f.close());
    EXPECT_EQ(std::filesystem::file_size(path_), 5000u);
}

TEST_F(FileStream, OpenFailsAndAlternateDirectory) {
    std::string name = (dir_ / "missing.bin").string();
    VFile f(name.c_str());
    EXPECT_FALSE(f.open(2));
    EXPECT_TRUE(f.isEmpty());  // a file that could not be opened
    std::FILE* g = std::fopen((dir_ / "other" / "missing.bin").c_str(), "wb");
    std::fputs("hi", g);
    std::fclose(g);
    f.setAlternateDirectory((dir_ / "other").c_str());
    ASSERT_TRUE(f.open(2));
    EXPECT_FALSE(f.isEmpty());
    EXPECT_EQ(f.getc(), 'h');
    f.close();
    std::fclose(std::fopen((dir_ / "other" / "missing.bin").c_str(), "wb"));
    // name() has been the path in other since the first success, so this opens it directly, now
    // with no bytes.
    ASSERT_TRUE(f.open(2));
    EXPECT_TRUE(f.isEmpty());
    f.close();
    EXPECT_FALSE(f.open(99));
}

TEST_F(FileStream, SetLengthCutsTheFile) {
    VFile f(path_.c_str());
    ASSERT_TRUE(f.open(0));
    f.write(std::string(3000, 'q').data(), 3000);
    ASSERT_TRUE(f.close());
    ASSERT_TRUE(f.open(6));
    EXPECT_TRUE(f.setLength(100));
    EXPECT_EQ(f.tell(), 100);
    EXPECT_EQ(f.size(), 100);
    ASSERT_TRUE(f.close());
    EXPECT_EQ(std::filesystem::file_size(path_), 100u);
}

TEST(MemoryStream, GrowsByHalfThenByTenThousand) {
    VStream s(2);
    std::vector<int> capacities;
    for (int i = 0; i < 13; ++i) {
        s.putc('a');
        if (capacities.empty() || capacities.back() != s.capacity())
            capacities.push_back(s.capacity());
    }
    // Each step adds half, rounded down: 9 + 4 gives 13.
    EXPECT_EQ(capacities, (std::vector<int>{2, 3, 4, 6, 9, 13}));

    VStream big(40000);
    for (int i = 0; i <= 40000; ++i) big.putc('b');
    // Half of 40000 would be 20000, but byte 40001 adds only 10000.
    EXPECT_EQ(big.capacity(), 50000);

    VStream empty;
    empty.putc('x');
    EXPECT_EQ(empty.capacity(), 50);
    // A block that does not fit grows to exactly what it needs.
    std::string block(70, 'y');
    empty.write(block.data(), 70);
    // 1 byte and 70 more need 71; growing 50 by half would have given 75.
    EXPECT_EQ(empty.capacity(), 71);
}

TEST(MemoryStream, SeekClampsAndSplit) {
    VStream s;
    std::string data(100, 'z');
    s.write(data.data(), 100);
    EXPECT_EQ(s.seek(-10), 90);
    EXPECT_EQ(s.seek(-200), 0);
    EXPECT_EQ(s.seek(500), 100);
    s.seek(60);
    std::unique_ptr<VStream> tail(s.split(40));
    ASSERT_TRUE(tail);
    EXPECT_EQ(s.length(), 40);
    EXPECT_EQ(tail->length(), 60);
    // The position 60 lies 20 bytes into the tail, which starts at 40.
    EXPECT_EQ(tail->position(), 20);
    EXPECT_TRUE(s.ungetc('q'));
    EXPECT_FALSE(s.ungetc(0xFF));
}

}  // namespace
