#pragma once

// A file-size limit for the scope: a write past it fails with EFBIG (the
// signal it would raise is ignored meanwhile), so that a test can make any
// save fail, whoever runs it. Both are put back when the object goes.

#include <sys/resource.h>

namespace testsupport {

class ScopedFileSizeLimit {
  public:
    // The test fails when the limit cannot be set.
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  private:
    struct rlimit previous_ = {};
    bool set_ = false;
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace testsupport
