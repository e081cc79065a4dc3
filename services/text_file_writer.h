#pragma once

// The one writer of the program's text files: every "\n" goes out as CR LF
// and numbers are formatted in the C locale, whatever the user's locale. A
// write that fails throws a file exception with the cause disk full, so a
// short file never passes for a complete one.

#include <cstdarg>
#include <cstdio>
#include <string>

class TextFileWriter {
  public:
    TextFileWriter() = default;
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;
    // Closes the file when it is still open.
    ~TextFileWriter();

    // Opens (creates or empties) the file; false with errno set on failure.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    // printf-style text; "\n" ends a line.
    void Printf(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void Write(const std::string& text);
    // The text Printf would write, for output put together first.
    static std::string Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    static std::string FormatList(const char* format, std::va_list args);
    // Appends what "%g" and "%i" give in the C locale, without the cost of
    // a format: for writers of many numbers that put their lines together.
    static void AppendNumber(std::string& out, double value);
    static void AppendInteger(std::string& out, long value);
    // Flushes and closes; a failure throws as a failed write does.
    void Close();

  private:
    [[noreturn]] void Fail();
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string line_;
    std::string formatted_;
};
