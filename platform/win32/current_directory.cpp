/*
 * Keeps one directory string for the whole program and resolves relative names against it, without
 * calling chdir. While the string is empty, the process's working directory stands in.
 */
#include "platform/win32/current_directory.h"

#include <filesystem>
#include <system_error>

namespace win32 {

namespace {

namespace fs = std::filesystem;

std::string& stored() {
    static std::string directory;
    return directory;
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string currentDirectory() {
    if (!stored().empty()) return stored();
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    return ec ? std::string("/") : withoutTrailingSlash(cwd.string());
}

bool setCurrentDirectory(const std::string& directory) {
    if (directory.empty()) return false;
    // From "/a/b", ".." becomes "/a/b/..", normalized to "/a/" and stored as "/a".
    fs::path full = fs::path(pathInCurrentDirectory(directory)).lexically_normal();
    std::error_code ec;
    if (!fs::is_directory(full, ec)) return false;
    stored() = withoutTrailingSlash(full.string());
    return true;
}

bool setCurrentDirectoryOf(const std::string& file) {
    std::error_code ec;
    // fs::absolute resolves against the process's working directory, not the stored one.
    fs::path full = fs::absolute(fs::path(file), ec);
    return !ec && !file.empty() && setCurrentDirectory(full.parent_path().string());
}

std::string pathInCurrentDirectory(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string base = currentDirectory();
    if (path.empty()) return base;
    // The root already ends in '/', so adding another would give "//name".
    return base == "/" ? "/" + path : base + "/" + path;
}

}  // namespace win32
