/*
 * Checks the settings store against a settings file of the fixture's own, comparing what the store
 * reads from it and what the file holds after the store's writes. The fixture's environment
 * variable leads the bare name to that file, so the test of the ordinary lookup drops the variable
 * first. Other tests cover the swapping of the global store and the assertion for a store without
 * a file name.
 */
#include "services/preferences.h"

#include "platform/testsupport/scoped_environment.h"
#include "platform/win32/profile_test_file.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A settings file of its own in a fresh folder, named by VANTREL_INI.
class PreferencesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(file.dir.empty()); }
    void Put(const std::string& text) { file.put(text); }
    std::string Contents() const { return file.contents(); }

    // The order of these members matters: path refers into file, and ini is built from path, so
    // file has to be constructed first and destroyed last.
    win32::ProfileTestFile file{"vtrl3.ini"};
    const std::string& dir = file.dir;
    const std::string& path = file.path;
    // Optional, so that a test can end the variable's scope early with reset().
    std::optional<testsupport::ScopedEnvironment> ini{std::in_place, "VANTREL_INI", path};
    Preferences prefs{"vtrl3.ini"};
};

TEST_F(PreferencesTest, TypedReadsWithDefaults) {
    Put("[General]\n"
        "path=/data\n"
        "Timer=12abc\n"
        "Word=abc\n"
        "Empty=\n"
        "Size=2.5e3\n"
        "Big=99999999999\n"
        "[Colors]\n"
        "Selection=255128000\n"
        "Bright=999999999\n"
        "Short=7\n"
        "[ProjectViewer(3D_Viewer)]\n"
        "PointSizePercent(0.01-100.0)=1.5\n");
    EXPECT_EQ(prefs.GetString("path", "x"), "/data");
    EXPECT_EQ(prefs.GetString("Empty", "x"), "");
    EXPECT_EQ(prefs.GetString("Absent", "x"), "x");
    EXPECT_EQ(prefs.GetString("Absent", nullptr), "");
    EXPECT_EQ(prefs.GetInt("Absent", 7), 7);
    EXPECT_EQ(prefs.GetInt("Timer", 7), 12);
    EXPECT_EQ(prefs.GetInt("Word", 7), 0);
    EXPECT_EQ(prefs.GetInt("Empty", 7), 0);
    EXPECT_EQ(prefs.GetInt("Big", 7), 2147483647);
    // The key exists in General, but a named section that is missing does not fall back to it.
    EXPECT_EQ(prefs.GetInt("path", 7, "Missing"), 7);
    EXPECT_DOUBLE_EQ(prefs.GetReal("Size", 1.0), 2500.0);
    EXPECT_DOUBLE_EQ(prefs.GetReal("Empty", 1.0), 0.0);
    EXPECT_DOUBLE_EQ(prefs.GetReal("Word", 1.0), 0.0);
    // A small default survives (its "%lf" text would be 0.000000).
    EXPECT_DOUBLE_EQ(prefs.GetReal("Absent", 5e-9), 5e-9);
    // The file spells this key PointSizePercent, so the read also shows that the case of keys is
    // ignored.
    EXPECT_DOUBLE_EQ(prefs.GetReal("pointsizepercent(0.01-100.0)", 0.5, "ProjectViewer(3D_Viewer)"),
                     1.5);

    EXPECT_EQ(prefs.GetColor("Selection", VColor(), "Colors"), VColor(255, 128, 0));
    // 999999999 splits into three components of 999, each held at 255.
    EXPECT_EQ(prefs.GetColor("Bright", VColor(), "Colors"), VColor(255, 255, 255));
    // The key is present, so the default plays no part: 7 counts as 000000007.
    EXPECT_EQ(prefs.GetColor("Short", VColor(9, 9, 9), "Colors"), VColor(0, 0, 7));
    EXPECT_EQ(prefs.GetColor("Absent", VColor(1, 2, 3), "Colors"), VColor(1, 2, 3));
}

