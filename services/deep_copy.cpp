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

    if (!open(kCreate, temp.path().c_str())) return nullptr;
    putObject(object);
    close();
    if (!ok()) AfxThrowFileException(CFileException::diskFull, -1, temp.path().c_str());

    if (!open(kRead, temp.path().c_str())) return nullptr;
    VObject* copy = getObject();
    close();
    return copy;
}
