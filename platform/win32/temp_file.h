#pragma once

// Temporary files and the small file-system calls around them.

#include <string>

namespace win32 {

// The directory for temporary files, with a trailing '/': $TMPDIR when it
// names a directory, else /tmp/. Empty on failure.
std::string GetTempPath();

// Creates an empty file with a unique name in the directory, named by the
// prefix (at most 3 characters are used), a unique part and ".tmp"; returns
// its full path, or an empty text when no file could be created.
std::string GetTempFileName(const std::string& directory, const std::string& prefix);

bool DeleteFile(const std::string& path);
bool FileExists(const std::string& path);

// Removes a file when the scope ends, whatever way it ends.
class TempFileGuard {
  public:
    explicit TempFileGuard(std::string path = {}) : path_(std::move(path)) {}
    ~TempFileGuard();
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    const std::string& path() const { return path_; }
    void reset(std::string path);
    void release() { path_.clear(); }

  private:
    std::string path_;
};

}  // namespace win32
