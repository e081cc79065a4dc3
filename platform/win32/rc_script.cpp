/*
 * Reads Windows resource script text into a Script: dialogs, menus, accelerators, string tables
 * and image references, with #define values and #include files handled on the way. parseScript
 * starts a Parser, whose run loop takes one statement after another; the statement's type word
 * picks the method that reads the body and stores the result. The lexer holds one token ahead, and
 * directives run while it skips blanks, so a #define takes effect as soon as the lexer passes it.
 * An included file gets a Parser of its own that writes to the same Script. Problems end the parse
 * with an RcError, and the lookup functions at the end search the filled Script.
 */
#include "platform/win32/rc_script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_map>

namespace win32::rc {

// The message from what() joins the parts, as in "a.rc:12: BEGIN expected", while the file, line
// and bare problem are also kept separately so that a caller need not take the message apart.
RcError::RcError(const std::string& file, int line, const std::string& what)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + what),
      file_(file),
      line_(line),
      problem_(what) {}

namespace {

// Maps style names to their bits. The lookup is case-sensitive, unlike the script's keywords.
// Names of different control classes may share a value, since the low 16 bits mean something
// different to each class; WS_GROUP and WS_MINIMIZEBOX also share 0x00020000. Some entries are
// combinations: WS_OVERLAPPEDWINDOW, 0x00CF0000, is caption, system menu, thick frame and both
// boxes.
const std::unordered_map<std::string, std::uint32_t>& styleTable() {
    static const std::unordered_map<std::string, std::uint32_t> table = {
        {"WS_OVERLAPPED", 0},
        {"WS_POPUP", 0x80000000},
        {"WS_CHILD", 0x40000000},
        {"WS_MINIMIZE", 0x20000000},
        {"WS_VISIBLE", 0x10000000},
        {"WS_DISABLED", 0x08000000},
        {"WS_CLIPSIBLINGS", 0x04000000},
        {"WS_CLIPCHILDREN", 0x02000000},
        {"WS_MAXIMIZE", 0x01000000},
        {"WS_CAPTION", 0x00C00000},
        {"WS_BORDER", 0x00800000},
        {"WS_DLGFRAME", 0x00400000},
        {"WS_VSCROLL", 0x00200000},
        {"WS_HSCROLL", 0x00100000},
        {"WS_SYSMENU", 0x00080000},
        {"WS_THICKFRAME", 0x00040000},
        {"WS_GROUP", 0x00020000},
        {"WS_TABSTOP", 0x00010000},
        {"WS_MINIMIZEBOX", 0x00020000},
        {"WS_MAXIMIZEBOX", 0x00010000},
        {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
        {"WS_POPUPWINDOW", 0x80880000},
        {"WS_EX_DLGMODALFRAME", 0x1},
        {"WS_EX_NOPARENTNOTIFY", 0x4},
        {"WS_EX_TOPMOST", 0x8},
        {"WS_EX_ACCEPTFILES", 0x10},
        {"WS_EX_TRANSPARENT", 0x20},
        {"WS_EX_TOOLWINDOW", 0x80},
        {"WS_EX_WINDOWEDGE", 0x100},
        {"WS_EX_CLIENTEDGE", 0x200},
        {"WS_EX_CONTEXTHELP", 0x400},
        {"WS_EX_STATICEDGE", 0x20000},
        {"DS_ABSALIGN", 0x1},
        {"DS_SYSMODAL", 0x2},
        {"DS_3DLOOK", 0x4},
        {"DS_FIXEDSYS", 0x8},
        {"DS_NOFAILCREATE", 0x10},
        {"DS_LOCALEDIT", 0x20},
        {"DS_SETFONT", 0x40},
        {"DS_MODALFRAME", 0x80},
        {"DS_NOIDLEMSG", 0x100},
        {"DS_SETFOREGROUND", 0x200},
        {"DS_CONTROL", 0x400},
        {"DS_CENTER", 0x800},
        {"DS_CENTERMOUSE", 0x1000},
        {"DS_CONTEXTHELP", 0x2000},
        {"DS_SHELLFONT", 0x48},
        {"BS_PUSHBUTTON", 0x0},
        {"BS_DEFPUSHBUTTON", 0x1},
        {"BS_CHECKBOX", 0x2},
        {"BS_AUTOCHECKBOX", 0x3},
        {"BS_RADIOBUTTON", 0x4},
        {"BS_3STATE", 0x5},
        {"BS_AUTO3STATE", 0x6},
        {"BS_GROUPBOX", 0x7},
        {"BS_USERBUTTON", 0x8},
        {"BS_AUTORADIOBUTTON", 0x9},
        {"BS_OWNERDRAW", 0xB},
        {"BS_LEFTTEXT", 0x20},
        {"BS_TEXT", 0x0},
        {"BS_ICON", 0x40},
        {"BS_BITMAP", 0x80},
        {"BS_LEFT", 0x100},
        {"BS_RIGHT", 0x200},
        {"BS_CENTER", 0x300},
        {"BS_TOP", 0x400},
        {"BS_BOTTOM", 0x800},
        {"BS_VCENTER", 0xC00},
        {"BS_PUSHLIKE", 0x1000},
        {"BS_MULTILINE", 0x2000},
        {"BS_NOTIFY", 0x4000},
        {"BS_FLAT", 0x8000},
        {"ES_LEFT", 0x0},
        {"ES_CENTER", 0x1},
        {"ES_RIGHT", 0x2},
        {"ES_MULTILINE", 0x4},
        {"ES_UPPERCASE", 0x8},
        {"ES_LOWERCASE", 0x10},
        {"ES_PASSWORD", 0x20},
        {"ES_AUTOVSCROLL", 0x40},
        {"ES_AUTOHSCROLL", 0x80},
        {"ES_NOHIDESEL", 0x100},
        {"ES_OEMCONVERT", 0x400},
        {"ES_READONLY", 0x800},
        {"ES_WANTRETURN", 0x1000},
        {"ES_NUMBER", 0x2000},
        {"SS_LEFT", 0x0},
        {"SS_CENTER", 0x1},
        {"SS_RIGHT", 0x2},
        {"SS_ICON", 0x3},
        {"SS_BLACKRECT", 0x4},
        {"SS_GRAYRECT", 0x5},
        {"SS_WHITERECT", 0x6},
        {"SS_BLACKFRAME", 0x7},
        {"SS_GRAYFRAME", 0x8},
        {"SS_WHITEFRAME", 0x9},
        {"SS_SIMPLE", 0xB},
        {"SS_LEFTNOWORDWRAP", 0xC},
        {"SS_OWNERDRAW", 0xD},
        {"SS_BITMAP", 0xE},
        {"SS_ETCHEDHORZ", 0x10},
        {"SS_ETCHEDVERT", 0x11},
        {"SS_ETCHEDFRAME", 0x12},
        {"SS_NOPREFIX", 0x80},
        {"SS_NOTIFY", 0x100},
        {"SS_CENTERIMAGE", 0x200},
        {"SS_RIGHTJUST", 0x400},
        {"SS_SUNKEN", 0x1000},
        {"CBS_SIMPLE", 0x1},
        {"CBS_DROPDOWN", 0x2},
        {"CBS_DROPDOWNLIST", 0x3},
        {"CBS_OWNERDRAWFIXED", 0x10},
        {"CBS_OWNERDRAWVARIABLE", 0x20},
        {"CBS_AUTOHSCROLL", 0x40},
        {"CBS_OEMCONVERT", 0x80},
        {"CBS_SORT", 0x100},
        {"CBS_HASSTRINGS", 0x200},
        {"CBS_NOINTEGRALHEIGHT", 0x400},
        {"CBS_DISABLENOSCROLL", 0x800},
        {"CBS_UPPERCASE", 0x2000},
        {"CBS_LOWERCASE", 0x4000},
        {"LBS_NOTIFY", 0x1},
        {"LBS_SORT", 0x2},
        {"LBS_NOREDRAW", 0x4},
        {"LBS_MULTIPLESEL", 0x8},
        {"LBS_OWNERDRAWFIXED", 0x10},
        {"LBS_OWNERDRAWVARIABLE", 0x20},
        {"LBS_HASSTRINGS", 0x40},
        {"LBS_USETABSTOPS", 0x80},
        {"LBS_NOINTEGRALHEIGHT", 0x100},
        {"LBS_MULTICOLUMN", 0x200},
        {"LBS_WANTKEYBOARDINPUT", 0x400},
        {"LBS_EXTENDEDSEL", 0x800},
        {"LBS_DISABLENOSCROLL", 0x1000},
        {"LBS_NODATA", 0x2000},
        {"LBS_NOSEL", 0x4000},
        {"LBS_STANDARD", 0xA00003},
        {"SBS_HORZ", 0x0},
        {"SBS_VERT", 0x1},
        {"SBS_TOPALIGN", 0x2},
        {"SBS_LEFTALIGN", 0x2},
        {"SBS_BOTTOMALIGN", 0x4},
        {"SBS_RIGHTALIGN", 0x4},
        {"SBS_SIZEBOX", 0x8},
        {"SBS_SIZEGRIP", 0x10},
    };
    return table;
}

// Maps VK_ names to key codes, case-sensitively. The regular runs are added by loops when the
// table is first used, and the table is constant from then on.
const std::unordered_map<std::string, int>& keyTable() {
    static const std::unordered_map<std::string, int> table = [] {
        std::unordered_map<std::string, int> t = {
            {"VK_BACK", 0x08},     {"VK_TAB", 0x09},    {"VK_RETURN", 0x0D},   {"VK_SHIFT", 0x10},
            {"VK_CONTROL", 0x11},  {"VK_MENU", 0x12},   {"VK_PAUSE", 0x13},    {"VK_ESCAPE", 0x1B},
            {"VK_SPACE", 0x20},    {"VK_PRIOR", 0x21},  {"VK_NEXT", 0x22},     {"VK_END", 0x23},
            {"VK_HOME", 0x24},     {"VK_LEFT", 0x25},   {"VK_UP", 0x26},       {"VK_RIGHT", 0x27},
            {"VK_DOWN", 0x28},     {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},   {"VK_HELP", 0x2F},
            {"VK_MULTIPLY", 0x6A}, {"VK_ADD", 0x6B},    {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E},
            {"VK_DIVIDE", 0x6F}};
        // VK_F1 is 0x70 and the rest follow in order, so VK_F24 comes out as 0x87.
        for (int i = 0; i < 24; ++i) t["VK_F" + std::to_string(i + 1)] = 0x70 + i;
        for (int i = 0; i < 10; ++i) {
            // Digits on the keypad have codes of their own: VK_NUMPAD5 is 0x65, while VK_5 is the
            // character '5', 0x35.
            t["VK_NUMPAD" + std::to_string(i)] = 0x60 + i;
            t["VK_" + std::to_string(i)] = '0' + i;
        }
        for (char c = 'A'; c <= 'Z'; ++c) t[std::string("VK_") + c] = static_cast<unsigned char>(c);
        return t;
    }();
    return table;
}

// One lexical unit. The text holds a string's content after its escapes are resolved, or a
// number's digits without suffix; value is set just for numbers. A default token is End, which is
// what advance leaves when the text runs out.
struct Token {
    enum Kind { End, Name, Number, String, Punct };
    Kind kind = End;
    std::string text;
    long value = 0;
    int line = 0;
};

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// above 127 may have.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A recursive descent parser with one token of lookahead in tok_. Reading methods expect their
// first token to be current already and leave the token after their construct current. Since
// advance can run a #define or a whole #include, a method must take what it needs from tok_ before
// it moves on.
class Parser {
  public:
    Parser(const std::string& text, const std::string& file, Script& script, IncludeLoader loader,
           int depth)
        : text_(text), file_(file), script_(script), loader_(loader), depth_(depth) {}

    // The first advance loads the lookahead token that statement relies on. The loop ends at the
    // end of this text, so an included file has to consist of complete statements.
    void run() {
        advance();
        while (tok_.kind != Token::End) statement();
    }

  private:
    [[noreturn]] void fail(const std::string& what, int line = 0) {
        throw RcError(file_, line ? line : tok_.line, what);
    }

    // Lexing.
    void skipSpace() {
        // Blanks, comments and directives can follow one another in any mix, so the loop goes
        // round until a real token or the end of the text is reached. Newlines are counted here,
        // which keeps line_ in step with pos_.
        for (;;) {
            while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
                if (text_[pos_] == '\n') ++line_;
                ++pos_;
            }
            // At the end of the text compare sees an empty piece and matches neither comment mark.
            // It would throw if pos_ went past the end, so the other lexing steps must keep pos_
            // within the text size.
            if (text_.compare(pos_, 2, "//") == 0) {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (text_.compare(pos_, 2, "/*") == 0) {
                int start = line_;
                std::size_t close = text_.find("*/", pos_ + 2);
                if (close == std::string::npos) fail("unterminated comment", start);
                // The jump to the closing mark passes over newlines that the loop above does not
                // see, so they are counted here; otherwise later error lines would be too low.
                line_ +=
                    static_cast<int>(std::count(text_.begin() + static_cast<long>(pos_),
                                                text_.begin() + static_cast<long>(close), '\n'));
                pos_ = close + 2;
            } else if (pos_ < text_.size() && text_[pos_] == '#' && atLineStart()) {
                directive();
            } else {
                return;
            }
        }
    }

    // A '#' opens a directive only as the first thing on its line, with spaces or tabs allowed
    // before it. Elsewhere skipSpace stops at it and advance reports an unexpected character.
    bool atLineStart() const {
        std::size_t i = pos_;
        while (i > 0 && (text_[i - 1] == ' ' || text_[i - 1] == '\t')) --i;
        return i == 0 || text_[i - 1] == '\n';
    }

    std::string restOfLine() {
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string::npos) end = text_.size();
        std::string rest = text_.substr(pos_, end - pos_);
        // Stops on the newline and not behind it, so that skipSpace still counts the line.
        pos_ = end;
        if (auto c = rest.find("//"); c != std::string::npos) rest.resize(c);
        // This also removes the '\r' that text with Windows line ends leaves before the newline.
        while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
            rest.pop_back();
        return rest;
    }

    // Handles one line starting with '#'. It is called from skipSpace, in the middle of an
    // advance, so tok_ still holds the previous token and errors are given the saved line instead.
    void directive() {
        int line = line_;
        ++pos_;
        std::string rest = restOfLine();
        std::size_t i = 0;
        while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
        std::size_t w = i;
        while (i < rest.size() && std::isalpha(static_cast<unsigned char>(rest[i]))) ++i;
        std::string word = rest.substr(w, i - w);
        std::string arg = rest.substr(i);
        // Strips the front alone; restOfLine has already cleaned the end.
        auto trim = [](std::string s) {
            std::size_t a = s.find_first_not_of(" \t");
            if (a == std::string::npos) return std::string();
            return s.substr(a);
        };
        arg = trim(arg);
        if (word == "define") {
            std::size_t e = 0;
            while (e < arg.size() &&
                   (std::isalnum(static_cast<unsigned char>(arg[e])) || arg[e] == '_'))
                ++e;
            std::string name = arg.substr(0, e);
            if (name.empty()) fail("#define without a name", line);
            std::string value = trim(arg.substr(e));
            // A #define without a value is stored as 0, so the name is still known to later
            // lookups.
            long v = 0;
            if (!value.empty()) {
                // A second Parser evaluates the value as an expression, with the same Script, so
                // earlier defines can be used: after "#define A 100", "#define B A+1" stores 101.
                // Starting its line_ at the directive's line makes its errors point to the right
                // place.
                Parser sub(value, file_, script_, loader_, depth_);
                sub.line_ = line;
                sub.advance();
                v = sub.expression();
                // The whole value has to be one expression. Tokens left over, as in "#define N 1
                // 2", are an error.
                if (sub.tok_.kind != Token::End) fail("#define " + name + ": not a number", line);
            }
            // A second #define of the same name replaces the first value without complaint; uses
            // already parsed keep the number they were given.
            script_.defines[name] = v;
        } else if (word == "include") {
            std::string name = arg;
            // Drops the first and last character, the quotes or angle brackets. A bare name is
            // used as it stands.
            if (name.size() >= 2 && (name[0] == '"' || name[0] == '<'))
                name = name.substr(1, name.size() - 2);
            std::string included;
            // The loader is asked first, so it can supply its own windows.h. The three system
            // names are passed over when it has none; another name that cannot be loaded is an
            // error.
            if (!loader_ || !loader_(name, included)) {
                // System headers of the original tool chain are not needed.
                if (name == "windows.h" || name == "winres.h" || name == "afxres.h") return;
                fail("cannot include " + name, line);
            }
            // The top script has depth 0, and a file at depth 9 can include no further one. This
            // is what stops a file that includes itself.
            if (depth_ > 8) fail("#include nested too deeply", line);
            // The new Parser keeps a reference to included, which therefore has to live until run
            // returns. It has its own position and token, so the outer statement resumes where it
            // was. An #include inside a BEGIN block is still read as separate statements, not as
            // items of that block.
            Parser sub(included, name, script_, loader_, depth_ + 1);
            sub.run();
        } else if (word == "pragma" || word == "undef" || word == "ifdef" || word == "ifndef" ||
                   word == "endif" || word == "else" || word == "if" || word == "elif" ||
                   word == "error") {
            // Conditional sections are not part of the subset; they are kept.
        } else {
            // A misspelled directive is reported rather than passed over. The conditional ones
            // above have no effect, so the text of both an #if part and its #else part is parsed,
            // and a name stays defined after #undef.
            fail("unknown directive #" + word, line);
        }
    }

    // Loads the next token into tok_. The line is taken after the blanks are skipped, so it is the
    // line on which the token starts, even when comments or includes came before it.
    void advance() {
        skipSpace();
        tok_ = Token{};
        tok_.line = line_;
        if (pos_ >= text_.size()) return;
        char c = text_[pos_];
        if (c == '"') {
            stringToken();
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            numberToken();
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            tok_.kind = Token::Name;
            std::size_t start = pos_;
            while (pos_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                ++pos_;
            tok_.text = text_.substr(start, pos_ - start);
        } else if (std::string_view(",|{}()+-~").find(c) != std::string_view::npos) {
            tok_.kind = Token::Punct;
            tok_.text = std::string(1, c);
            ++pos_;
        } else {
            // Characters outside the accepted set stop the parse here. An unquoted file name with
            // dots or backslashes gets by because image reads its characters straight from the
            // text.
            fail(std::string("unexpected character '") + c + "'", line_);
        }
    }

    // A quoted string on one line: "" is a quote, and the C escapes.
    void stringToken() {
        tok_.kind = Token::String;
        ++pos_;
        for (;;) {
            // A string may not run over the end of its line, so a missing quote is reported where
            // the string began and does not swallow the following lines.
            if (pos_ >= text_.size() || text_[pos_] == '\n') fail("unterminated string", tok_.line);
            char d = text_[pos_++];
            if (d == '"') {
                // Two quotes in a row stand for one and the string goes on: "a""b" has the content
                // a"b. A single quote ends it.
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    tok_.text += '"';
                    ++pos_;
                    continue;
                }
                return;
            }
            if (d == '\\' && pos_ < text_.size()) {
                escape(text_[pos_++]);
                continue;
            }
            tok_.text += d;
        }
    }

    // Appends what a backslash and the character e stand for. Exactly one character is looked at,
    // so "\012" gives a zero character followed by "12".
    void escape(char e) {
        switch (e) {
            case 'n':
                tok_.text += '\n';
                break;
            case 't':
                tok_.text += '\t';
                break;
            case 'r':
                tok_.text += '\r';
                break;
            case 'a':
                tok_.text += '\b';
                break;
            case '\\':
            case '"':
                tok_.text += e;
                break;
            case '0':
                tok_.text += '\0';
                break;
            default:
                // An unknown escape keeps its backslash, so "C:\dir" stays as written.
                tok_.text += '\\';
                tok_.text += e;
        }
    }

    // Decimal or 0x hexadecimal, with any L and U suffixes.
    void numberToken() {
        tok_.kind = Token::Number;
        std::size_t start = pos_;
        // Only the 0x prefix changes the base. A leading zero does not mean octal: 010 is ten.
        int base = 10;
        if (text_[pos_] == '0' && pos_ + 1 < text_.size() &&
            (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            base = 16;
            pos_ += 2;
        }
        // Hex digits are collected for decimal numbers too. Then strtoul stops early on something
        // like 12ab, and the check on end reports the whole of it as a bad number instead of
        // splitting it into a number and a name. A bare 0x is caught in the same way.
        while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        std::string digits = text_.substr(start, pos_ - start);
        char* end = nullptr;
        tok_.value = static_cast<long>(std::strtoul(digits.c_str(), &end, base));
        if (!end || *end) fail("bad number " + digits, tok_.line);
        while (pos_ < text_.size() && (text_[pos_] == 'L' || text_[pos_] == 'l' ||
                                       text_[pos_] == 'U' || text_[pos_] == 'u'))
            ++pos_;
        // Keeps the spelling without suffix, so that style lists and control texts can repeat the
        // number as it was written: 0x50L is kept as 0x50.
        tok_.text = digits;
    }

    // Parsing helpers.
    bool isPunct(const char* p) const { return tok_.kind == Token::Punct && tok_.text == p; }
    // Compares in upper case, so w must be given in capitals. Keywords are thus found in whatever
    // case the script uses, while #define names, styles and VK_ names have to match exactly.
    bool isWord(const char* w) const { return tok_.kind == Token::Name && upper(tok_.text) == w; }
    bool isBegin() const { return isPunct("{") || isWord("BEGIN"); }
    // The end of the text does not count as an end mark. Loops that run until isEnd must test for
    // Token::End as well, or report it through a method that does.
    bool isEnd() const { return isPunct("}") || isWord("END"); }
    void expectBegin() {
        if (!isBegin()) fail("BEGIN expected");
        advance();
    }
    void skipComma() {
        if (isPunct(",")) advance();
    }
    void expectComma() {
        if (!isPunct(",")) fail("',' expected");
        advance();
    }
    std::string expectString() {
        if (tok_.kind != Token::String) fail("text in double quotes expected");
        // The copy has to come first, because advance replaces tok_.
        std::string s = tok_.text;
        advance();
        return s;
    }

    // Parentheses, signs and popups nest by recursion: a bound keeps a
    // hostile script from overflowing the stack.
    class Nesting {
      public:
        // Each object counts as one level for as long as its scope lasts, and the destructor gives
        // the level back on return or when an exception passes. Expressions and menus draw on the
        // same count: "((1))" uses three levels, one for each call of primary. The count belongs
        // to one Parser, so an included file starts again from zero.
        explicit Nesting(Parser& parser) : parser_(parser) {
            if (++parser_.nesting_ > kMaxNesting) parser_.fail("nested too deeply");
        }
        ~Nesting() { --parser_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

      private:
        Parser& parser_;
    };
    static constexpr int kMaxNesting = 200;

    // Arithmetic wraps as the resource compiler's 32-bit values do, without
    // the undefined behaviour of signed overflow.
    static long wrap(unsigned long v) { return static_cast<long>(v); }

    // Reads one operand: a number, a name, an expression in parentheses, or an operand with - or ~
    // before it. A sign binds tighter than the operators in expression, so -1+2 is 1. When names
    // is not null, the numbers and names met are added to it as written, without signs and
    // parentheses.
    long primary(std::vector<std::string>* names) {
        Nesting nesting(*this);
        if (isPunct("(")) {
            advance();
            long v = expression(names);
            if (!isPunct(")")) fail("')' expected");
            advance();
            return v;
        }
        if (isPunct("-")) {
            advance();
            // Subtracts in unsigned arithmetic, as negating the lowest long directly would
            // overflow.
            return wrap(0UL - static_cast<unsigned long>(primary(names)));
        }
        if (isPunct("~")) {
            advance();
            return ~primary(names);
        }
        if (tok_.kind == Token::Number) {
            long v = tok_.value;
            if (names) names->push_back(tok_.text);
            advance();
            return v;
        }
        if (tok_.kind == Token::Name) {
            std::string name = tok_.text;
            long v = 0;
            std::uint32_t style = 0;
            // The script's own defines are tried before the built-in styles, so a script can give
            // a style name another value. The value is taken before advance, which may run a
            // #define that changes it.
            if (auto d = script_.defines.find(name); d != script_.defines.end())
                v = d->second;
            else if (styleValue(name, style))
                v = static_cast<long>(style);
            else
                fail("unknown name " + name);
            if (names) names->push_back(name);
            advance();
            return v;
        }
        fail("number or name expected");
    }

    // Terms combined with |, + and -.
    long expression(std::vector<std::string>* names = nullptr) {
        // The three operators have equal rank and are applied from left to right, unlike in C:
        // 1|1+1 gives 2 here, where C would give 3. Likewise 10-3-2 is 5.
        long v = primary(names);
        while (isPunct("|") || isPunct("+") || isPunct("-")) {
            char op = tok_.text[0];
            advance();
            long r = primary(names);
            auto a = static_cast<unsigned long>(v), b = static_cast<unsigned long>(r);
            v = op == '|' ? (v | r) : wrap(op == '+' ? a + b : a - b);
        }
        return v;
    }

    // A style: names and numbers combined with |, each optionally NOT.
    void style(std::uint32_t& value, std::vector<std::string>* names) {
        // The terms are applied in order to the value passed in, so the caller's starting bits
        // survive unless a NOT clears them. A push button starts at 0x50010000, and NOT WS_TABSTOP
        // turns that into 0x50000000. The names list must not be null here.
        for (;;) {
            bool negate = false;
            if (isWord("NOT")) {
                negate = true;
                advance();
            }
            std::vector<std::string> written;
            // Calls primary and not expression, because the | between terms has to be left for
            // this loop; otherwise a NOT after it could not be read. A + or - works just inside
            // parentheses.
            std::uint32_t term = static_cast<std::uint32_t>(primary(&written));
            // NOT before a group in parentheses is recorded for each name in it: NOT (A | B) adds
            // "NOT A" and "NOT B".
            for (auto& w : written) names->push_back(negate ? "NOT " + w : w);
            value = negate ? (value & ~term) : (value | term);
            if (!isPunct("|")) break;
            advance();
        }
    }

    // Narrows to int, so 0xFFFFFFFF and -1 both arrive as -1 and give the same id.
    int number() { return static_cast<int>(expression()); }

    bool isMemoryOption() const {
        static const char* kOptions[] = {"DISCARDABLE", "MOVEABLE",   "PURE",
                                         "PRELOAD",     "LOADONCALL", "FIXED",
                                         "IMPURE",      "SHARED",     "NONSHARED"};
        for (const char* o : kOptions)
            if (isWord(o)) return true;
        return false;
    }
    // These words are accepted between the type and the body, in any number and order, and have no
    // effect on the result.
    void skipMemoryOptions() {
        while (isMemoryOption()) advance();
    }

    // Reads one top-level statement. STRINGTABLE and LANGUAGE have no name in front, so they are
    // tested before the first token is taken as a resource name.
    void statement() {
        int line = tok_.line;
        if (isWord("STRINGTABLE")) {
            advance();
            stringTable();
            return;
        }
        if (isWord("LANGUAGE")) {
            advance();
            // Both language values are read and dropped, but they still have to be numbers or
            // known names.
            number();
            expectComma();
            number();
            return;
        }
        ResourceId id;
        if (tok_.kind == Token::Name) {
            // A name with a #define becomes that number, and one without stays a name. So with
            // "#define IDD_A 101", IDD_A DIALOG and 101 DIALOG have the same id.
            auto d = script_.defines.find(tok_.text);
            if (d != script_.defines.end())
                id.number = static_cast<int>(d->second);
            else
                id.name = tok_.text;
        } else if (tok_.kind == Token::Number) {
            id.number = static_cast<int>(tok_.value);
        } else if (tok_.kind == Token::String) {
            id.name = tok_.text;
        } else {
            fail("resource name expected");
        }
        advance();
        if (tok_.kind != Token::Name) fail("resource type expected after " + id.text());
        std::string type = upper(tok_.text);
        advance();
        skipMemoryOptions();
        if (type == "DIALOG" || type == "DIALOGEX")
            dialog(id, type == "DIALOGEX", line);
        else if (type == "MENU" || type == "MENUEX")
            menu(id, line);
        else if (type == "ACCELERATORS")
            accelerators(id, line);
        else if (type == "BITMAP" || type == "CURSOR" || type == "ICON")
            image(id, type, line);
        else
            fail("unknown resource type " + type, line);
    }

    // String tables have no id of their own; their entries from all blocks and files go into one
    // map keyed by string id.
    void stringTable() {
        skipMemoryOptions();
        while (!isBegin()) {
            if (tok_.kind == Token::End) fail("BEGIN expected");
            advance();  // CHARACTERISTICS, VERSION, LANGUAGE arguments
        }
        advance();
        while (!isEnd()) {
            if (tok_.kind == Token::End) fail("END expected");
            int line = tok_.line;
            int id = number();
            skipComma();
            std::string text = expectString();
            // Ids must be unique over the whole Script, included files too. The count test comes
            // first because indexing the map with a new id would create an entry.
            if (script_.strings.count(id)) {
                const StringEntry& old = script_.strings[id];
                fail("string " + std::to_string(id) + " is defined twice (first at " + old.file +
                         ":" + std::to_string(old.line) + ")",
                     line);
            }
            script_.strings[id] = StringEntry{text, file_, line};
        }
        advance();
    }

    // Reads position and size, then the optional header lines in whatever order they come, then
    // the controls between BEGIN and END. The dialog is built in a local object and stored when it
    // is complete, so one that fails halfway is not left in the Script.
    void dialog(const ResourceId& id, bool extended, int line) {
        Dialog d;
        d.id = id;
        d.extended = extended;
        d.file = file_;
        d.line = line;
        d.x = number();
        expectComma();
        d.y = number();
        expectComma();
        d.cx = number();
        expectComma();
        d.cy = number();
        if (isPunct(",")) {  // DIALOGEX help id
            advance();
            number();
        }
        d.style = 0x80000000u | 0x10000000u;  // WS_POPUP | WS_VISIBLE by default, as rc does
        for (;;) {
            if (isWord("STYLE")) {
                advance();
                // A STYLE line replaces the default bits instead of adding to them. With "STYLE
                // WS_CAPTION" the dialog is neither popup nor visible unless those are named too.
                d.style = 0;
                style(d.style, &d.styleNames);
            } else if (isWord("EXSTYLE")) {
                advance();
                std::vector<std::string> ignored;
                style(d.exStyle, &ignored);
            } else if (isWord("CAPTION")) {
                advance();
                d.caption = expectString();
            } else if (isWord("FONT")) {
                advance();
                // Size and name are required. Weight, italic and one further number are optional,
                // but their position gives their meaning, so a later one needs those before it.
                // The last is read and dropped.
                d.fontSize = number();
                expectComma();
                d.fontName = expectString();
                if (isPunct(",")) {
                    advance();
                    d.fontWeight = number();
                    if (isPunct(",")) {
                        advance();
                        d.fontItalic = number() != 0;
                        if (isPunct(",")) {
                            advance();
                            number();
                        }
                    }
                }
            } else if (isWord("MENU")) {
                advance();
                d.menu = tok_.text;
                advance();
            } else if (isWord("CLASS")) {
                advance();
                d.windowClass = expectString();
            } else if (isWord("CHARACTERISTICS") || isWord("VERSION")) {
                advance();
                number();
            } else if (isWord("LANGUAGE")) {
                advance();
                number();
                expectComma();
                number();
            } else {
                break;
            }
        }
        expectBegin();
        while (!isEnd()) {
            // Reported at the line where the dialog starts, since the end of the file says little
            // about which END is missing.
            if (tok_.kind == Token::End) fail("END expected for dialog " + id.text(), line);
            d.controls.push_back(control());
        }
        advance();
        // Compared before the new dialog is stored, so it cannot match itself. The advance past
        // END has already run directives that follow directly, so dialogs from such an #include
        // are in the list by now.
        for (const Dialog& other : script_.dialogs)
            if (other.id == d.id)
                fail("dialog " + id.text() + " is defined twice (first at " + other.file + ":" +
                         std::to_string(other.line) + ")",
                     line);
        script_.dialogs.push_back(std::move(d));
    }

    static constexpr std::uint32_t kChild = 0x40000000u | 0x10000000u;  // WS_CHILD | WS_VISIBLE

    // Reads one control line. The kind is put in capitals because it is compared with the capital
    // names in standardControl's table.
    DialogControl control() {
        DialogControl c;
        c.line = tok_.line;
        if (tok_.kind != Token::Name) fail("control statement expected");
        c.kind = upper(tok_.text);
        advance();
        if (c.kind == "CONTROL")
            genericControl(c);
        else
            standardControl(c);
        return c;
    }

    // CONTROL text, id, class, style, x, y, cx, cy [, extended style]
    void genericControl(DialogControl& c) {
        c.text = controlText();
        expectComma();
        c.id = number();
        expectComma();
        if (tok_.kind == Token::String || tok_.kind == Token::Name) {
            // The class may be quoted or bare and is stored in capitals, so "Button" and BUTTON
            // give the same className.
            c.className = upper(tok_.text);
            advance();
        } else {
            fail("control class expected");
        }
        expectComma();
        // The line's own style is combined with the child and visible bits: SS_BLACKFRAME gives
        // 0x50000007. The list of names holds what the script wrote, not these defaults.
        c.style = kChild;
        style(c.style, &c.styleNames);
        expectComma();
        rectangle(c);
        if (isPunct(",")) {
            advance();
            std::vector<std::string> ignored;
            style(c.exStyle, &ignored);
        }
    }

    // LTEXT, PUSHBUTTON, EDITTEXT...: [text,] id, x, y, cx, cy [, style [, extended style]]
    // with the class and the default style of the statement.
    void standardControl(DialogControl& c) {
        // Each table row gives a statement's window class, its default style beyond child and
        // visible, and whether a text comes before the id. EDITTEXT, for example, starts at
        // 0x50000000 with border and tab stop added, 0x50810000, and goes straight to the id. A
        // new control statement needs just a row here unless its arguments differ.
        constexpr std::uint32_t kTab = 0x00010000u, kGroup = 0x00020000u, kBorder = 0x00800000u;
        struct Kind {
            const char* name;
            const char* cls;
            std::uint32_t style;
            bool hasText;
        };
        static const Kind kKinds[] = {
            {"LTEXT", "STATIC", 0x0 | kGroup, true},
            {"RTEXT", "STATIC", 0x2 | kGroup, true},
            {"CTEXT", "STATIC", 0x1 | kGroup, true},
            {"PUSHBUTTON", "BUTTON", 0x0 | kTab, true},
            {"DEFPUSHBUTTON", "BUTTON", 0x1 | kTab, true},
            {"CHECKBOX", "BUTTON", 0x2 | kTab, true},
            {"AUTOCHECKBOX", "BUTTON", 0x3 | kTab, true},
            {"RADIOBUTTON", "BUTTON", 0x4, true},
            {"AUTORADIOBUTTON", "BUTTON", 0x9, true},
            {"STATE3", "BUTTON", 0x5 | kTab, true},
            {"AUTO3STATE", "BUTTON", 0x6 | kTab, true},
            {"GROUPBOX", "BUTTON", 0x7, true},
            {"PUSHBOX", "BUTTON", 0xA | kTab, true},
            {"EDITTEXT", "EDIT", 0x0 | kBorder | kTab, false},
            {"COMBOBOX", "COMBOBOX", 0x1 | kTab, false},
            {"LISTBOX", "LISTBOX", 0x1 | kBorder, false},
            {"SCROLLBAR", "SCROLLBAR", 0x0, false},
            {"ICON", "STATIC", 0x3, true},
        };
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (c.kind == k.name) kind = &k;
        if (!kind) fail("unknown control " + c.kind, c.line);
        c.className = kind->cls;
        c.style = kChild | kind->style;
        if (kind->hasText) {
            c.text = controlText();
            expectComma();
        }
        c.id = number();
        expectComma();
        if (c.kind == "ICON") {
            // An icon's size is optional.
            c.x = number();
            // After the position, a comma means that width and height follow, both of them. A
            // style for an icon can therefore be given only after a size.
            expectComma();
            c.y = number();
            if (isPunct(",")) {
                advance();
                c.cx = number();
                expectComma();
                c.cy = number();
            }
        } else {
            rectangle(c);
        }
        if (isPunct(",")) {
            advance();
            // Added to the defaults from the table, so a default bit has to be removed with NOT.
            style(c.style, &c.styleNames);
            if (isPunct(",")) {
                advance();
                std::vector<std::string> ignored;
                style(c.exStyle, &ignored);
            }
        }
    }

    // A bare name or number is taken as text exactly as written, which lets ICON name its image
    // without quotes. A #define is not looked up for it.
    std::string controlText() {
        if (tok_.kind == Token::String) return expectString();
        if (tok_.kind == Token::Name || tok_.kind == Token::Number) {
            std::string t = tok_.text;
            advance();
            return t;
        }
        fail("control text expected");
    }

    void rectangle(DialogControl& c) {
        c.x = number();
        expectComma();
        c.y = number();
        expectComma();
        c.cx = number();
        expectComma();
        c.cy = number();
    }

    // The id is checked against the menus already stored, as for dialogs; menuItems reads up to
    // and including the END.
    void menu(const ResourceId& id, int line) {
        Menu m;
        m.id = id;
        m.file = file_;
        m.line = line;
        expectBegin();
        menuItems(m.items);
        for (const Menu& other : script_.menus)
            if (other.id == m.id) fail("menu " + id.text() + " is defined twice", line);
        script_.menus.push_back(std::move(m));
    }

    unsigned menuFlags() {
        unsigned flags = 0;
        for (;;) {
            // Commas are optional before each flag, so ", GRAYED, CHECKED" and "GRAYED CHECKED"
            // give the same result. The first word that is not a flag stays current for the
            // caller.
            skipComma();
            if (isWord("GRAYED"))
                flags |= kMenuGrayed;
            else if (isWord("INACTIVE"))
                flags |= kMenuInactive;
            else if (isWord("CHECKED"))
                flags |= kMenuChecked;
            else if (isWord("MENUBREAK"))
                flags |= kMenuBreak;
            else if (isWord("MENUBARBREAK"))
                flags |= kMenuBarBreak;
            else if (isWord("HELP"))
                flags |= kMenuHelp;
            else
                break;
            advance();
        }
        return flags;
    }

    // Reads items up to the matching END and consumes it; the caller has already taken the BEGIN.
    // A popup calls this again for its own list, so the inner END closes the popup and not the
    // outer menu.
    void menuItems(std::vector<MenuItem>& items) {
        Nesting nesting(*this);
        while (!isEnd()) {
            if (tok_.kind == Token::End) fail("END expected in menu");
            MenuItem item;
            item.line = tok_.line;
            if (isWord("POPUP")) {
                advance();
                item.kind = MenuItem::Popup;
                item.text = expectString();
                item.flags = menuFlags();
                expectBegin();
                menuItems(item.items);
            } else if (isWord("MENUITEM")) {
                advance();
                // A separator has neither text nor id, so it must be recognized before a string is
                // demanded.
                if (isWord("SEPARATOR")) {
                    advance();
                    item.kind = MenuItem::Separator;
                } else {
                    item.text = expectString();
                    expectComma();
                    item.id = number();
                    item.flags = menuFlags();
                }
            } else {
                fail("POPUP or MENUITEM expected");
            }
            items.push_back(std::move(item));
        }
        advance();
    }

    // Reads entries of the form key, command and options. The key is a quoted character, a VK_
    // name or a number. Tables with a repeated id are not rejected; a lookup finds the first one
    // stored.
    void accelerators(const ResourceId& id, int line) {
        AcceleratorTable table;
        table.id = id;
        table.file = file_;
        table.line = line;
        expectBegin();
        while (!isEnd()) {
            if (tok_.kind == Token::End) fail("END expected in accelerators");
            Accelerator a;
            a.line = tok_.line;
            bool fromText = false;
            std::string keyText;
            if (tok_.kind == Token::String) {
                fromText = true;
                keyText = tok_.text;
                a.keyText = "\"" + keyText + "\"";
                advance();
            } else if (tok_.kind == Token::Name && keyTable().count(tok_.text)) {
                a.keyText = tok_.text;
                a.key = keyTable().at(tok_.text);
                advance();
            } else {
                a.keyText = tok_.text;
                a.key = number();
            }
            expectComma();
            a.command = number();
            while (isPunct(",")) {
                advance();
                if (isWord("VIRTKEY"))
                    a.flags |= kAccelVirtKey;
                else if (isWord("ASCII"))
                    a.flags |= kAccelAscii;
                else if (isWord("NOINVERT"))
                    a.flags |= kAccelNoInvert;
                else if (isWord("SHIFT"))
                    a.flags |= kAccelShift;
                else if (isWord("CONTROL"))
                    a.flags |= kAccelControl;
                else if (isWord("ALT"))
                    a.flags |= kAccelAlt;
                else
                    fail("unknown accelerator option " + tok_.text);
                advance();
            }
            // A quoted key can be resolved only now, because its meaning depends on VIRTKEY, which
            // comes among the options after it.
            if (fromText) {
                if (keyText.size() == 2 && keyText[0] == '^') {
                    char k =
                        static_cast<char>(std::toupper(static_cast<unsigned char>(keyText[1])));
                    // With VIRTKEY, "^c" becomes the key 'C', 67, plus the control flag. Without
                    // it the key is the control character itself: 67 - 64 = 3.
                    if (a.flags & kAccelVirtKey) {
                        a.key = static_cast<unsigned char>(k);
                        a.flags |= kAccelControl;
                    } else {
                        a.key = static_cast<unsigned char>(k) - '@';
                    }
                } else if (keyText.size() == 1) {
                    // A single character is used in the case it was written: "a" is 97 and "A" is
                    // 65. An empty string or a longer one without the caret form is an error.
                    a.key = static_cast<unsigned char>(keyText[0]);
                } else {
                    fail("bad accelerator key \"" + keyText + "\"", a.line);
                }
            }
            table.entries.push_back(a);
        }
        advance();
        script_.accelerators.push_back(std::move(table));
    }

    // Records where the image file is named; the file itself is not opened here.
    void image(const ResourceId& id, const std::string& type, int line) {
        ImageResource r;
        r.type = type;
        r.id = id;
        r.file = file_;
        r.line = line;
        if (tok_.kind == Token::String) {
            r.fileName = tok_.text;
        } else if (tok_.kind == Token::Name) {
            // An unquoted file name runs to the next blank.
            r.fileName = tok_.text;
            // Continues from pos_, which stands right behind the token just read. For res\app.ico
            // the token is "res" and the loop adds "\app.ico". This works only while nothing has
            // advanced past the first word.
            while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])))
                r.fileName += text_[pos_++];
        } else {
            fail(type + " needs a file name", line);
        }
        advance();
        script_.images.push_back(std::move(r));
    }

    // A reference, not a copy: the text must outlive the Parser. The Script is shared in the same
    // way with the Parsers made for includes and defines.
    const std::string& text_;
    std::string file_;
    Script& script_;
    IncludeLoader loader_;
    // Counts how deep the includes go, whereas nesting_ counts recursion within this one Parser.
    int depth_;
    int nesting_ = 0;
    std::size_t pos_ = 0;
    // The line of pos_, counted from 1. It can be ahead of the line in tok_, which stays at the
    // token's start.
    int line_ = 1;
    Token tok_;
};

}  // namespace

