/*
 * Feeds scripts held in string literals to parseScript and checks what lands in the Script, or
 * which file, line and problem an RcError carries. Parser tests start from a fresh Script, so
 * definitions of one cannot disturb another. The last test goes through the win32 lookups instead
 * and compares exact texts from the embedded scripts, so rewording those strings means changing it
 * too.
 */
#include "platform/win32/rc_script.h"
#include "platform/win32/resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace win32::rc;

const char* kSample = R"(// sample
#define IDC_NAME 1001
#define IDC_KIND (IDC_NAME + 1)
#include "ids.h"

CAMERAINFO DIALOG DISCARDABLE 10, 20, 200, 120
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Camera ""Information"""
FONT 8, "MS Sans Serif"
BEGIN
    LTEXT           "&Name:", -1, 5, 5, 40, 8
    EDITTEXT        IDC_NAME, 50, 4, 100, 12, ES_AUTOHSCROLL | NOT WS_TABSTOP
    COMBOBOX        IDC_KIND, 50, 20, 100, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    CONTROL         "Fixed", IDC_FIXED, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 40, 60, 10
    DEFPUSHBUTTON   "OK", 1, 40, 100, 50, 14
    PUSHBUTTON      "Cancel", 2, 100, 100, 50, 14
END

UM_STANDARD MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open...\tCtrl+O", 101
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 102, GRAYED
    END
    MENUITEM "&Help", 103
END

UA_STANDARD ACCELERATORS
BEGIN
    "^O", 101
    VK_F1, 103, VIRTKEY
    "S", 104, VIRTKEY, CONTROL, SHIFT
END

UB_PLUS BITMAP "bitmaps/plus.png"
UC_Plus CURSOR cursors/plus.png

STRINGTABLE DISCARDABLE
BEGIN
    330, "Save Changes to %s?"
    IDC_NAME "Name\twith tab\nand line"
END
)";

// Knows the one header that the sample includes; for another name it returns false and leaves the
// text alone.
bool loader(const std::string& name, std::string& text) {
    if (name != "ids.h") return false;
    text = "#define IDC_FIXED 1010\n";
    return true;
}

TEST(ResourceScript, ParsesTheSubset) {
    Script s;
    parseScript(kSample, "sample.rc", s, &loader);

    const Dialog* d = s.dialog("CAMERAINFO");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->caption, "Camera \"Information\"");
    EXPECT_EQ(d->cx, 200);
    EXPECT_EQ(d->fontName, "MS Sans Serif");
    EXPECT_EQ(d->fontSize, 8);
    // The whole value is compared: WS_POPUP 0x80000000, WS_CAPTION 0x00C00000, WS_SYSMENU
    // 0x00080000 and DS_MODALFRAME 0x80. An extra bit, such as DS_SETFONT (0x40) added for the
    // FONT line, would fail.
    EXPECT_EQ(d->style, 0x80C80080u);
    ASSERT_EQ(d->controls.size(), 6u);
    const DialogControl* edit = d->control(1001);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->className, "EDIT");
    EXPECT_EQ(edit->style & 0x00010000u, 0u);  // NOT WS_TABSTOP
    EXPECT_EQ(edit->style & 0x80u, 0x80u);     // ES_AUTOHSCROLL
    // Finding 1002 shows that the define (IDC_NAME + 1) was worked out; the low four bits then
    // hold CBS_DROPDOWNLIST, which is 3.
    EXPECT_EQ(d->control(1002)->style & 0xFu, 3u);
    // The sample writes "Button", so the class name must come out in upper case. The id 1010
    // exists only through the included file.
    EXPECT_EQ(d->control(1010)->className, "BUTTON");
    EXPECT_EQ(d->control(1010)->text, "Fixed");
    EXPECT_EQ(d->control(1)->kind, "DEFPUSHBUTTON");
    EXPECT_EQ(d->controls[0].text, "&Name:");

    const Menu* m = s.menu("UM_STANDARD");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->items.size(), 2u);
    EXPECT_EQ(m->items[0].kind, MenuItem::Popup);
    ASSERT_EQ(m->items[0].items.size(), 3u);
    // The sample is a raw literal, where \t is a backslash and a letter; this ordinary literal
    // holds one tab character, so the parser must have resolved the escape.
    EXPECT_EQ(m->items[0].items[0].text, "&Open...\tCtrl+O");
    EXPECT_EQ(m->items[0].items[1].kind, MenuItem::Separator);
    EXPECT_EQ(m->items[0].items[2].flags, unsigned(kMenuGrayed));
    EXPECT_EQ(m->items[1].id, 103);

    const AcceleratorTable* a = s.acceleratorTable("UA_STANDARD");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->entries.size(), 3u);
    // The character code is 'O' (79) minus 64.
    EXPECT_EQ(a->entries[0].key, 15);  // Ctrl+O as a character
    EXPECT_EQ(a->entries[1].key, 0x70);
    EXPECT_EQ(a->entries[2].flags, unsigned(kAccelVirtKey | kAccelControl | kAccelShift));

    ASSERT_TRUE(s.image("BITMAP", "UB_PLUS"));
    EXPECT_EQ(s.image("BITMAP", "UB_PLUS")->fileName, "bitmaps/plus.png");
    // This file name stands without quotes in the sample, the bitmap's with them; both forms must
    // work.
    EXPECT_EQ(s.image("CURSOR", "UC_Plus")->fileName, "cursors/plus.png");

    EXPECT_EQ(s.string(330)->text, "Save Changes to %s?");
    // This entry has no comma after its number while 330 has one, so both spellings are covered.
    EXPECT_EQ(s.string(1001)->text, "Name\twith tab\nand line");
    // Counted in the sample itself: the line of the included file must not be added.
    EXPECT_EQ(s.string(1001)->line, 43);
}

TEST(ResourceScript, MalformedScriptsNameFileAndLine) {
    struct Case {
        std::string text;
        int line;
        const char* problem;
    };
    auto repeat = [](const std::string& part, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += part;
        return out;
    };
    const Case cases[] = {
        {"STRINGTABLE\nBEGIN\n  5 \"unterminated\nEND\n", 3, "unterminated string"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", 4, "string 1 is defined twice"},
        {"D DIALOG 0, 0, 10, 10\nBEGIN\n  BOGUS \"x\", 1, 0, 0, 1, 1\nEND\n", 3,
         "unknown control BOGUS"},
        {"D DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | NO_SUCH_STYLE\nBEGIN\nEND\n", 2,
         "unknown name NO_SUCH_STYLE"},
        {"M MENU\nBEGIN\n  MENUITEM \"a\" 5\nEND\n", 3, "',' expected"},
        {"\n\nX WIDGET 1\n", 3, "unknown resource type WIDGET"},
        {"STRINGTABLE\nBEGIN\n 1 \"a\"\n", 4, "END expected"},
        {"#include \"nothere.h\"\n", 1, "cannot include nothere.h"},
        {"/* open\n\n", 1, "unterminated comment"},
        // Nesting deep enough to overflow the stack of a recursive parser.
        {"#define X " + repeat("(", 100000) + "1\n", 1, "nested too deeply"},
        {"D DIALOG 0, 0, " + repeat("-", 100000) + "1, 1\nBEGIN\nEND\n", 1, "nested too deeply"},
        {"M MENU\nBEGIN\n" + repeat("POPUP \"a\" BEGIN ", 5000) + repeat("END ", 5001), 3,
         "nested too deeply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Script s;
        try {
            // No loader is passed, so the #include case must fail as a file that cannot be
            // included.
            parseScript(c.text, "bad.rc", s);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RcError& e) {
            EXPECT_EQ(e.file(), "bad.rc") << c.text;
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
            // rfind with position 0 tests for a prefix: the message must begin with file and line.
            EXPECT_EQ(std::string(e.what()).rfind("bad.rc:" + std::to_string(c.line) + ": ", 0),
                      0u);
        }
    }
}

// Sums beyond the range wrap (no signed overflow).
TEST(ResourceScript, ArithmeticWraps) {
    Script s;
    parseScript(
        "#define A -0x8000000000000000\n#define B 0x7fffffffffffffff+1\n"
        "#define C -(-0x7fffffffffffffff-2)\n#define D 0xFFFFFFFF+2\n",
        "wrap.rc", s);
    // The low 32 bits are compared. For C, -0x7fffffffffffffff - 2 wraps to 0x7fffffffffffffff,
    // and its negation ends in 1.
    EXPECT_EQ(s.defines.at("A") & 0xFFFFFFFF, 0);
    EXPECT_EQ(s.defines.at("B") & 0xFFFFFFFF, 0);
    EXPECT_EQ(s.defines.at("C") & 0xFFFFFFFF, 1);
    // Compared whole to show that values are not cut to 32 bits; this needs a long wider than
    // that.
    EXPECT_EQ(s.defines.at("D"), 0x100000001L);
}

TEST(EmbeddedResources, StringsByNumber) {
    // Every embedded script parses (a malformed one names its file and line here).
    EXPECT_NO_THROW(win32::resourceScripts());
    EXPECT_EQ(win32::loadString(528), "A math exception occurred: %s.");
    EXPECT_EQ(win32::loadString(443), "Low memory.\nClose other applications or photographs.");
    EXPECT_TRUE(win32::hasString(364));
    EXPECT_EQ(win32::loadString(999999), "");
    char buffer[8];
    // "Warning" and its terminator fill the eight bytes exactly.
    EXPECT_EQ(win32::LoadStringA(364, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Warning");
    // Size 5 leaves room for four characters and the terminator.
    EXPECT_EQ(win32::LoadStringA(528, buffer, 5), 4);
    EXPECT_STREQ(buffer, "A ma");
}

}  // namespace
