#include "platform/help/help_viewer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/testing/scripted_user.h"
#include "platform/testsupport/scoped_environment.h"
#include "platform/testsupport/temp_folder.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"

namespace fs = std::filesystem;

namespace {
// Beside the other test output.
std::string shotPath(const std::string& name) {
    const char* out = std::getenv("VANTREL_TEST_OUTPUT");
    // Beside the executable when run by hand, as the scripted user's shots.
    std::error_code ec;
    fs::path dir = out && *out
                       ? fs::path(out)
                       : fs::read_symlink("/proc/self/exe", ec).parent_path() / "test-output";
    fs::create_directories(dir);
    return (dir / (name + ".png")).string();
}

class HelpFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Lines end in CR LF, as help files from elsewhere may.
        std::ofstream(dir / "guide.hlp") << "Intro line.\r\n"
                                            "== Fiducials Dialog | fiducial marks; Marks\r\n"
                                            "Marking fiducials.\r\n"
                                            "== Camera Station Dialog | stations\r\n"
                                            "Stations.\r\n";
        std::ofstream(dir / "plain.hlp") << "== One\nFirst.\n== Two\nSecond.\n";
        helpPath.emplace("VANTREL_HELP_PATH", dir.string());
    }
    void TearDown() override {
        HelpViewer::closeViewer();
        helpPath.reset();
    }
    testsupport::TempFolder folder{"vantrel-help-viewer"};
    fs::path dir = folder.path();
    std::optional<testsupport::ScopedEnvironment> helpPath;
};
}  // namespace

TEST_F(HelpFile, FindsFilesOnTheHelpPathAndFallsBackToSearch) {
    testsupport::ScopedEnvironment searched("VANTREL_HELP_PATH", "/nonexistent:" + dir.string());
    EXPECT_EQ(HelpViewer::resolve("guide.hlp"), (dir / "guide.hlp").string());
    EXPECT_EQ(HelpViewer::resolve("absent.hlp"), "");
    EXPECT_FALSE(HelpViewer::show(nullptr, "absent.hlp", HelpViewer::contents, ""));

    ASSERT_TRUE(HelpViewer::show(nullptr, "guide.hlp", HelpViewer::key, "MARKS"));
    HelpViewer* v = HelpViewer::current();
    EXPECT_EQ(v->topicTitle(), "Fiducials Dialog");
    EXPECT_EQ(v->shownText(), "Marking fiducials.");
    // An unknown keyword opens the search at that keyword.
    ASSERT_TRUE(HelpViewer::show(nullptr, "guide.hlp", HelpViewer::key, "Cam"));
    EXPECT_EQ(v->page(), HelpViewer::searchPage);
    EXPECT_EQ(v->listedKeywords(), (std::vector<std::string>{"Camera Station Dialog"}));
    ASSERT_TRUE(HelpViewer::show(nullptr, "guide.hlp", HelpViewer::contents, ""));
    EXPECT_EQ(v->shownText(), "Intro line.");
}

// Sources are wrapped at a fixed width: the pane joins a paragraph's lines
// and wraps them itself, keeping paragraphs and list items apart.
TEST_F(HelpFile, JoinsTheWrappedLinesOfAParagraph) {
    std::ofstream(dir / "wrapped.hlp") << "Read the\r\ncontents.\r\n"
                                          "== Steps\n"
                                          "A project goes\n"
                                          "through steps:\n"
                                          "\n"
                                          "1. Describe the\n"
                                          "   camera.\n"
                                          "2. Import.\n"
                                          "  - one by one\n"
                                          "\n\n"
                                          "Save it.\n";
    ASSERT_TRUE(HelpViewer::show(nullptr, "wrapped.hlp", HelpViewer::key, "Steps"));
    HelpViewer* v = HelpViewer::current();
    EXPECT_EQ(v->shownText(),
              "A project goes through steps:\n\n1. Describe the camera.\n2. Import.\n"
              "  - one by one\n\nSave it.");
    ASSERT_TRUE(HelpViewer::show(nullptr, "wrapped.hlp", HelpViewer::contents, ""));
    EXPECT_EQ(v->shownText(), "Read the contents.");
}

