/*
 * Lowers the process's soft file-size limit for the object's lifetime, with SIGXFSZ ignored.
 */
#include "platform/testsupport/scoped_file_size_limit.h"

#include <gtest/gtest.h>

#include <csignal>

namespace testsupport {

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) {
        ADD_FAILURE() << "cannot read the file-size limit";
        return;
    }
    struct rlimit small = previous_;
    // The hard limit stays as it was, so even an unprivileged process may raise the soft one
    // again.
    small.rlim_cur = bytes;
    // Ignored before the limit drops, because the signal's default action would end the process.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (!set_) ADD_FAILURE() << "cannot set a file-size limit of " << bytes << " bytes";
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &previous_);
    if (previousHandler_) std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace testsupport
