#pragma once

#include "platform/mfc/c_exception.h"

#include <string>

// A file operation failed, with a cause code. The numbers of the causes are
// kept because callers and messages test them (13 disk full, 6 invalid file).
class CFileException : public CException {
  public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, long osError = -1, std::string fileName = {});

    int cause() const { return cause_; }
    long osError() const { return osError_; }
    const std::string& fileName() const { return fileName_; }

    const char* name() const override { return "file"; }
    std::string message() const override;
    const char* what() const noexcept override { return "CFileException"; }

    // The text of a cause code ("disk full", ...).
    static const char* causeText(int cause);

  private:
    int cause_;
    long osError_;
    std::string fileName_;
};

[[noreturn]] void AfxThrowFileException(int cause, long osError = -1,
                                        const char* fileName = nullptr);
