// Reads and writes settings through the Win32 profile calls on a file of
// arbitrary contents: lists the sections and their keys, reads each key,
// then changes, adds and removes a key and a section.

#include "platform/win32/profile.h"
#include "services/preferences.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string& filePath() {
    static const std::string path =
        "/tmp/vantrel_profile_fuzz_" + std::to_string(::getpid()) + ".ini";
    return path;
}

void store(const std::uint8_t* data, std::size_t size) {
    if (std::FILE* f = std::fopen(filePath().c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

// The NUL-separated list of a null-key or null-section call.
std::vector<std::string> list(const char* section) {
    std::vector<char> buffer(4096);
    int n = win32::GetPrivateProfileStringA(section, nullptr, "", buffer.data(),
                                            static_cast<int>(buffer.size()), filePath().c_str());
    std::vector<std::string> names;
    for (int i = 0; i < n && buffer[i];) {
        std::string name(&buffer[i]);
        i += static_cast<int>(name.size()) + 1;
        names.push_back(name);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    store(data, size);
    const char* file = filePath().c_str();
    char small[8];
    std::vector<std::string> sections = list(nullptr);
    for (std::size_t s = 0; s < sections.size() && s < 8; ++s) {
        std::vector<std::string> keys = list(sections[s].c_str());
        for (std::size_t k = 0; k < keys.size() && k < 8; ++k)
            win32::GetPrivateProfileStringA(sections[s].c_str(), keys[k].c_str(), "d", small,
                                            sizeof small, file);
    }
    // Zero and one byte buffers.
    win32::GetPrivateProfileStringA("a", "b", "default", small, 0, file);
    win32::GetPrivateProfileStringA("a", "b", "default", small, 1, file);
    win32::GetPrivateProfileStringA(nullptr, nullptr, "", small, 1, file);

    Preferences prefs(file);
    prefs.GetInt("b", 7, "a");
    prefs.GetReal("b", 7, "a");
    prefs.GetColor("c", VColor(), "a");

    const char* section = sections.empty() ? "New" : sections[0].c_str();
    std::string sectionName = section;
    win32::WritePrivateProfileStringA(sectionName.c_str(), "Key", "value", file);
    win32::WritePrivateProfileStringA("Added", "Key (0,1)", "\"quoted\"", file);
    win32::WritePrivateProfileStringA(sectionName.c_str(), "Key", nullptr, file);
    win32::WritePrivateProfileStringA(sectionName.c_str(), nullptr, nullptr, file);
    // What was written reads back.
    win32::GetPrivateProfileStringA("Added", "Key (0,1)", "", small, sizeof small, file);
    std::remove(file);
    return 0;
}
