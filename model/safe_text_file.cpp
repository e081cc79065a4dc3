/*
 * Feeds formatted text to a writer on SafeSave's temporary file and commits it at the end. The
 * calls go Open, any number of Writes, then Finish. A failed Write clears ok, which stays false,
 * so Finish still closes the file but leaves the target alone.
 */
#include "model/safe_text_file.h"

#include "model/safe_save.h"
#include "platform/mfc/c_exception.h"

#include <cstdarg>

SafeTextFile::SafeTextFile(const std::string& target) : save(std::make_unique<SafeSave>(target)) {}

// Defined here, where SafeSave is complete, because unique_ptr needs the full type to delete it.
SafeTextFile::~SafeTextFile() = default;

bool SafeTextFile::Open() {
    if (!save->Create()) return false;
    return writer.Open(save->TempPath());
}

void SafeTextFile::Write(const char* format, ...) {
    if (!writer.IsOpen()) {
        ok = false;
        return;
    }
    std::va_list args;
    va_start(args, format);
    const std::string text = TextFileWriter::FormatList(format, args);
    va_end(args);
    try {
        writer.Write(text);
    } catch (const CException&) {
        ok = false;
    }
    if (SafeSave::Fails(SafeSave::kWrite)) ok = false;
}

bool SafeTextFile::Finish() {
    if (!writer.IsOpen()) return false;
    try {
        writer.Close();
    } catch (const CException&) {
        ok = false;
    }
    return ok && save->Sync() && save->Commit();
}
