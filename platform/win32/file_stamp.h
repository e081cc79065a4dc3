#pragma once

// What tells one state of a file on disk from another: its device and
// inode, its size, and its modification and change times. Something read
// from a file may be kept while the file's stamp stays the same, unless the
// file changed so recently that the file system's coarse clock could give
// a second change the same times (isRecent): then it is read afresh.

#include <optional>
#include <string>
#include <sys/types.h>

namespace win32 {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0;  // nanoseconds since the epoch
    long long changed = 0;

    // The stamp of the file; nothing when it cannot be had (no such file).
    static std::optional<FileStamp> of(const std::string& path);
    // Changed within the last two seconds.
    bool isRecent() const;

    bool operator==(const FileStamp&) const = default;
};

}  // namespace win32