TEST_F(PreferencesTest, MissingFileGivesDefaultsAndWriteCreatesIt) {
    EXPECT_EQ(prefs.GetInt("NumCameras", 0, "Cameras"), 0);
    EXPECT_EQ(prefs.GetString("helpfile", "vtrl.hlp"), "vtrl.hlp");
    ASSERT_TRUE(prefs.PutReal("sxw", 0.5, "Process"));
    ASSERT_TRUE(prefs.PutInt("NumCameras", 2, "Cameras"));
    ASSERT_TRUE(prefs.PutString("path", "/home/u/projects"));  // no section: General
    // New sections are appended in the order of the writes, and 0.5 is stored with six decimals.
    EXPECT_EQ(
        Contents(),
        "[Process]\nsxw=0.500000\n[Cameras]\nNumCameras=2\n[General]\npath=/home/u/projects\n");
    EXPECT_EQ(prefs.GetString("path", "", "general"), "/home/u/projects");
    EXPECT_DOUBLE_EQ(prefs.GetReal("SXW", 0, "PROCESS"), 0.5);
}

TEST_F(PreferencesTest, WritingAKeyKeepsEveryOtherLine) {
    // Carriage returns, both comment styles, the blank line and the spaces around the equals sign
    // all have to survive the writes.
    const std::string before =
        "; Vantrel 3 settings\r\n"
        "[General]\r\n"
        "path=C:\\old\r\n"
        "AckDDECommands(0,1)=0\r\n"
        "# kept as written\r\n"
        "\r\n"
        "[Colors]\r\n"
        "SelectionColor = 7\r\n";
    Put(before);
    ASSERT_TRUE(prefs.PutInt("AckDDECommands(0,1)", 1));
    ASSERT_TRUE(prefs.PutInt("selectioncolor", 4, "COLORS"));
    std::string expected = before;
    // Offset 6 from the bracket is the digit after the equals sign. Only the two value digits
    // change, so the key keeps its spelling SelectionColor although the write names it in lower
    // case.
    expected.replace(expected.find("(0,1)=0") + 6, 1, "1");
    expected.replace(expected.find("= 7") + 2, 1, "4");
    EXPECT_EQ(Contents(), expected);
    EXPECT_EQ(prefs.GetInt("AckDDECommands(0,1)", 0), 1);
}

TEST_F(PreferencesTest, LongValuesAreReadWhole) {
    // At 301 characters, the value would be cut short by a read through a 256-byte buffer.
    const std::string longPath = "/" + std::string(300, 'p');
    ASSERT_TRUE(prefs.PutString("path", longPath.c_str()));
    EXPECT_EQ(prefs.GetString("path", ""), longPath);
}

TEST_F(PreferencesTest, FileNames) {
    EXPECT_EQ(prefs.GetPath(), path);  // VANTREL_INI names the settings file
    // VANTREL_INI is still set here, but a name with a folder does not consult it.
    Preferences direct((dir + "/other.ini").c_str());
    EXPECT_EQ(direct.GetPath(), dir + "/other.ini");

    ini.reset();
    testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", dir);
    EXPECT_EQ(prefs.GetPath(), dir + "/vtrl3.ini");
}

TEST_F(PreferencesTest, GlobalStoreIsTheSettingsFile) {
    EXPECT_EQ(Preferences::Global().GetFile(), "vtrl3.ini");
    EXPECT_EQ(Preferences::Global().GetPath(), path);
    Preferences other((dir + "/other.ini").c_str());
    // Install reports only installed stores, so the program's own store, which Global has just
    // returned, shows up as null.
    EXPECT_EQ(Preferences::Install(&other), nullptr);
    EXPECT_EQ(&Preferences::Global(), &other);
    // The store is a local object and has to be uninstalled before it goes out of scope, because
    // the installed pointer outlives the test.
    EXPECT_EQ(Preferences::Install(nullptr), &other);
}

// Uses no fixture, since the store must have an empty name. The death test runs the read in a
// child process and looks for the text in its error output.
TEST(PreferencesDeath, NoFileIsAnInternalError) {
    Preferences none;
    EXPECT_DEATH(none.GetInt("k", 1), "prefFile");
}

}  // namespace
