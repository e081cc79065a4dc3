/*
 * Wraps POSIX calls to find the temporary directory, create, delete and test files, and delete a
 * guarded file at the end of a scope; failures come back as an empty text or false.
 */
#include "platform/win32/temp_file.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace win32 {

std::string GetTempPath() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) dir = "/tmp";
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string GetTempFileName(const std::string& directory, const std::string& prefix) {
    if (directory.empty()) return {};
    std::string pattern = directory;
    if (pattern.back() != '/') pattern += '/';
    pattern += prefix.substr(0, 3);
    pattern += "XXXXXX.tmp";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The 4 is the length of ".tmp", which must follow the six X directly. The file is created
    // here, so the name is already taken on return.
    int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return {};
    ::close(fd);
    return std::string(name.data());
}

bool DeleteFile(const std::string& path) {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

TempFileGuard::~TempFileGuard() {
    if (!path_.empty()) DeleteFile(path_);
}

void TempFileGuard::reset(std::string path) {
    // Resetting to the path already held must not delete that file.
    if (!path_.empty() && path_ != path) DeleteFile(path_);
    path_ = std::move(path);
}

}  // namespace win32
