/*
 * Formats text, widens its line ends and writes it to SafeSave's temporary file, which Finish
 * flushes, closes and commits. Open must succeed first; any failed Write clears ok for good, so
 * Finish then closes the file without touching the target.
 */
#include "model/text_file_writer.h"

#include "model/safe_save.h"

#include <cstdarg>
#include <vector>

TextFileWriter::TextFileWriter(const std::string& target)
    : save(std::make_unique<SafeSave>(target)) {}

TextFileWriter::~TextFileWriter() {
    if (file) std::fclose(file);
}

bool TextFileWriter::Open() {
    if (!save->Create()) return false;
    file = std::fopen(save->TempPath().c_str(), "wb");
    return file != nullptr;
}

void TextFileWriter::Write(const char* format, ...) {
    if (!file) {
        ok = false;
        return;
    }
    std::va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the formatting call needs its own copy.
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // "a\nb" becomes "a\r\nb"; formats must not contain "\r\n" themselves, or the CR would be
        // doubled.
        if (c == '\n') out += '\r';
        out += c;
    }
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), file) != out.size()) ok = false;
    if (SafeSave::Fails(SafeSave::kWrite)) ok = false;
}

bool TextFileWriter::Finish() {
    if (!file) return false;
    if (std::fflush(file) != 0) ok = false;
    if (std::fclose(file) != 0) ok = false;
    // Cleared even when fclose fails, so that the destructor does not close it again.
    file = nullptr;
    return ok && save->Sync() && save->Commit();
}
