/*
 * Runs the viewer against a small help file written to a temporary folder: first the search along
 * the help path, then the keyword, search and contents pages in one reused window.
 */
#include "platform/help/helpview.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/testing/scripteduser.h"

namespace fs = std::filesystem;

TEST(HelpViewer, FindsFilesOnTheHelpPathAndFallsBackToSearch) {
    // The process id keeps concurrent runs out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("vantrel-hv-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is resolved.
    std::ofstream(dir / "guide.hlp") << "Intro line.\r\n"
                                        "== Fiducials Dialog | fiducial marks; Marks\r\n"
                                        "Marking fiducials.\r\n"
                                        "== Camera Station Dialog\r\n"
                                        "Stations.\r\n";
    // The missing first folder shows that the search goes on to the next.
    setenv("VANTREL_HELP_PATH", ("/nonexistent:" + dir.string()).c_str(), 1);
    EXPECT_EQ(HelpViewer::resolve("guide.hlp"), (dir / "guide.hlp").string());
    EXPECT_EQ(HelpViewer::resolve("absent.hlp"), "");
    EXPECT_FALSE(HelpViewer::show(nullptr, "absent.hlp", HelpViewer::contents, ""));

    ASSERT_TRUE(HelpViewer::show(nullptr, "guide.hlp", HelpViewer::key, "MARKS"));
    // Stays valid through the later show calls, which reuse the viewer.
    HelpViewer* v = HelpViewer::current();
    EXPECT_EQ(v->topicTitle(), "Fiducials Dialog");
    EXPECT_EQ(v->shownText(), "Marking fiducials.");
    // An unknown keyword opens the search at that keyword.
    ASSERT_TRUE(HelpViewer::show(nullptr, "guide.hlp", HelpViewer::key, "Cam"));
    EXPECT_EQ(v->page(), HelpViewer::searchPage);
    EXPECT_EQ(v->listedKeywords(), (std::vector<std::string>{"Camera Station Dialog"}));
    ASSERT_TRUE(HelpViewer::show(nullptr, "guide.hlp", HelpViewer::contents, ""));
    EXPECT_EQ(v->shownText(), "Intro line.");
    HelpViewer::closeViewer();
    unsetenv("VANTREL_HELP_PATH");
    fs::remove_all(dir);
}
