/*
 * Stages the files of one export and puts them in place at the end. Create makes a SafeSave for a
 * target and returns its temporary path; files_ owns it until Drop, CommitAll or DiscardAll ends
 * it, and the destructor discards whatever is left. Protect has to come before Create, which
 * compares the target with the protected paths known at that moment.
 */
#include "exchange/export_file_set.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "model/safe_save.h"
#include "platform/mfc/c_file_exception.h"

namespace fs = std::filesystem;

namespace {

// The same file however the path is spelled (links, "..", a relative path).
std::string Canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.string();
}

}  // namespace

ExportFileSet::ExportFileSet() = default;

ExportFileSet::~ExportFileSet() {
    DiscardAll();
}

void ExportFileSet::Protect(const std::string& path) {
    if (!path.empty()) protected_.push_back(Canonical(path));
}

bool ExportFileSet::IsProtected(const std::string& path) const {
    const std::string c = Canonical(path);
    for (const std::string& p : protected_)
        if (p == c) return true;
    return false;
}

std::string ExportFileSet::Create(const std::string& target) {
    if (IsProtected(target))
        AfxThrowFileException(CFileException::accessDenied, -1, target.c_str());
    auto file = std::make_unique<SafeSave>(target);
    // Cleared so that an old errno cannot be taken for the cause of a failing Create.
    errno = 0;
    if (!file->Create()) {
        const int cause = errno == EACCES || errno == EPERM || errno == EROFS
                              ? CFileException::accessDenied
                              : CFileException::badPath;
        AfxThrowFileException(cause, errno, target.c_str());
    }
    files_.push_back(std::move(file));
    return files_.back()->TempPath();
}

void ExportFileSet::Drop(const std::string& temp) {
    for (auto it = files_.begin(); it != files_.end(); ++it)
        if ((*it)->TempPath() == temp) {
            (*it)->Discard();
            files_.erase(it);
            return;
        }
}

void ExportFileSet::CommitAll() {
    for (auto& file : files_) {
        if (!file->Sync() || !file->Commit()) {
            // Copied first, because DiscardAll destroys file while the exception still needs its
            // target.
            const std::string target = file->Target();
            DiscardAll();
            AfxThrowFileException(CFileException::diskFull, -1, target.c_str());
        }
        committed_.push_back(file->Target());
        // Leaves a null slot, which DiscardAll skips if a later file fails.
        file.reset();
    }
    files_.clear();
}

void ExportFileSet::DiscardAll() {
    for (auto& file : files_)
        if (file) file->Discard();
    files_.clear();
}
