#pragma once

// For tests: a profile file in a fresh folder of its own, removed with the
// folder when the object goes.

#include "platform/testsupport/temp_folder.h"
#include "platform/testsupport/test_bytes.h"

#include <string>

namespace win32 {

class ProfileTestFile {
  public:
    explicit ProfileTestFile(const std::string& fileName = "test.ini")
        : folder_("profile"), dir(folder_.path()), path(folder_.file(fileName)) {}

    void put(const std::string& text) const { testsupport::writeFile(path, text); }
    std::string contents() const { return testsupport::readFile(path); }

  private:
    testsupport::TempFolder folder_;  // first: dir and path are made from it

  public:
    std::string dir;  // empty when no folder could be made
    std::string path;
};

}  // namespace win32
