// The main view's operations for the camera-layout planner: its printing,
// the description preview of layout files and the photographs of stations.

#include "app/xq_view.h"

#include "app/main_frame.h"
#include "app/vantl_ui.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "model/project.h"
#include "planning/layout_print.h"
#include "planning/planning_tool_view.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_printer.h"
#include "platform/views/gui/v_text_box.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/version_exception.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// The job is named after the project file, or after a string resource when there is none. The
// configured directory applies only while printing; the one before is put back at the end.
int XqView::PrintLayout() {
    VANTREL_ASSERT(openProject);
    std::string previous;
    SwitchToConfiguredDirectory(previous);
    std::string name = win32::loadString(317);
    if (!GetProjectFile().empty()) name = fs::path(GetProjectFile()).filename().string();
    try {
        VPrinter printer(GetAppTitle() + " - " + name);
        SetModal(1);
        PrintLayoutPages(printer);
        SetModal(0);
    } catch (const CMemoryException&) {
        // SetModal(1) needs its SetModal(0) on this path too, and before the message is shown.
        SetModal(0);
        ShowLowMemory();
    }
    win32::setCurrentDirectory(previous);
    return 1;
}

// Without a project, a layout or at least one station nothing is printed and no printer port is
// opened. The small progress dialog is modeless, so the code goes straight on to the pages while
// it is up.
void XqView::PrintLayoutPages(VPrinter& printer) {
    CameraLayout* layout = openProject ? openProject->GetCameraLayout() : nullptr;
    if (!layout || !layout->GetStations() || layout->GetStations()->count() == 0) return;
    VPort port(&printer);
    if (!port.open()) return;
    char text[512];
    std::snprintf(text, sizeof text, "Now printing %s.", printer.documentName().c_str());
    VDialog box(VFrame(0, 0, 360, 80), frame.get(), GetAppTitle());
    VTextBox message(VFrame(16, 24, 328, 24), &box, text);
    box.showModeless();
    try {
        Units units = openProject->GetUnits();
        LayoutPrint::PrintPages(printer, port, layout, &units);
    } catch (const CException&) {
        // If a modal dialog is running when printing fails, the topmost one is told to stop before
        // the job is aborted. The stack is read only while inModal() holds, as back() needs an
        // element.
        if (VNotifier::instance()->inModal()) {
            VWindow* modal = VNotifier::instance()->modalStack().back();
            if (auto* dialog = dynamic_cast<VDialog*>(modal)) dialog->stop();
        }
        printer.abort();
    }
    // Reached after success and after a caught failure alike, so the port is closed and the dialog
    // hidden in both cases.
    port.close();
    box.hide();
}

// The old directory is stored before the change, so the caller can go back to it. With an empty
// preference the directory stays as it is, and going back is harmless.
std::string XqView::SwitchToConfiguredDirectory(std::string& previous) {
    previous = win32::currentDirectory();
    const VString path = Preferences::Global().GetString("path", "", "General");
    if (!path.empty()) win32::setCurrentDirectory(path.str());
    return previous;
}

// Reads only the head of the layout file, not the whole layout. It returns 1 only if the head gave
// a description; otherwise the caller's string is left as it was. A version mismatch and low
// memory are reported, other CExceptions just give 0.
int XqView::ReadLayoutDescription(const char* fileName, std::string& description) {
    try {
        if (!fileName || !VPathString(fileName).exists()) return 0;
        VArchiver archive(fileName, 0);
        archive.setReportErrors(false);
        archive.setText(true);
        if (!archive.open(VArchiver::kRead)) return 0;
        CameraLayout layout;
        const VString* read = layout.ReadHead(archive);
        // The text is copied while layout still exists, since the pointer was obtained from it.
        if (read) description = read->str();
        archive.close();
        return read ? 1 : 0;
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const VersionException& e) {
        ShowStringMessage(ids::kVersionMismatch, static_cast<double>(e.GetFileVersion()),
                          e.GetClassName().c_str(), static_cast<double>(e.GetCurrentVersion()));
    } catch (const CException&) {
    }
    return 0;
}

// A file that cannot be read leaves the field's old text in place, and the result is 1 in every
// case. A null dialog, or one without the description item, is passed over.
int XqView::LayoutDescriptionPreview(const char* fileName, VDialog* dialog) {
    std::string text;
    if (!ReadLayoutDescription(fileName, text)) return 1;
    if (auto* field = dialog
                          ? dynamic_cast<VControl*>(dialog->itemWindow(ids::kFileDescriptionItem))
                          : nullptr)
        field->setText(text);
    return 1;
}

// The station loop is the outer one, so windows open station by station. There is no break after a
// match, because several photographs may share a station. Stations are compared by address, and
// OpenPhotoWindow passes over files that are still missing.
void XqView::OpenStationPhotos() {
    auto* planner = dynamic_cast<PlanningToolView*>(ActiveMdiChild());
    if (!planner) return;
    try {
        LocateMissingPhotos(1);
        const std::unique_ptr<VOrdCollect> stations(planner->GetSelectedStations());
        VANTREL_ASSERT(openProject);
        ChangableCollection* photos = openProject->GetPhotoCollection()->GetPhotographs();
        for (VObject* station : *stations)
            for (int i = 0; i < photos->count(); ++i) {
                auto* photo = static_cast<Photograph*>(photos->idAt(i));
                if (photo && photo->GetCamera() && photo->GetCameraStation() == station)
                    OpenPhotoWindow(photo);
            }
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

// The argument is not used; the caller gets the active child window once the UI manager has
// updated its selection items.
XqMdiView* XqView::UpdateSelectionState(void*) {
    if (uiManager) uiManager->UpdateSelectionItems();
    return ActiveMdiChild();
}
