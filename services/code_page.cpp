/*
 * Converts text in legacy code pages to UTF-8. A DxfCodePage chooses its route once, in the
 * constructor: the built-in Windows-1252 table or an iconv converter. ToUtf8 falls back on the
 * table when there is no converter or a conversion fails, so bad input still yields text. The free
 * functions need no code page: they test for UTF-8, decode Windows-1252, choose between the two,
 * or replace \U+XXXX escapes.
 */
#include "services/code_page.h"

#include <iconv.h>

#include <cctype>
#include <cstring>

namespace code_page {

namespace {

// The characters of 0x80..0x9F in Windows-1252; 0 where it defines none.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Expects a valid code point; callers keep surrogates out. The lead byte carries the top bits and
// each following byte six more: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The DXF code pages and the names the system's converter knows them by;
// Windows-1252 and those that are a subset of it are read by the table above.
struct NamedCodePage {
    const char* dxf;
    const char* system;
};
constexpr NamedCodePage kCodePages[] = {
    {"ANSI_874", "CP874"},
    {"ANSI_932", "CP932"},
    {"ANSI_936", "CP936"},
    {"ANSI_949", "CP949"},
    {"ANSI_950", "CP950"},
    {"ANSI_1250", "CP1250"},
    {"ANSI_1251", "CP1251"},
    {"ANSI_1253", "CP1253"},
    {"ANSI_1254", "CP1254"},
    {"ANSI_1255", "CP1255"},
    {"ANSI_1256", "CP1256"},
    {"ANSI_1257", "CP1257"},
    {"ANSI_1258", "CP1258"},
    {"ANSI_1361", "JOHAB"},
    {"DOS437", "CP437"},
    {"DOS850", "CP850"},
    {"DOS852", "CP852"},
    {"DOS855", "CP855"},
    {"DOS857", "CP857"},
    {"DOS860", "CP860"},
    {"DOS861", "CP861"},
    {"DOS863", "CP863"},
    {"DOS864", "CP864"},
    {"DOS865", "CP865"},
    {"DOS866", "CP866"},
    {"DOS869", "CP869"},
    {"DOS932", "CP932"},
    {"BIG5", "BIG5"},
    {"GB2312", "GB2312"},
    {"KSC5601", "EUC-KR"},
    {"JOHAB", "JOHAB"},
    {"MACINTOSH", "MACINTOSH"},
    {"ISO8859_2", "ISO-8859-2"},
    {"ISO8859_3", "ISO-8859-3"},
    {"ISO8859_4", "ISO-8859-4"},
    {"ISO8859_5", "ISO-8859-5"},
    {"ISO8859_6", "ISO-8859-6"},
    {"ISO8859_7", "ISO-8859-7"},
    {"ISO8859_8", "ISO-8859-8"},
    {"ISO8859_9", "ISO-8859-9"},
    {"ISO8859_10", "ISO-8859-10"},
};
// For the last two names, bytes 0x80 to 0x9F are also read as Windows-1252 characters.
constexpr const char* kWindows1252Pages[] = {"ANSI_1252", "ISO8859_1", "ASCII"};

// Only the first name is raised to upper case, so table entries must be written in capitals;
// "ansi_1252" then matches "ANSI_1252".
bool SameName(std::string_view a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i]))
            return false;
    return true;
}

}  // namespace

// Owns an open iconv handle; it is built only after iconv_open has succeeded, because the
// destructor closes the handle unconditionally.
struct DxfCodePage::Converter {
    iconv_t handle;
    ~Converter() { iconv_close(handle); }
};

DxfCodePage::DxfCodePage(std::string_view name) {
    for (const char* page : kWindows1252Pages)
        if (SameName(name, page)) known_ = true;
    if (known_) return;
    for (const NamedCodePage& page : kCodePages) {
        if (!SameName(name, page.dxf)) continue;
        iconv_t handle = iconv_open("UTF-8", page.system);
        // iconv_open reports failure as -1, not null. A page the system lacks gets no converter
        // and does not set known_.
        if (handle == reinterpret_cast<iconv_t>(-1)) return;
        converter_.reset(new Converter{handle});
        known_ = true;
        return;
    }
}

DxfCodePage::~DxfCodePage() = default;

std::string DxfCodePage::ToUtf8(std::string_view bytes) const {
    if (!converter_) return FromWindows1252(bytes);
    // The handle is reused between calls, so any shift state left by an earlier or failed
    // conversion is cleared first. For the same reason calls on one object must not overlap.
    iconv(converter_->handle, nullptr, nullptr, nullptr, nullptr);
    std::string in(bytes);
    // Four bytes of UTF-8 at most for each byte read, and room for the
    // converter's closing shift.
    std::string out(bytes.size() * 4 + 8, '\0');
    char* from = in.data();
    std::size_t left = in.size();
    char* to = out.data();
    std::size_t room = out.size();
    // The second call, with no input, flushes what the converter still holds. If either fails, the
    // partial output is dropped and all the bytes are read again as Windows-1252, so one result
    // never mixes two decodings.
    if (iconv(converter_->handle, &from, &left, &to, &room) == static_cast<std::size_t>(-1) ||
        iconv(converter_->handle, nullptr, nullptr, &to, &room) == static_cast<std::size_t>(-1))
        return FromWindows1252(bytes);
    // iconv lowers room by what it wrote: one ASCII byte gets a buffer of 12, leaves 11 and gives
    // a length of 1.
    out.resize(out.size() - room);
    return out;
}

// Empty and pure ASCII input count as UTF-8. For longer sequences, least is the smallest value
// that needs that length: C0 80 decodes to 0, below 0x80, and is refused.
bool IsUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        int more = 0;
        char32_t c = 0, least = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            more = 1, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            more = 2, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            more = 3, c = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The sum is the index of the sequence's last byte, so a cut-off E2 82 at the end fails
        // here (0 + 2 >= 2) before anything is read past the end.
        if (i + more >= bytes.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const auto n = static_cast<unsigned char>(bytes[i + k]);
            if ((n & 0xC0) != 0x80) return false;
            c = (c << 6) | (n & 0x3F);
        }
        // No overlong forms, no surrogates, nothing past the last plane.
        if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
        i += more + 1;
    }
    return true;
}

std::string FromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes the table leaves undefined, such as 0x81, keep their own value as the code point,
        // as do those from 0xA0 up: 0xE9 becomes C3 A9.
        if (b >= 0x80 && b < 0xA0 && kHighControls[b - 0x80])
            AppendUtf8(out, kHighControls[b - 0x80]);
        else
            AppendUtf8(out, b);
    }
    return out;
}

// Valid UTF-8 wins: C3 A9 stays one character although it could also be two in Windows-1252.
std::string Utf8OrWindows1252(std::string_view bytes) {
    return IsUtf8(bytes) ? std::string(bytes) : FromWindows1252(bytes);
}

std::string DecodeUnicodeEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape is seven characters long, so i + 6 must still be inside the text for all four
        // digits to be readable.
        if (text[i] == '\\' && i + 6 < text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') &&
            text[i + 2] == '+') {
            char32_t c = 0;
            bool hex = true;
            for (int k = 3; k < 7 && hex; ++k) {
                const int v = HexValue(text[i + k]);
                hex = v >= 0;
                c = (c << 4) | char32_t(v < 0 ? 0 : v);
            }
            // A zero, a surrogate or a non-hex digit leaves the escape as it stands: the backslash
            // is copied below and the rest follows character by character.
            if (hex && !(c >= 0xD800 && c <= 0xDFFF) && c != 0) {
                AppendUtf8(out, c);
                // The loop's own increment takes the seventh character.
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace code_page
