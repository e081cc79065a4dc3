/*
 * Wraps POSIX descriptors in calls that report failure as -1 or false. Reads and writes loop over
 * partial transfers, so a short count means the end of the file or an error. Writes also pass
 * through two process-wide test hooks, a countdown of forced failures and an observer.
 */
#include "platform/win32/lfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace win32 {

namespace {
WriteObserver& observer() {
    static WriteObserver o;
    return o;
}
int gFailWrites = 0;
}  // namespace

int _lcreat(const char* path, int) {
    if (!path || !*path) return HFILE_ERROR;
    int fd = ::open(path, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
    return fd < 0 ? HFILE_ERROR : fd;
}

int _lopen(const char* path, int access) {
    if (!path || !*path) return HFILE_ERROR;
    int flags = access == OF_WRITE ? O_WRONLY : access == OF_READWRITE ? O_RDWR : O_RDONLY;
    int fd = ::open(path, flags | O_CLOEXEC);
    if (fd < 0) return HFILE_ERROR;
    // POSIX lets a directory be opened for reading, so the type is checked here and the descriptor
    // closed before failing.
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return HFILE_ERROR;
    }
    return fd;
}

int _lread(int handle, void* buffer, int count) {
    if (handle < 0 || count < 0) return -1;
    char* out = static_cast<char*>(buffer);
    int total = 0;
    while (total < count) {
        ssize_t n = ::read(handle, out + total, static_cast<size_t>(count - total));
        if (n < 0) {
            // A signal interrupted the call before any data moved, so it is simply repeated.
            if (errno == EINTR) continue;
            // Bytes already read are not lost to a later error: 60 of 100 returns 60, and -1 is
            // kept for a failure with nothing read.
            return total ? total : -1;
        }
        if (n == 0) break;
        total += static_cast<int>(n);
    }
    return total;
}

int _lwrite(int handle, const void* buffer, int count) {
    if (handle < 0 || count < 0) return -1;
    int total = 0;
    // A forced failure leaves the file untouched but still reaches the observer, with -1 as the
    // count written.
    if (gFailWrites > 0) {
        --gFailWrites;
        total = -1;
    } else {
        const char* in = static_cast<const char*>(buffer);
        while (total < count) {
            ssize_t n = ::write(handle, in + total, static_cast<size_t>(count - total));
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            total += static_cast<int>(n);
        }
        // A disk that fills after 60 of 100 bytes gives 60; -1 means that nothing was written.
        if (total == 0 && count > 0) total = -1;
    }
    if (observer()) observer()(handle, count, total);
    return total;
}

long _llseek(int handle, long offset, int origin) {
    if (handle < 0) return -1;
    int whence = origin == FILE_END ? SEEK_END : origin == FILE_CURRENT ? SEEK_CUR : SEEK_SET;
    off_t at = ::lseek(handle, offset, whence);
    return at < 0 ? -1 : static_cast<long>(at);
}

int _lclose(int handle) {
    if (handle < 0) return -1;
    return ::close(handle) == 0 ? 0 : -1;
}

bool _lsetsize(int handle, long size) {
    return handle >= 0 && size >= 0 && ::ftruncate(handle, size) == 0;
}

WriteObserver setWriteObserver(WriteObserver o) {
    return std::exchange(observer(), std::move(o));
}

void failNextWrites(int count) {
    gFailWrites = count;
}

}  // namespace win32
