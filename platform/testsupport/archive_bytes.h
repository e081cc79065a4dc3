#pragma once

// Objects through a real archive file and back, for golden-byte tests: what
// an archive wrote as bytes, and bytes read as objects.

#include "platform/testsupport/temp_folder.h"
#include "platform/testsupport/test_bytes.h"

#include <functional>

class VArchiver;
class VObject;

namespace testsupport {

class ArchiveBytes {
  public:
    ArchiveBytes();

    // The bytes of one record of the object (binary, or text when asked).
    Bytes write(const VObject& object, bool text = false);
    // The bytes of whatever `put` writes to an archive opened for writing.
    Bytes write(const std::function<void(VArchiver&)>& put, bool text = false);
    // Reads one record from the bytes (into `into` when given) and answers
    // what getObject answered; the archive's error code goes to `error`.
    VObject* read(const Bytes& bytes, VObject* into = nullptr, int* error = nullptr);

    const std::string& path() const { return path_; }

  private:
    TempFolder folder_;
    std::string path_;
};

}  // namespace testsupport