// Returns whether the name is known, because 0 is a valid value, as for WS_OVERLAPPED. The value
// is left untouched for an unknown name.
bool styleValue(const std::string& name, std::uint32_t& value) {
    auto it = styleTable().find(name);
    if (it == styleTable().end()) return false;
    value = it->second;
    return true;
}

bool virtualKeyValue(const std::string& name, int& value) {
    auto it = keyTable().find(name);
    if (it == keyTable().end()) return false;
    value = it->second;
    return true;
}

// Gives the first control with this id, or null. Several controls may share an id such as -1, as
// parsing does not reject that. The pointer refers into controls and lasts until that list
// changes.
const DialogControl* Dialog::control(int id) const {
    for (const DialogControl& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

namespace {
// Resource names are found regardless of case, as the original platform
// found them; a number written as text finds a resource named by number.
bool namedAs(const ResourceId& id, const std::string& name) {
    const std::string text = id.text();
    // Equal length is checked first, so the loop can index both strings by the same position.
    if (text.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}
}  // namespace

// Finds dialogs that have a name. One with a number is skipped even when the digits match, so
// "101" does not find dialog 101; the overload with an int does. The menu, accelerator and image
// lookups have no such split and accept the digits.
const Dialog* Script::dialog(const std::string& name) const {
    for (const Dialog& d : dialogs)
        if (!d.id.isNumber() && namedAs(d.id, name)) return &d;
    return nullptr;
}

const Dialog* Script::dialog(int number) const {
    for (const Dialog& d : dialogs)
        if (d.id.isNumber() && d.id.number == number) return &d;
    return nullptr;
}

const Menu* Script::menu(const std::string& name) const {
    for (const Menu& m : menus)
        if (namedAs(m.id, name)) return &m;
    return nullptr;
}

const AcceleratorTable* Script::acceleratorTable(const std::string& name) const {
    for (const AcceleratorTable& a : accelerators)
        if (namedAs(a.id, name)) return &a;
    return nullptr;
}

// The type is compared exactly and was stored in capitals, so it has to be passed as "ICON",
// "BITMAP" or "CURSOR".
const ImageResource* Script::image(const std::string& type, const std::string& name) const {
    for (const ImageResource& r : images)
        if (r.type == type && namedAs(r.id, name)) return &r;
    return nullptr;
}

const StringEntry* Script::string(int id) const {
    auto it = strings.find(id);
    return it == strings.end() ? nullptr : &it->second;
}

// Adds to the Script without clearing it. Several scripts can be read into one: defines from the
// first are known in the next, and repeated dialogs, menus and strings are found across them. When
// an RcError is thrown, whatever was stored before it remains.
void parseScript(const std::string& text, const std::string& fileName, Script& into,
                 IncludeLoader loader) {
    Parser parser(text, fileName, into, loader, 0);
    parser.run();
}

}  // namespace win32::rc
