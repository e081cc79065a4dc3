#pragma once

// A settings file of its own, installed as the settings store for the life
// of the object. Tests only.

#include "services/preferences.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

namespace testsettings {

class Settings {
  public:
    Settings(const std::map<std::string, double>& values, const char* section) {
        path_ = (std::filesystem::temp_directory_path() /
                 ("processing_" + std::to_string(::getpid()) + ".ini"))
                    .string();
        std::filesystem::remove(path_);
        prefs_.SetFile(path_.c_str());
        for (const auto& [key, v] : values) prefs_.PutReal(key.c_str(), v, section);
        previous_ = Preferences::Install(&prefs_);
    }
    ~Settings() {
        Preferences::Install(previous_);
        std::filesystem::remove(path_);
    }
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

  private:
    std::string path_;
    Preferences prefs_;
    Preferences* previous_ = nullptr;
};

}  // namespace testsettings
