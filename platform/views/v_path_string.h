#pragma once

// A file path with directory, name and extension operations. Paths are Linux
// paths; the file name is the text after the last '/'.

#include "platform/views/v_string.h"

class VPathString : public VString {
    VANTREL_CLASS(VPathString)
  public:
    VPathString() = default;
    VPathString(const char* path) : VString(path) {}  // NOLINT
    VPathString(std::string_view path) : VString(path) {}

    // The directory with its trailing '/', "" when the path has none.
    VString directory() const;
    // The file name with its extension.
    VString fileName() const;
    // The file name without its extension.
    VString baseName() const;
    // The extension without the dot, "" when none.
    VString extension() const;
    // Replaces the directory part (a trailing '/' is added when missing).
    void setDirectory(std::string_view directory);
    void setExtension(std::string_view extension);
    bool exists() const;
};

VANTREL_CLASS_RECORD(VPathString);
