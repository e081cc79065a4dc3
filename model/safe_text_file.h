#pragma once

// A text file of the program's that replaces its target only once it is
// complete: written through the one text writer (CR LF, numbers in the C
// locale) into a temporary file beside the target, which is renamed over
// it at the end. A failure leaves no partial file and the previous file
// as it was.

#include "services/text_file_writer.h"

#include <memory>
#include <string>

class SafeSave;

class SafeTextFile {
  public:
    explicit SafeTextFile(const std::string& target);
    SafeTextFile(const SafeTextFile&) = delete;
    SafeTextFile& operator=(const SafeTextFile&) = delete;
    // Removes the temporary file unless Finish committed it.
    ~SafeTextFile();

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
    TextFileWriter writer;
    bool ok = true;
};