// A reader without the keyboard shortcuts: Contents, Search, Back and Close
// take them through the file; the search page says how to search and what
// matched.
TEST_F(HelpFile, ButtonsLeadThroughTheFile) {
    VWindow owner(VFrame(40, 40, 300, 200), nullptr);
    owner.show();
    vantrel::testing::drain();
    ASSERT_TRUE(HelpViewer::show(&owner, "guide.hlp", HelpViewer::key, "stations"));
    HelpViewer* v = HelpViewer::current();
    EXPECT_EQ(v->buttons(), (std::vector<std::string>{"Contents", "Search", "Back", "Close"}));
    EXPECT_EQ(v->topicTitle(), "Camera Station Dialog");
    EXPECT_FALSE(v->press("Back")) << "nowhere to go back to yet";

    ASSERT_TRUE(v->press("Contents"));
    EXPECT_EQ(v->page(), HelpViewer::contentsPage);
    EXPECT_EQ(v->listedKeywords(),
              (std::vector<std::string>{"Fiducials Dialog", "Camera Station Dialog"}));

    ASSERT_TRUE(v->press("Search"));
    EXPECT_EQ(v->page(), HelpViewer::searchPage);
    EXPECT_NE(v->shownText().find("Type the first letters"), std::string::npos);
    v->typeSearch("fid");
    EXPECT_EQ(v->listedKeywords(),
              (std::vector<std::string>{"fiducial marks", "Fiducials Dialog"}));
    EXPECT_NE(v->shownText().find("2 of the keywords begin with \"fid\""), std::string::npos)
        << v->shownText();
    v->savePng(shotPath("help_viewer_search"));
    v->typeSearch("zzz");
    EXPECT_TRUE(v->listedKeywords().empty());
    EXPECT_NE(v->shownText().find("No keyword begins with \"zzz\""), std::string::npos);

    // Back retraces the pages: the search, the contents, the topic.
    ASSERT_TRUE(v->press("Back"));
    EXPECT_EQ(v->page(), HelpViewer::contentsPage);
    ASSERT_TRUE(v->press("Back"));
    EXPECT_EQ(v->topicTitle(), "Camera Station Dialog");
    EXPECT_FALSE(v->press("Back"));

    ASSERT_TRUE(v->press("Close"));
    EXPECT_FALSE(v->isVisible());

    // A file without an index has no Search button.
    ASSERT_TRUE(HelpViewer::show(&owner, "plain.hlp", HelpViewer::contents, ""));
    EXPECT_EQ(v->buttons(), (std::vector<std::string>{"Contents", "Back", "Close"}));
}

// The viewer opens beside its owner, or over it when the screen has no room
// beside it; never at the screen's corner.
TEST_F(HelpFile, OpensBesideOrOverItsOwner) {
    int sw = 0, sh = 0;
    VNotifier::instance()->screenSize(sw, sh);
    struct Case {
        int x, width;
        bool beside;
    } cases[] = {{20, std::min(300, sw - 720), true}, {20, sw - 60, false}};
    for (const Case& c : cases) {
        VWindow owner(VFrame(c.x, 60, c.width, 300), nullptr);
        owner.show();
        vantrel::testing::drain();
        ASSERT_TRUE(HelpViewer::show(&owner, "guide.hlp", HelpViewer::contents, ""));
        vantrel::testing::drain();
        int x, y, w, h, ox = 0, oy = 0;
        HelpViewer::current()->frame(x, y, w, h);
        owner.mapToScreen(ox, oy);
        if (c.beside) {
            EXPECT_GE(x, ox + c.width) << "beside the owner";
            EXPECT_NEAR(y, oy, 60);
        } else {
            EXPECT_LT(x, ox + c.width);
            EXPECT_GT(x + w, ox) << "over the owner";
            EXPECT_GT(y + h, oy);
        }
        EXPECT_FALSE(x <= 0 && y <= 0) << "not at the screen's corner";
        HelpViewer::closeViewer();
    }
}

// The file is read at every call: one edited while the program runs shows
// its new topics at the next Help, and a file that stayed the same keeps
// the reader's way back.
TEST_F(HelpFile, AFileChangedOnDiskIsReadAgainAndAnUnchangedOneKeepsBack) {
    VWindow owner(VFrame(40, 40, 300, 200), nullptr);
    owner.show();
    vantrel::testing::drain();
    ASSERT_TRUE(HelpViewer::show(&owner, "guide.hlp", HelpViewer::key, "stations"));
    HelpViewer* v = HelpViewer::current();
    ASSERT_TRUE(HelpViewer::show(&owner, "guide.hlp", HelpViewer::key, "marks"));
    EXPECT_EQ(v->topicTitle(), "Fiducials Dialog");
    ASSERT_TRUE(v->press("Back"));
    EXPECT_EQ(v->topicTitle(), "Camera Station Dialog");

    std::ofstream(dir / "guide.hlp") << "== Tie Points | ties\nTying.\n== Camera Station Dialog\n"
                                        "Stations, again.\n";
    ASSERT_TRUE(HelpViewer::show(&owner, "guide.hlp", HelpViewer::key, "ties"));
    EXPECT_EQ(v->topicTitle(), "Tie Points");
    EXPECT_EQ(v->shownText(), "Tying.");
    // Back leads into the new file, never to a place of the old one.
    ASSERT_TRUE(v->press("Back"));
    EXPECT_EQ(v->page(), HelpViewer::contentsPage);
    EXPECT_EQ(v->listedKeywords(),
              (std::vector<std::string>{"Tie Points", "Camera Station Dialog"}));
    EXPECT_FALSE(v->press("Back"));
}
