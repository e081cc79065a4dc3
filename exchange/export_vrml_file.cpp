/*
 * Takes one export from the options dialog to a checked file on disk. The order is fixed: count
 * the points, run the dialog, ask for the path, look for moved photographs, write, read back.
 * Cancelling the dialog or the file choice ends it before anything is written. Low memory on the
 * way, including what ExportWrite passes on, is reported at the end.
 */
#include "exchange/export_vrml_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "exchange/export_vrml.h"
#include "exchange/export_write.h"
#include "exchange/vrml_file_writer.h"
#include "model/project.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_wait_cursor.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "windows/ext_file_selector.h"

namespace {

constexpr int kAppTitle = 329;
constexpr int kChooseTitle = 646;
constexpr int kInitialName = 647;
constexpr int kDefaultExtension = 648;
constexpr int kExportFailed = 660;

}  // namespace

void ExportVRMLFile(Project* project, ExportVRML& dialog, VWindow* parent, VOrdCollect* selected,
                    const std::function<void()>& locateMissingPhotos) {
    VANTREL_ASSERT(project);
    try {
        int processed = 0, approximated = 0;
        {
            // The inner scope ends the wait cursor before the dialog opens.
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
        // Runs before the writer is constructed; an empty function is skipped.
        if (locateMissingPhotos) locateMissingPhotos();
        int written = 0;
        // A quit leaves no file: the export failed.
        const auto write = [&] {
            VWaitCursor wait;
            VRMLFileWriter writer(*project, target, dialog, selected);
            written = writer.Write();
        };
        // ExportWrite has already reported the failure, so nothing more is said here.
        if (!ExportWrite(target, write, kExportFailed)) return;
        if (!written) ShowStringMessage(kExportFailed);
        std::error_code ec;
        // Without the exists test, a writer that made no file would also be reported as a lack of
        // space.
        if (std::filesystem::exists(target, ec) && !ExportReadsBack(target)) {
            std::remove(target.c_str());
            ShowStringMessage(ids::kNoSpace);
        }
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}
