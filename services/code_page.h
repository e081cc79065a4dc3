#pragma once

// Text from files written elsewhere, made UTF-8: Windows-1252 bytes, the
// DXF "\U+XXXX" escapes, and lists that may be either UTF-8 or 1252.

#include <string>
#include <string_view>

namespace code_page {

// True when the bytes are well-formed UTF-8 (ASCII included).
bool IsUtf8(std::string_view bytes);
// Windows-1252 bytes as UTF-8; the five bytes 1252 leaves undefined keep
// their own code points.
std::string FromWindows1252(std::string_view bytes);
// UTF-8 text as it stands, anything else read as Windows-1252.
std::string Utf8OrWindows1252(std::string_view bytes);
// Every "\U+XXXX" (four hexadecimal digits) replaced by its character in
// UTF-8; a malformed escape stays as it is.
std::string DecodeUnicodeEscapes(std::string_view text);

}  // namespace code_page
