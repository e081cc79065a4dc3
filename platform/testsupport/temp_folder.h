#pragma once

// A fresh private folder for one test, removed with everything in it when the
// object goes.

#include <string>

namespace testsupport {

class TempFolder {
  public:
    // The folder's name starts with the prefix; the test fails when it
    // cannot be made.
    explicit TempFolder(const std::string& prefix = "vantrel-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file in the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace testsupport
