#include "exchange/export_vrml_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "exchange/export_vrml.h"
#include "exchange/vrml_file_writer.h"
#include "model/project.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_wait_cursor.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/user_terminated_exception.h"
#include "windows/ext_file_selector.h"

namespace {

constexpr int kCannotWrite = 373;
constexpr int kAppTitle = 329;
constexpr int kChooseTitle = 646;
constexpr int kInitialName = 647;
constexpr int kDefaultExtension = 648;
constexpr int kExportFailed = 660;

bool ReadsBack(const std::string& path) {
    std::error_code ec;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return std::filesystem::file_size(path, ec) > 0 && !ec;
}

std::string NamePart(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

void ExportVRMLFile(Project* project, ExportVRML& dialog, VWindow* parent, VOrdCollect* selected,
                    const std::function<void()>& locateMissingPhotos) {
    VANTREL_ASSERT(project);
    try {
        int processed = 0, approximated = 0;
        {
            VWaitCursor wait;
            project->CountSolvedPoints(processed, approximated);
        }
        dialog.SetPointCounts(processed, approximated);
        dialog.Run();
        if (dialog.WasCancelled()) return;
        VString path(win32::loadString(kInitialName));
        if (!chooseFileName(1, path, win32::loadString(kChooseTitle).c_str(), parent,
                            win32::loadString(kDefaultExtension).c_str(),
                            win32::loadString(kAppTitle).c_str()))
            return;
        // The program keeps its working directory: the writer puts the
        // textures beside the file.
        const std::string target = path.str();
        if (locateMissingPhotos) locateMissingPhotos();
        int written = 0;
        try {
            VWaitCursor wait;
            VRMLFileWriter writer(*project, target, dialog, selected);
            written = writer.Write();
        } catch (const UserTerminatedException&) {
            // The writer has left no file.
            ShowStringMessage(kExportFailed);
            return;
        } catch (const CMemoryException&) {
            throw;
        } catch (const CFileException&) {
            ShowStringMessage(ids::kNoSpace);
            return;
        } catch (const CException&) {
            ShowStringMessage(kCannotWrite, NamePart(target).c_str());
            return;
        }
        if (!written) ShowStringMessage(kExportFailed);
        std::error_code ec;
        if (std::filesystem::exists(target, ec) && !ReadsBack(target)) {
            std::remove(target.c_str());
            ShowStringMessage(ids::kNoSpace);
        }
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}
