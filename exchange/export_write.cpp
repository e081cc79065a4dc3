/*
 * Turns the way a write ended into true or false and at most one message, and tests separately, by
 * opening and measuring it, whether a file holds anything.
 */
#include "exchange/export_write.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "exchange/g3d_file_writer.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "services/user_terminated_exception.h"

namespace {

constexpr int kCannotWrite = 373;

}  // namespace

bool ExportWrite(const std::string& target, const std::function<void()>& write, int quitMessage) {
    try {
        write();
        return true;
    } catch (const UserTerminatedException&) {
        if (quitMessage) ShowStringMessage(quitMessage);
    } catch (const CMemoryException&) {
        // Has to be caught ahead of CException, its base, which would otherwise turn it into a
        // message.
        throw;
    } catch (const CFileException&) {
        ShowStringMessage(ids::kNoSpace);
    } catch (const CException&) {
        ShowStringMessage(kCannotWrite, G3DFileWriter::FileNamePart(target).c_str());
    }
    return false;
}

bool ExportReadsBack(const std::string& path) {
    std::error_code ec;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    // On an error file_size returns a huge value, so ec must be tested as well.
    return std::filesystem::file_size(path, ec) > 0 && !ec;
}
