/*
 * Runs the conversions to UTF-8 over tables of input and expected bytes, printing the input when a
 * case fails. The cases share no state, so a new one can be added to a table in any position.
 */
#include "services/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, Windows1252BytesBecomeUtf8) {
    // Windows-1252 leaves 0x81 undefined, so it becomes U+0081, which takes two bytes in UTF-8: C2
    // 81.
    const struct {
        std::string bytes, utf8;
    } cases[] = {
        {"plain", "plain"},
        {"M\xFCller", "M\xC3\xBCller"},          // u umlaut
        {"\x80 \x9F", "\xE2\x82\xAC \xC5\xB8"},  // euro, Y diaeresis
        {"\x81", "\xC2\x81"},                    // undefined: its own code point
        {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
    };
    for (const auto& c : cases) EXPECT_EQ(code_page::FromWindows1252(c.bytes), c.utf8) << c.bytes;
}

TEST(CodePage, ListsAreUtf8OrElseWindows1252) {
    const struct {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"", true},
        {"ASCII only", true},
        {"\xCE\xA9mega", true},       // Omega
        {"\xF0\x9F\x93\xB7", true},   // a four-byte character
        {"M\xFCller", false},         // 1252
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // beyond the last plane
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_page::IsUtf8(c.bytes), c.utf8) << c.bytes;
        // Ties the two functions together: text that IsUtf8 accepts comes back unchanged, and the
        // rest must equal the 1252 reading.
        EXPECT_EQ(code_page::Utf8OrWindows1252(c.bytes),
                  c.utf8 ? c.bytes : code_page::FromWindows1252(c.bytes));
    }
}

TEST(CodePage, UnicodeEscapesAreDecodedAndMalformedOnesKept) {
    // An escape takes exactly four digits, so in \U+00fcB the B stays text although it is a
    // hexadecimal digit. The expected literals are split because \xBCB would be read as one
    // escape.
    const struct {
        std::string text, utf8;
    } cases[] = {
        {"\\U+03A9", "\xCE\xA9"},
        {"A\\U+00fcB",
         "A\xC3\xBC"
         "B"},
        {"\\U+20AC\\U+0041",
         "\xE2\x82\xAC"
         "A"},
        {"\\U+03A", "\\U+03A"},    // too short
        {"\\U+03AZ", "\\U+03AZ"},  // not hexadecimal
        {"\\U+D800", "\\U+D800"},  // a surrogate alone
        {"\\U+0000", "\\U+0000"},  // no NUL in a name
        {"back\\slash", "back\\slash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(code_page::DecodeUnicodeEscapes(c.text), c.utf8) << c.text;
}

}  // namespace
