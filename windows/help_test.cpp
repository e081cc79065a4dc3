/*
 * Tests the help calls from the settings file through to the viewer's visible page. The fixture
 * points VANTREL_INI at a private settings file, each test writes the settings it needs, and the
 * results are read from HelpViewer::current() and from the message boxes that a scripted user
 * records. The last part leaves the fixture aside: it scans the program's sources for help keys
 * and opens each one in the built help file. The viewer is shared between calls, so it has to be
 * closed when a test is done with it.
 */
#include "windows/help.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/help/help_viewer.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/win32/resources.h"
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
    // The process id in the folder name keeps parallel test processes apart. The settings file is
    // only named here, not written, so a test that has not yet called Settings sees the defaults.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vantrel-help-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        help_ = (dir_ / "test.hlp").string();
        // Two topics but three keywords: the text after the bar is a further keyword of the first
        // topic. Contents therefore lists two entries and search three.
        std::ofstream(help_) << "Test help.\n"
                                "== Test Controls Dialog | controls\n"
                                "How to fill in the test dialog.\n"
                                "== Shades\n"
                                "About panels.\n";
        ini_ = (dir_ / "vtrl3.ini").string();
        ini.emplace("VANTREL_INI", ini_);
    }
    // The viewer outlives the test body, so it is closed here to keep its page out of the next
    // test. The environment is restored before the folder it points into is deleted.
    void TearDown() override {
        HelpViewer::closeViewer();
        ini.reset();
        fs::remove_all(dir_);
    }
    // Replaces the whole file rather than adding to it. The temporary stream closes at the end of
    // the statement, so the text is on disk before the next line reads it.
    void Settings(const std::string& text) { std::ofstream(ini_) << text; }

    fs::path dir_;
    std::optional<testsupport::ScopedEnvironment> ini;
    std::string help_, ini_;
};

}  // namespace

TEST_F(HelpFiles, FileNamesComeFromTheSettingsWithDefaults) {
    VWindow owner(VFrame(0, 0, 100, 100), nullptr);
    // No settings file exists yet, so both names are the built-in defaults.
    EXPECT_STREQ(Help(&owner, 0).FileName().c_str(), "vtrl.hlp");
    EXPECT_STREQ(Help(&owner, 1).FileName().c_str(), "tutors.hlp");
    Settings("[General]\nhelpfile=" + help_ + "\ntutorHelpfile=tut.hlp\n");
    EXPECT_EQ(Help(&owner, 0).FileName().str(), help_);
    EXPECT_STREQ(Help(&owner, 1).FileName().c_str(), "tut.hlp");
    // The settings store the program installed is the one read.
    std::string other = (dir_ / "other.ini").string();
    std::ofstream(other) << "[General]\nhelpfile=other.hlp\n";
    Preferences store(other.c_str());
    // The installed store is a local object, so the previous one must be put back before this test
    // returns. The checks in between are EXPECTs, which do not leave the function early.
    Preferences* before = Preferences::Install(&store);
    EXPECT_STREQ(Help(&owner, 0).FileName().c_str(), "other.hlp");
    // other.ini has no tutorHelpfile entry, so the default returns instead of the tut.hlp of the
    // first file.
    EXPECT_STREQ(Help(&owner, 1).FileName().c_str(), "tutors.hlp");
    Preferences::Install(before);
}

TEST_F(HelpFiles, TheHelpButtonOfADialogOpensTheViewerAtItsKeyword) {
    Settings("[General]\nhelpfile=" + help_ + "\n");
    VWindow main(VFrame(0, 0, 640, 480), nullptr);
    main.show();
    t::ScriptedUser user;
    // The handler has to be registered before runModal, which blocks until the handler's stop ends
    // the dialog.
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
    // No message box means that the help file was found.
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
    // The two titles plus the extra keyword "controls".
    EXPECT_EQ(v->listedKeywords().size(), 3u);
}

TEST_F(HelpFiles, AMissingHelpFileShowsMessage369AndAnEmptyKeywordNothing) {
    Settings("[General]\nhelpfile=" + (dir_ / "absent.hlp").string() + "\n");
    VWindow main(VFrame(0, 0, 100, 100), nullptr);
    t::ScriptedUser user;
    Help help(&main, 0);
    // The file is missing as well, so the absence of a message shows that an empty keyword returns
    // before the viewer is tried.
    help.ShowKey(9003);  // an empty keyword string
    help.ShowKey(8999);  // no string at all
    EXPECT_EQ(user.boxes().shown().size(), 0u);
    help.ShowKey(9002);
    ASSERT_EQ(user.boxes().countString(369), 1);
    EXPECT_EQ(user.boxes().last()->request.text,
              "Unable to find help file " + (dir_ / "absent.hlp").string() + ".");
    // Contents and search have no keyword to check and always try the file: one message from the
    // key above and two from here make three.
    help.Contents();
    help.Search();
    EXPECT_EQ(user.boxes().countString(369), 3);
    EXPECT_EQ(HelpViewer::current(), nullptr);
}

