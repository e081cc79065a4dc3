/*
 * Checks reading, editing and caching of profile files against real files on disk. The fixture
 * holds one test file: put sets its bytes, get reads a value through the Win32 form, and contents
 * returns the raw bytes, so the tests can compare the file exactly as well as the values read from
 * it. The last test covers how paths are chosen from the environment and needs no file.
 */
#include "platform/win32/profile.h"

#include "platform/testsupport/scoped_environment.h"
#include "platform/testsupport/scoped_file_size_limit.h"
#include "platform/win32/profile_test_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

class ProfileTest : public ::testing::Test {
  protected:
    // An empty folder name means the test file could not be set up, so the test stops before it
    // works on a wrong path.
    void SetUp() override { ASSERT_FALSE(file.dir.empty()); }
    void put(const std::string& text) { file.put(text); }
    std::string contents() const { return file.contents(); }
    // The default "DEF" differs from the values the tests store, so a missing key cannot be
    // mistaken for an empty one. Values longer than 149 characters would be cut.
    std::string get(const char* section, const char* key, const char* def = "DEF") {
        char buffer[150];
        win32::GetPrivateProfileStringA(section, key, def, buffer, sizeof buffer, path.c_str());
        return buffer;
    }

    win32::ProfileTestFile file;
    // These refer into file and so must be declared after it, since members are initialised in
    // order of declaration.
    const std::string& dir = file.dir;
    const std::string& path = file.path;
};

TEST_F(ProfileTest, ReadsByCaseInsensitiveSectionAndKey) {
    // The text mixes the cases the parser must tell apart: an entry before the first header,
    // blanks around '=', a key with parentheses and a comma, quoted blanks, a line without '=' and
    // a header repeated in another letter case.
    put("; settings\r\n"
        "top=ignored\r\n"
        "[General]\r\n"
        "path = /data/projects \r\n"
        "AckDDECommands(0,1)=1\r\n"
        "Empty=\r\n"
        "Quoted=\"  a b  \"\r\n"
        "NoEquals line\r\n"
        "[Colors]\r\n"
        "SelectionColor=7\r\n"
        "[general]\r\n"
        "second=shadowed\r\n");
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"General", "path", "/data/projects"},
        {"GENERAL", "PATH", "/data/projects"},
        {"General", "ackddecommands(0,1)", "1"},
        {"General", "AckDDECommands", "DEF"},
        {"General", "Empty", ""},
        {"General", "Quoted", "  a b  "},
        {"General", "NoEquals line", "DEF"},
        {"General", "SelectionColor", "DEF"},
        {"colors", "selectioncolor", "7"},
        {"General", "top", "DEF"},
        {"Missing", "path", "DEF"},
        // A repeated header: the first section with the name is the one read.
        {"General", "second", "DEF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(get(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(ProfileTest, MissingKeyAgainstEmptyValue) {
    put("[S]\nEmpty=\n");
    EXPECT_EQ(win32::readProfileString(path, "S", "Empty"), std::optional<std::string>(""));
    // Through the Win32 form both would look empty with an empty default; the optional keeps an
    // absent key apart from an empty value.
    EXPECT_EQ(win32::readProfileString(path, "S", "Absent"), std::nullopt);
    EXPECT_EQ(win32::readProfileString(dir + "/none.ini", "S", "Empty"), std::nullopt);
}

TEST_F(ProfileTest, BufferCutsAndListsNames) {
    put("[A]\nlong=0123456789\nk2=x\n[B]\n");
    char small[5];
    // Five bytes hold four characters and the NUL, and the count returned leaves out the NUL.
    EXPECT_EQ(win32::GetPrivateProfileStringA("A", "long", "", small, 5, path.c_str()), 4);
    EXPECT_STREQ(small, "0123");

    char list[64];
    int n = win32::GetPrivateProfileStringA("A", nullptr, "", list, sizeof list, path.c_str());
    // The count includes the NUL after each name, 5 + 3 = 8, but not the one that ends the list,
    // which is checked on its own below. The explicit length keeps the inner NULs in the expected
    // text.
    EXPECT_EQ(std::string(list, std::size_t(n)), std::string("long\0k2\0", 8));
    EXPECT_EQ(list[n], '\0');
    n = win32::GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, path.c_str());
    EXPECT_EQ(std::string(list, std::size_t(n)), std::string("A\0B\0", 4));
}

