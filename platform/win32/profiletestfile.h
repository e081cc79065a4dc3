#pragma once

// For tests: a profile file in a fresh folder of its own, removed with the
// folder when the object goes.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace win32 {

class ProfileTestFile {
  public:
    explicit ProfileTestFile(const std::string& fileName = "test.ini") {
        std::string pattern = (std::filesystem::temp_directory_path() / "profile_XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        path = dir + "/" + fileName;
    }
    ~ProfileTestFile() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
    ProfileTestFile(const ProfileTestFile&) = delete;
    ProfileTestFile& operator=(const ProfileTestFile&) = delete;

    void put(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string contents() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir;  // empty when no folder could be made
    std::string path;
};

}  // namespace win32