// A setting that names a file which is no help file (a folder, a photograph,
// a text without a single topic) is told as a missing one is, and the help
// shown before stays as it was.
TEST_F(HelpFiles, AFileThatIsNoHelpFileShowsMessage369) {
    VWindow main(VFrame(0, 0, 100, 100), nullptr);
    t::ScriptedUser user;
    Settings("[General]\nhelpfile=" + help_ + "\n");
    // Puts a known topic on show first, so that the loop can tell whether a failed call disturbs
    // it.
    Help(&main, 0).ShowKey(9002);
    ASSERT_NE(HelpViewer::current(), nullptr);
    ASSERT_EQ(HelpViewer::current()->topicTitle(), "Test Controls Dialog");

    const fs::path folder = dir_ / "folder.hlp", junk = dir_ / "junk.hlp",
                   text = dir_ / "notes.hlp", empty = dir_ / "empty.hlp";
    fs::create_directories(folder);
    // The explicit length of 12 keeps the zero bytes; without it the string would end at the first
    // of them, after four bytes.
    std::ofstream(junk, std::ios::binary) << std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01", 12);
    // Three equals signs do not begin a topic, so this text has none.
    std::ofstream(text) << "Notes without a topic.\n=== not a heading\n";
    std::ofstream(empty) << "";
    int expected = 0;
    for (const fs::path& file : {folder, junk, text, empty}) {
        SCOPED_TRACE(file.filename().string());
        Settings("[General]\nhelpfile=" + file.string() + "\n");
        Help help(&main, 0);
        help.ShowKey(9002);
        help.Contents();
        // The scripted user lives across the whole loop and its count keeps growing: 2 after the
        // folder, then 4, 6 and 8.
        expected += 2;
        ASSERT_EQ(user.boxes().countString(369), expected);
        EXPECT_EQ(user.boxes().last()->request.text,
                  "Unable to find help file " + file.string() + ".");
        EXPECT_EQ(HelpViewer::current()->topicTitle(), "Test Controls Dialog");
        EXPECT_EQ(HelpViewer::current()->shownText(), "How to fill in the test dialog.");
    }
}

TEST(HelpDeath, AHelpCallWithoutOwnerStopsTheProgram) {
    // The threadsafe style runs the test binary anew for the dying child instead of continuing
    // from a bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The keyword must be a non-empty one, or ShowKey would return before its assertion. "win" is
    // matched against the error output, where the assertion names its expression.
    EXPECT_DEATH(Help().ShowKey(9002), "win");
}