TEST_F(ProfileTest, WriteKeepsEveryOtherByte) {
    const std::string before =
        "; Vantrel settings\r\n"
        "\r\n"
        "[General]\r\n"
        "Path = /old \r\n"
        "  ; a comment inside\r\n"
        "helpfile=vtrl.hlp\r\n"
        "\r\n"
        "[Process]\r\n"
        "sxw=1.0\r\n";
    put(before);
    ASSERT_TRUE(win32::WritePrivateProfileStringA("general", "PATH", "/new", path.c_str()));
    std::string expected = before;
    // The five characters replaced include the blank after "/old", because a write drops blanks
    // behind the old value. The key stays "Path" although the call says "PATH".
    expected.replace(expected.find("/old "), 5, "/new");
    EXPECT_EQ(contents(), expected);

    // A new key goes after the last entry of its section, in the file's line ends.
    ASSERT_TRUE(win32::WritePrivateProfileStringA("General", "StatusBarTimer", "-1", path.c_str()));
    // The offset of 2 steps over the line end of the helpfile line, so the new key is expected
    // above the blank line, not below it.
    expected.insert(expected.find("\r\n\r\n[Process]") + 2, "StatusBarTimer=-1\r\n");
    EXPECT_EQ(contents(), expected);

    // A new section goes at the end.
    ASSERT_TRUE(win32::WritePrivateProfileStringA("Colors", "SelectionColor", "7", path.c_str()));
    expected += "[Colors]\r\nSelectionColor=7\r\n";
    EXPECT_EQ(contents(), expected);
    EXPECT_EQ(get("Colors", "SelectionColor"), "7");
}

TEST_F(ProfileTest, WriteIntoFileWithoutFinalLineEnd) {
    put("[A]\nx=1");
    ASSERT_TRUE(win32::WritePrivateProfileStringA("A", "y", "2", path.c_str()));
    // The old last line gains an LF before the new key is added; otherwise the two would join into
    // "x=1y=2".
    EXPECT_EQ(contents(), "[A]\nx=1\ny=2\n");
    ASSERT_TRUE(win32::WritePrivateProfileStringA("A", "x", "3", path.c_str()));
    EXPECT_EQ(contents(), "[A]\nx=3\ny=2\n");
}

TEST_F(ProfileTest, ByteOrderMarkBeforeTheFirstSection) {
    put("\xEF\xBB\xBF[General]\r\npath=/data\r\n");
    EXPECT_EQ(get("General", "path"), "/data");
    ASSERT_TRUE(win32::WritePrivateProfileStringA("General", "path", "/x", path.c_str()));
    // The mark must not hide the header from the lookup, or the write would add a second [General]
    // at the end, and it must still be the first thing in the file.
    EXPECT_EQ(contents(), "\xEF\xBB\xBF[General]\r\npath=/x\r\n");
}

TEST_F(ProfileTest, RemovesKeysAndSections) {
    put("[A]\nx=1\ny=2\n[B]\nz=3\n");
    ASSERT_TRUE(win32::WritePrivateProfileStringA("A", "x", nullptr, path.c_str()));
    EXPECT_EQ(contents(), "[A]\ny=2\n[B]\nz=3\n");
    // A null key takes the whole section up to the next header. The name is given in lower case to
    // show that removal ignores case as well.
    ASSERT_TRUE(win32::WritePrivateProfileStringA("a", nullptr, nullptr, path.c_str()));
    EXPECT_EQ(contents(), "[B]\nz=3\n");
    // The flush call of every write.
    EXPECT_TRUE(win32::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str()));
    EXPECT_EQ(contents(), "[B]\nz=3\n");
}

TEST_F(ProfileTest, CreatesFileAndFolders) {
    // Neither "a" nor "b" exists yet, so the write has to create two levels of folders before the
    // file.
    std::string nested = dir + "/a/b/new.ini";
    ASSERT_TRUE(win32::WritePrivateProfileStringA("General", "k", "v", nested.c_str()));
    EXPECT_EQ(win32::readProfileString(nested, "General", "k"), std::optional<std::string>("v"));
}

TEST_F(ProfileTest, RefusesTextThatWouldChangeTheFile) {
    put("[A]\nx=1\n");
    const std::string before = contents();
    // Written as it stands, this value would add a section [B] to the file.
    EXPECT_FALSE(win32::WritePrivateProfileStringA("A", "x", "1\n[B]\ny=2", path.c_str()));
    EXPECT_FALSE(win32::WritePrivateProfileStringA("A", "k=v", "1", path.c_str()));
    // A line "[B]=1" would be read back as a header, not as a key.
    EXPECT_FALSE(win32::WritePrivateProfileStringA("A", "[B]", "1", path.c_str()));
    EXPECT_FALSE(win32::WritePrivateProfileStringA("A]x", "k", "1", path.c_str()));
    // An empty key is refused, unlike a null one, which would remove the section.
    EXPECT_FALSE(win32::WritePrivateProfileStringA("A", "", "1", path.c_str()));
    EXPECT_EQ(contents(), before);
}

