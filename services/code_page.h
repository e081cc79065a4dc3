#pragma once

// Text from files written elsewhere, made UTF-8: Windows-1252 bytes, the
// code pages a DXF header names, the DXF "\U+XXXX" escapes, and lists that
// may be either UTF-8 or 1252.

#include <memory>
#include <string>
#include <string_view>

namespace code_page {

// Bytes in the code page a DXF header names in $DWGCODEPAGE ("ANSI_1251",
// "ANSI_932", "DOS850", ..., in any case), made UTF-8. A code page this
// system does not know, none, and text that is not valid in its code page
// are read as Windows-1252, so that nothing is refused.
class DxfCodePage {
  public:
    explicit DxfCodePage(std::string_view name);
    ~DxfCodePage();
    DxfCodePage(const DxfCodePage&) = delete;
    DxfCodePage& operator=(const DxfCodePage&) = delete;

    // False when the name is none this system can decode (Windows-1252 is
    // then used).
    bool Known() const { return known_; }
    std::string ToUtf8(std::string_view bytes) const;

  private:
    struct Converter;
    std::unique_ptr<Converter> converter_;
    bool known_ = false;
};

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
