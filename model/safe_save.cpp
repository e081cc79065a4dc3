/*
 * Replaces a file by way of a temporary one beside it. Create settles the real target and makes
 * the temporary file, the caller fills it through its path, Sync flushes it and Commit renames it.
 * An empty temp_ means there is nothing to save, so Sync and Commit fail without a successful
 * Create. Discard, also run by the destructor, removes what was not committed.
 */
#include "model/safe_save.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

SafeSave::Stage gInjected = SafeSave::kNone;

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
std::string DirectoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

SafeSave::SafeSave(std::string target) : target_(std::move(target)) {}

SafeSave::~SafeSave() {
    Discard();
}

void SafeSave::InjectFailure(Stage stage) {
    gInjected = stage;
}

bool SafeSave::Fails(Stage stage) {
    // Without the kNone test, asking for kNone would report a failure whenever nothing is
    // injected.
    if (gInjected != stage || stage == kNone) return false;
    gInjected = kNone;
    return true;
}

bool SafeSave::Create() {
    if (Fails(kCreate)) return false;
    // Through a symbolic link the file it names is replaced; the link stays.
    if (char* real = ::realpath(target_.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
    }
    // A read-only target stays read-only, whoever runs the program.
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0 &&
        (::access(target_.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0))
        return false;
    auto slash = target_.find_last_of('/');
    std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // Staying in the target's folder keeps both names on one file system, which rename needs.
    std::string pattern = DirectoryOf(target_) + "/." + name + ".XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::close(fd);
    temp_ = pattern;
    return true;
}

bool SafeSave::Sync() {
    if (temp_.empty() || Fails(kSync)) return false;
    int fd = ::open(temp_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool SafeSave::Commit() {
    if (temp_.empty() || Fails(kRename)) return false;
    struct stat st;
    mode_t mode = 0644;
    if (::stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is put back at once; a mask of 022 gives
        // a new file mode 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp makes the file accessible to its owner only, so the mode is set before the rename
    // exposes it.
    if (::chmod(temp_.c_str(), mode) != 0) return false;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    temp_.clear();
    // The rename itself reaches the disk with the folder.
    int dir = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void SafeSave::Discard() {
    if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
    temp_.clear();
}
