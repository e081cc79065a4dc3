#include "windows/help.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/help/help_viewer.h"
#include "platform/views/gui/v_notifier.h"
#include "services/preferences.h"
#include "platform/testing/scripted_user.h"
#include "platform/testsupport/scoped_environment.h"
#include "windows/oru_dialog.h"

namespace t = vantrel::testing;
namespace fs = std::filesystem;

namespace {

// A settings file and a help file of the test's own, named through
// VANTREL_INI.
class HelpFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vantrel-help-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        help_ = (dir_ / "test.hlp").string();
        std::ofstream(help_) << "Test help.\n"
                                "== Test Controls Dialog | controls\n"
                                "How to fill in the test dialog.\n"
                                "== Shades\n"
                                "About panels.\n";
        ini_ = (dir_ / "vtrl3.ini").string();
        ini.emplace("VANTREL_INI", ini_);
    }
    void TearDown() override {
        HelpViewer::closeViewer();
        ini.reset();
        fs::remove_all(dir_);
    }
    void Settings(const std::string& text) { std::ofstream(ini_) << text; }

    fs::path dir_;
    std::optional<testsupport::ScopedEnvironment> ini;
    std::string help_, ini_;
};

}  // namespace

TEST_F(HelpFiles, FileNamesComeFromTheSettingsWithDefaults) {
    VWindow owner(VFrame(0, 0, 100, 100), nullptr);
    EXPECT_STREQ(Help(&owner, 0).FileName().c_str(), "vtrl.hlp");
    EXPECT_STREQ(Help(&owner, 1).FileName().c_str(), "tutors.hlp");
    Settings("[General]\nhelpfile=" + help_ + "\ntutorHelpfile=tut.hlp\n");
    EXPECT_EQ(Help(&owner, 0).FileName().str(), help_);
    EXPECT_STREQ(Help(&owner, 1).FileName().c_str(), "tut.hlp");
    // The settings store the program installed is the one read.
    std::string other = (dir_ / "other.ini").string();
    std::ofstream(other) << "[General]\nhelpfile=other.hlp\n";
    Preferences store(other.c_str());
    Preferences* before = Preferences::Install(&store);
    EXPECT_STREQ(Help(&owner, 0).FileName().c_str(), "other.hlp");
    EXPECT_STREQ(Help(&owner, 1).FileName().c_str(), "tutors.hlp");
    Preferences::Install(before);
}

TEST_F(HelpFiles, TheHelpButtonOfADialogOpensTheViewerAtItsKeyword) {
    Settings("[General]\nhelpfile=" + help_ + "\n");
    VWindow main(VFrame(0, 0, 640, 480), nullptr);
    main.show();
    t::ScriptedUser user;
    user.onDialog("TESTALLCONTROLS", [&](t::DialogDriver& d) {
        static_cast<OruDialog*>(d.dialog())->ShowHelpKey(9002);
        d.dialog()->stop();
    });
    OruDialog dlg("TESTALLCONTROLS", &main);
    dlg.runModal();
    HelpViewer* v = HelpViewer::current();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->page(), HelpViewer::topicPage);
    EXPECT_EQ(v->topicTitle(), "Test Controls Dialog");
    EXPECT_EQ(v->shownText(), "How to fill in the test dialog.");
    EXPECT_EQ(user.boxes().shown().size(), 0u);
    std::string out = std::getenv("VANTREL_TEST_OUTPUT") ? std::getenv("VANTREL_TEST_OUTPUT") : ".";
    EXPECT_TRUE(v->savePng(out + "/help_viewer.png"));

    // Contents and search.
    Help help(&main, 0);
    help.Contents();
    EXPECT_EQ(v->page(), HelpViewer::contentsPage);
    EXPECT_EQ(v->listedKeywords(), (std::vector<std::string>{"Test Controls Dialog", "Shades"}));
    help.Search();
    EXPECT_EQ(v->page(), HelpViewer::searchPage);
    EXPECT_EQ(v->listedKeywords().size(), 3u);
}

TEST_F(HelpFiles, AMissingHelpFileShowsMessage369AndAnEmptyKeywordNothing) {
    Settings("[General]\nhelpfile=" + (dir_ / "absent.hlp").string() + "\n");
    VWindow main(VFrame(0, 0, 100, 100), nullptr);
    t::ScriptedUser user;
    Help help(&main, 0);
    help.ShowKey(9003);  // an empty keyword string
    help.ShowKey(8999);  // no string at all
    EXPECT_EQ(user.boxes().shown().size(), 0u);
    help.ShowKey(9002);
    ASSERT_EQ(user.boxes().countString(369), 1);
    EXPECT_EQ(user.boxes().last()->request.text,
              "Unable to find help file " + (dir_ / "absent.hlp").string() + ".");
    help.Contents();
    help.Search();
    EXPECT_EQ(user.boxes().countString(369), 3);
    EXPECT_EQ(HelpViewer::current(), nullptr);
}

TEST(HelpDeath, AHelpCallWithoutOwnerStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Help().ShowKey(9002), "win");
}
