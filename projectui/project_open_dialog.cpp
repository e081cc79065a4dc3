/*
 * Lets the user choose a project file and shows the description of each highlighted file on the
 * way. Choose hands the selector a callback, which calls the string form of Preview for each path
 * it is given. Preview reads just the head of the archive and turns its failures into a message or
 * an empty text, so that browsing can go on.
 */
#include "projectui/project_open_dialog.h"

#include "model/owned_read.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_control.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/v_archiver.h"
#include "platform/views/v_path_string.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "services/version_exception.h"
#include "windows/file_select_desc.h"

namespace {
constexpr const char* kDescriptionLabel = "Description:";
// The first project version that stores a description.
constexpr double kFirstDescribedVersion = 1.1;
}  // namespace

VString* ProjectOpenDialog::Choose(VWindow* parent) {
    // Works on a copy of the shown text and returns the result, as Preview changes its argument in
    // place.
    auto describe = [](const std::string& path, const std::string& shown) {
        std::string text = shown;
        Preview(path.c_str(), text);
        return text;
    };
    return chooseFileNameWithDescription(describe, kDescriptionLabel, nullptr,
                                         win32::loadString(ids::kProjectFilter).c_str(),
                                         win32::loadString(ids::kOpenProjectTitle).c_str(), parent);
}

int ProjectOpenDialog::Preview(const char* path, std::string& description) {
    try {
        // Without a path the text is left alone; every later way out leaves it empty unless a
        // description was found.
        if (!path) return 1;
        // What the field showed belonged to the file highlighted before.
        description.clear();
        if (!VPathString(path).exists()) return 1;
        VArchiver archive(path, 0);
        // Files of other kinds may be highlighted too, and they should give an empty field, not an
        // error message.
        archive.setReportErrors(false);
        archive.setText(true);
        if (!archive.open(VArchiver::kRead)) return 1;
        VString read;
        // Only the head is read: a version 1.0 project or a file of another
        // kind has no description.
        const bool found =
            ReadArchiveDescription(archive, "Project", kFirstDescribedVersion, &read) != nullptr;
        archive.close();
        if (found) description = read.str();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const VersionException& e) {
        ShowStringMessage(444, static_cast<double>(e.GetFileVersion()), e.GetClassName().c_str(),
                          static_cast<double>(e.GetCurrentVersion()));
    } catch (const CException&) {
    }
    return 1;
}

int ProjectOpenDialog::Preview(const char* path, VDialog* fileDialog) {
    auto* field = fileDialog
                      ? dynamic_cast<VControl*>(fileDialog->itemWindow(ids::kFileDescriptionItem))
                      : nullptr;
    // Without a dialog or a matching control the preview still runs on a local text, so its
    // messages can appear, but nothing is written back.
    std::string text = field ? field->getText() : std::string();
    Preview(path, text);
    if (field) field->setText(text);
    return 1;
}
