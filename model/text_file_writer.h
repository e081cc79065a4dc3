#pragma once

// The writer of the program's text files: lines end in CR LF, numbers are
// formatted in the C locale, and the file goes through a temporary file
// that replaces the target only once it is complete, so a failure leaves
// no partial file and the previous file as it was.

#include <cstdio>
#include <memory>
#include <string>

class SafeSave;

class TextFileWriter {
  public:
    explicit TextFileWriter(const std::string& target);
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;
    // Removes the temporary file unless Finish committed it.
    ~TextFileWriter();

    // Creates the temporary file; false when it cannot be made.
    bool Open();
    // Formats printf-style and writes the text, each LF as CR LF. A failure
    // is remembered for Finish.
    void Write(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Closes the file and puts it in place of the target; false when any
    // write, the flush or the rename failed (the target is then untouched).
    bool Finish();

  private:
    std::unique_ptr<SafeSave> save;
    std::FILE* file = nullptr;
    bool ok = true;
};
