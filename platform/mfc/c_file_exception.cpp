/*
 * Builds the exception for a failed file operation and turns its cause code into readable text.
 * The message joins that text with the file name when there is one, and the throwing helper serves
 * callers that hold a C string.
 */
#include "platform/mfc/c_file_exception.h"

#include <utility>

CFileException::CFileException(int cause, long osError, std::string fileName)
    : cause_(cause), osError_(osError), fileName_(std::move(fileName)) {}

const char* CFileException::causeText(int cause) {
    switch (cause) {
        case none:
            return "no error";
        case genericException:
            return "unspecified error";
        case fileNotFound:
            return "file not found";
        case badPath:
            return "bad path";
        case tooManyOpenFiles:
            return "too many open files";
        case accessDenied:
            return "access denied";
        case invalidFile:
            return "invalid file";
        case removeCurrentDir:
            return "cannot remove the current directory";
        case directoryFull:
            return "directory full";
        case badSeek:
            return "bad seek";
        case hardIO:
            return "hardware error";
        case sharingViolation:
            return "sharing violation";
        case lockViolation:
            return "lock violation";
        case diskFull:
            return "disk full";
        case endOfFile:
            return "end of file";
        // The constructor takes any int unchecked, so an unlisted cause such as 99 still gets a
        // text.
        default:
            return "unknown file error";
    }
}

std::string CFileException::message() const {
    std::string text = causeText(cause_);
    if (!fileName_.empty()) text += ": " + fileName_;
    return text;
}

void AfxThrowFileException(int cause, long osError, const char* fileName) {
    // A std::string cannot be built from a null pointer, so null becomes an empty name, which
    // message() then leaves out.
    throw CFileException(cause, osError, fileName ? fileName : "");
}
