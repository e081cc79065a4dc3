/*
 * Writes text files with CR LF line ends and with numbers in the C locale. Printf formats into
 * formatted_ and passes it to Write, which builds the translated text in line_ and sends it out
 * with one fwrite. The stream buffers, so an error may appear only in a later Write or in Close;
 * the destructor closes without reporting, and a caller who must know that the file is complete
 * calls Close.
 */
#include "services/text_file_writer.h"

#include <charconv>
#include <clocale>
#include <cstdarg>
#include <locale.h>

#include "platform/mfc/c_file_exception.h"

namespace {

// The C locale for the formatting of one call, and the caller's after it.
// The locale object is made once; switching the thread to it is cheap.
class CNumericLocale {
  public:
    CNumericLocale() {
        static const locale_t c = ::newlocale(LC_NUMERIC_MASK, "C", nullptr);
        // uselocale switches the calling thread only. A null previous_ means that no switch took
        // place, so the destructor has nothing to restore.
        if (c) previous_ = ::uselocale(c);
    }
    ~CNumericLocale() {
        if (previous_) ::uselocale(previous_);
    }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

  private:
    locale_t previous_ = nullptr;
};

}  // namespace

TextFileWriter::~TextFileWriter() {
    if (file_) std::fclose(file_);
}

bool TextFileWriter::Open(const std::string& path) {
    if (file_) std::fclose(file_);
    path_ = path;
    // Binary mode, because Write puts in the CR itself.
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

namespace {

// The formatted text in the C locale; false when the format fails.
bool FormatInto(std::string& out, const char* format, std::va_list args) {
    char buffer[512];
    std::va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    CNumericLocale c;
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    bool ok = n >= 0;
    // The returned length leaves out the terminating null: 511 characters still fit the buffer,
    // while 512 take the second pass, with room for 513 and the null cut off afterwards.
    if (ok && static_cast<std::size_t>(n) < sizeof buffer) {
        out.assign(buffer, static_cast<std::size_t>(n));
    } else if (ok) {
        out.assign(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(again);
    return ok;
}

}  // namespace

void TextFileWriter::Printf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const bool ok = FormatInto(formatted_, format, args);
    va_end(args);
    if (!ok) Fail();
    Write(formatted_);
}

std::string TextFileWriter::Format(const char* format, ...) {
    std::string out;
    std::va_list args;
    va_start(args, format);
    // A format that fails leaves out untouched, so the result is empty.
    FormatInto(out, format, args);
    va_end(args);
    return out;
}

std::string TextFileWriter::FormatList(const char* format, std::va_list args) {
    std::string out;
    FormatInto(out, format, args);
    return out;
}

void TextFileWriter::AppendNumber(std::string& out, double value) {
    // Formatted as printf's %g with its precision of 6, in the C locale.
    char buffer[32];
    // to_chars ignores the locale. Six digits need at most 13 characters, as in -1.23457e-308.
    const auto done =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, done.ptr);
}

void TextFileWriter::AppendInteger(std::string& out, long value) {
    char buffer[24];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, done.ptr);
}

void TextFileWriter::Write(const std::string& text) {
    if (!file_) Fail();
    line_.clear();
    std::size_t from = 0;
    // "a\nb" becomes "a\r\nb". A CR already in the text is kept, so callers pass a bare "\n".
    for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
        line_.append(text, from, at - from);
        line_ += "\r\n";
    }
    line_.append(text, from, std::string::npos);
    if (!line_.empty() && std::fwrite(line_.data(), 1, line_.size(), file_) != line_.size()) Fail();
}

void TextFileWriter::Close() {
    if (!file_) return;
    std::FILE* f = file_;
    // Cleared before anything can throw, so the destructor does not close the stream again.
    file_ = nullptr;
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    // fclose comes first in the condition so that the stream is released even when the flush
    // failed.
    if (std::fclose(f) != 0 || !flushed)
        AfxThrowFileException(CFileException::diskFull, -1, path_.c_str());
}

void TextFileWriter::Fail() {
    AfxThrowFileException(CFileException::diskFull, -1, path_.c_str());
}
