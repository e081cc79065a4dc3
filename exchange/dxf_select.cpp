/*
 * Asks for a file to import through the platform's file dialog, all inside the constructor: it
 * builds a request, runs it and copies the answer into two members and the caller's path, so a
 * finished object already holds the outcome.
 */
#include "exchange/dxf_select.h"

#include <cctype>

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_file_dialog.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "services/text_file_writer.h"
#include "windows/help.h"

DxfSelect::DxfSelect(VWindow* parent, const char* filter, std::string& path) {
    const std::string extension = win32::loadString(ids::kDxfExtension);
    VFileDialogRequest request;
    request.title = TextFileWriter::Format(win32::loadString(ids::kChooseImportFile).c_str(),
                                           extension.c_str());
    request.path = path;
    request.filter = filter ? std::string(filter) : win32::loadString(ids::kAllFiles) + "|*.*";
    request.parent = parent;
    request.checkBoxLabel = kMoveToOrigin;
    request.help = [parent] {
        try {
            Help(parent, 0).ShowKey(ids::kHelpDxfImport);
        } catch (const CMemoryException&) {
            ShowLowMemory();
        }
    };
    std::string suffix = extension;
    for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    request.defaultSuffix = suffix;
    const VFileDialogAnswer answer = runFileDialog(request);
    if (answer.failed) AfxThrowMemoryException();
    // Stored before the early return, so the box's state is reported after a cancel too, while
    // chosen_ stays false and path keeps the proposal.
    moveToOrigin_ = answer.checkBoxState ? 1 : 0;
    if (!answer.chosen) return;
    chosen_ = true;
    path = answer.path;
}
