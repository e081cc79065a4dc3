#include "services/deep_copy.h"

#include "platform/mfc/c_file_exception.h"
#include "platform/win32/temp_file.h"

DeepCopy::DeepCopy() : VArchiver("", 0) {}

VObject* DeepCopy::Copy(const VObject* object) {
    std::string directory = win32::GetTempPath();
    if (directory.empty() || directory.size() > 260) return nullptr;
    // The file goes whatever happens below, exceptions included.
    win32::TempFileGuard temp(win32::GetTempFileName(directory, "zv"));
    if (temp.path().empty()) return nullptr;

    // A project is megabytes: it moves in large blocks, not the file's own.
    constexpr int kBlock = 64 * 1024;
    if (!open(kCreate, temp.path().c_str())) return nullptr;
    stream().setBufferSize(kBlock);
    putObject(object);
    close();
    if (!ok()) AfxThrowFileException(CFileException::diskFull, -1, temp.path().c_str());

    if (!open(kRead, temp.path().c_str())) return nullptr;
    stream().setBufferSize(kBlock);
    VObject* copy = getObject();
    close();
    return copy;
}