TEST_F(ProfileTest, FailedWriteLeavesFileIntact) {
    // The padding brings the file to 209 bytes. The new text is just as long, so it cannot fit
    // under the limit of 100 bytes set below.
    const std::string before = "[A]\nx=1\n" + std::string(200, ';') + "\n";
    put(before);
    // A file-size limit makes the write of the new file fail, for any user.
    bool written = false;
    {
        // The limit has its own scope so that it is lifted before the checks read the file and the
        // folder.
        testsupport::ScopedFileSizeLimit limit(100);
        written = win32::WritePrivateProfileStringA("A", "x", "2", path.c_str());
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(contents(), before);
    // Finding only test.ini shows that the half-written temporary file was removed after the
    // failure.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename(), "test.ini");
}

TEST_F(ProfileTest, UnreadableFileIsNotReplaced) {
    fs::create_directory(path);  // a folder where the file should be cannot be read
    // The write must stop at the failed read; taking the folder for an empty file would lead it on
    // to replace the path.
    EXPECT_FALSE(win32::WritePrivateProfileStringA("A", "x", "2", path.c_str()));
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(ProfileTest, WriteThroughSymbolicLinkKeepsLinkAndMode) {
    put("[A]\nx=1\n");
    // The rename puts a new file in place of the old one, so the mode survives only if it is
    // copied. 0600 differs from the 0644 of new files, which makes a missed copy show up.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    std::string link = dir + "/link.ini";
    fs::create_symlink(path, link);
    ASSERT_TRUE(win32::WritePrivateProfileStringA("A", "x", "2", link.c_str()));
    // A rename over the link's own path would have left a plain file there and the old text in the
    // target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(), "[A]\nx=2\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ProfileTest, ReadsAgainWhatChangedOnDisk) {
    // A file last changed a while ago is parsed once and then kept; wait out
    // the time in which the file system's clock could not tell two changes
    // apart, so that the reads below come from the kept copy.
    put("[S]\nk=1\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(get("S", "k"), "1");
    EXPECT_EQ(get("S", "k"), "1");

    // Changed in place to the same size, the way an editor may.
    put("[S]\nk=2\n");
    // The size and the file are the same as before, so the modification time has to reveal this
    // change.
    EXPECT_EQ(get("S", "k"), "2");
    // Changed again at once, its modification time put back: a change that
    // recent is read afresh.
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    put("[S]\nk=3\n");
    const timespec times[2] = {st.st_atim, st.st_mtim};
    // With size, file and time all as at the last read, the stamp no longer shows the change. The
    // read below gets 3 only because the kept copy was marked recent and is not reused.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(get("S", "k"), "3");

    // A value written by the program is read back at once.
    ASSERT_TRUE(win32::WritePrivateProfileStringA("S", "k", "4", path.c_str()));
    EXPECT_EQ(get("S", "k"), "4");
    ASSERT_TRUE(win32::WritePrivateProfileStringA("S", "j", "5", path.c_str()));
    // Read again after the write of "j" to show that the fresh copy still holds the value written
    // before it.
    EXPECT_EQ(get("S", "k"), "4");
    EXPECT_EQ(get("S", "j"), "5");

    fs::remove(path);
    // A removed file must also drop its kept lines, so the default comes back instead of the last
    // value.
    EXPECT_EQ(get("S", "k"), "DEF");
    put("[S]\nk=6\n");
    EXPECT_EQ(get("S", "k"), "6");
}

TEST(ProfilePath, BareNamesLieInTheConfigFolder) {
    {
        testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(win32::profilePath("vtrl3.ini"), "/cfg/vtrl3.ini");
        EXPECT_EQ(win32::profilePath("/tmp/x.ini"), "/tmp/x.ini");
        // The '/' in "./x.ini" is enough for it to be used as it stands, relative to the working
        // folder.
        EXPECT_EQ(win32::profilePath("./x.ini"), "./x.ini");
    }
    testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", "relative");  // not absolute: ignored
    testsupport::ScopedEnvironment home("HOME", "/home/u");
    EXPECT_EQ(win32::profilePath("vtrl3.ini"), "/home/u/.config/vtrl3.ini");
}

}  // namespace
