#include "platform/win32/file_stamp.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace win32 {

namespace {
long long nanoseconds(const timespec& t) {
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Longer than the clock of any file system the program may keep files on
// (two seconds on FAT).
constexpr long long kRecentNs = 2000000000LL;
}  // namespace

std::optional<FileStamp> FileStamp::of(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim),
                     nanoseconds(st.st_ctim)};
}

bool FileStamp::isRecent() const {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now) - std::max(modified, changed) < kRecentNs;
}

}  // namespace win32