namespace {
// A file that cannot be opened reads as empty text and so yields no matches.
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The string numbers of every help keyword the program's code opens: a
// named id of the resource scripts, a constant of the file, or a number.
std::set<int> helpKeysUsed() {
    const fs::path root = VANTREL_SOURCE_DIR;
    std::map<std::string, int> named;
    // Collects name and decimal number pairs, which later turn a named id into its string number.
    const std::regex define(R"(#define\s+(\w+)\s+(\d+))");
    for (const auto& e : fs::directory_iterator(root / "resources")) {
        if (e.path().extension() != ".rc") continue;
        const std::string text = readAll(e.path());
        for (std::sregex_iterator m(text.begin(), text.end(), define), end; m != end; ++m)
            named[(*m)[1]] = std::stoi((*m)[2]);
    }
    // Captures the first word of the argument, past an optional loadString call and ids:: prefix.
    // Both ShowKey(9002) and ShowKey(win32::loadString(ids::kSome)) match, giving 9002 and kSome.
    const std::regex use(
        R"((?:ShowHelpKey|ShowKey|ShowHelp|setHelpContext)\((?:win32::loadString\()?\s*(?:ids::)?(\w+))");
    // The help calls' own declarations and parameters. The help contexts
    // of windows for F1 are help keys too.
    const std::set<std::string> passedOn = {"const",    "int",     "char",       "keywordStringId",
                                            "stringId", "keyword", "helpContext"};
    std::set<int> keys;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const fs::path& p = e.path();
        const std::string rel = p.lexically_relative(root).string();
        // rfind with position 0 is a prefix test, so build-debug is skipped just as build is.
        if (rel.rfind("build", 0) == 0 || rel.rfind(".", 0) == 0 || rel.rfind("bench", 0) == 0)
            continue;
        if (p.extension() != ".cpp" && p.extension() != ".h") continue;
        // Tests use keys that have no topic on purpose, such as 8999 above.
        if (p.stem().string().ends_with("_test")) continue;
        const std::string text = readAll(p);
        for (std::sregex_iterator m(text.begin(), text.end(), use), end; m != end; ++m) {
            const std::string arg = (*m)[1];
            if (passedOn.count(arg)) continue;
            // A key chosen by a condition: every named id in the call.
            const std::size_t open = std::size_t(m->position(0) + m->length(0));
            // The rest of the statement after the captured word. For ShowHelpKey(wide ? ids::A :
            // ids::B); the capture is "wide" and the rest holds both ids, which are gathered
            // below.
            const std::string call = text.substr(open, text.find(';', open) - open);
            if (call.find('?') != std::string::npos) {
                const std::regex alternative(R"(ids::(\w+))");
                for (std::sregex_iterator a(call.begin(), call.end(), alternative), none; a != none;
                     ++a) {
                    const auto found = named.find((*a)[1]);
                    EXPECT_NE(found, named.end())
                        << rel << ": help key " << (*a)[1] << " not found";
                    if (found != named.end()) keys.insert(found->second);
                }
                // The captured word was the condition, not a key, so it must not reach the lookup
                // below.
                continue;
            }
            int id = 0;
            std::smatch c;
            // Tried in order: a literal number, a constant in the same file, then a resource name.
            // A local constant thus wins over a resource id of the same name, and 0 is left to
            // mean unresolved.
            if (std::isdigit(static_cast<unsigned char>(arg[0]))) {
                id = std::stoi(arg);
            } else if (std::regex_search(text, c,
                                         std::regex("constexpr int " + arg + R"( = (\d+);)"))) {
                id = std::stoi(c[1]);
            } else if (named.count(arg)) {
                id = named[arg];
            }
            EXPECT_NE(id, 0) << rel << ": help key " << arg << " not found";
            if (id) keys.insert(id);
        }
    }
    return keys;
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter since tolower is undefined for negative char values.
bool sameWords(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

// The program's own help files, as the build makes them.
TEST(ProgramHelp, EveryHelpKeyOfTheProgramOpensItsTopic) {
    VWindow owner(VFrame(0, 0, 200, 200), nullptr);
    const std::string help = std::string(VANTREL_HELP_DIR) + "/vtrl.hlp";
    const std::set<int> keys = helpKeysUsed();
    // The dialogs of the project, the processing and the image layers.
    EXPECT_GE(keys.size(), 17u);
    for (int id : keys) {
        const std::string keyword = win32::loadString(id);
        ASSERT_FALSE(keyword.empty()) << id;
        // An ASSERT, because the lines below use the current viewer without a null check.
        ASSERT_TRUE(HelpViewer::show(&owner, help, HelpViewer::key, keyword));
        HelpViewer* v = HelpViewer::current();
        EXPECT_EQ(v->page(), HelpViewer::topicPage) << id << " " << keyword;
        EXPECT_TRUE(sameWords(v->topicTitle(), keyword)) << v->topicTitle() << " / " << keyword;
        EXPECT_FALSE(v->shownText().empty()) << keyword;
    }
    // Contents and index, and the tutorials' first tutorial.
    ASSERT_TRUE(HelpViewer::show(&owner, help, HelpViewer::contents, ""));
    HelpViewer* v = HelpViewer::current();
    // Help may have topics that no code opens, hence at least as many entries as keys rather than
    // an equal number.
    EXPECT_GE(v->listedKeywords().size(), keys.size());
    EXPECT_EQ(v->listedKeywords().front(), "Getting Started");
    EXPECT_TRUE(v->press("Search"));
    EXPECT_EQ(v->page(), HelpViewer::searchPage);
    // Search lists extra keywords beside the titles; with 17 keys it would need at least 35
    // entries.
    EXPECT_GT(v->listedKeywords().size(), 2 * keys.size());
    const std::string tutors = std::string(VANTREL_HELP_DIR) + "/tutors.hlp";
    ASSERT_TRUE(HelpViewer::show(&owner, tutors, HelpViewer::contents, ""));
    v = HelpViewer::current();
    // Must stop the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(v->listedKeywords().empty());
    EXPECT_EQ(v->listedKeywords().front(), "Tutorial 1: From Photographs to a Saved Project");
    ASSERT_TRUE(v->showKeyword("tutorial"));
    EXPECT_NE(v->shownText().find("Save Project As"), std::string::npos);
    // This test has no fixture, so it closes the shared viewer itself.
    HelpViewer::closeViewer();
}
