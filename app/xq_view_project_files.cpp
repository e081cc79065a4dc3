// The main view's project files: new, open, save and close, the project's
// information and cameras, and the exports of the File menu.

#include "app/xq_view.h"

#include "app/control_points.h"
#include "app/conversation_link.h"
#include "app/main_frame.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "exchange/export_3d.h"
#include "exchange/export_model.h"
#include "exchange/export_vrml.h"
#include "exchange/export_vrml_file.h"
#include "marking/control_point_manager.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view_manager.h"
#include "marking/unref_weld.h"
#include "marking/zv_point_manager.h"
#include "model/project.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "processing/bundle_store.h"
#include "projectui/affinedlg.h"
#include "projectui/cameras.h"
#include "projectui/measure.h"
#include "projectui/new_project.h"
#include "projectui/photo_control.h"
#include "projectui/residualdisplay.h"
#include "projectui/point_audit.h"
#include "projectui/project_open_dialog.h"
#include "projectui/three_point.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/messages.h"
#include "services/registered_object.h"
#include "table/edit_table.h"
#include "textures/texture_commands.h"
#include "viewer3d/mdi_project_view.h"
#include "windows/ext_file_selector.h"

#include <cctype>
#include <filesystem>
#include <span>

namespace fs = std::filesystem;

std::span<const XqView::CommandHandler> XqView::ProjectFileCommands() {
    // The table is static because the returned span only points at it; a local array would be gone
    // before the caller read it.
    static const CommandHandler commands[] = {
        {ids::kCmdNewProject, &XqView::NewProjectCommand},
        {ids::kCmdOpenProject, &XqView::OnOpen},
        {ids::kCmdSaveProject, &XqView::SaveCommand},
        {ids::kCmdSaveProjectAs, &XqView::SaveAsCommand},
        {ids::kCmdProjectInformation, &XqView::ProjectInformation},
        {ids::kCmdCameras, &XqView::CamerasCommand},
        {ids::kCmdExit, &XqView::Exit},
        {ids::kCmdExportCameraStations, &XqView::ExportCameraStations},
        {ids::kCmdExportModel, &XqView::ExportModel},
        {ids::kCmdExportOrthoPhoto, &XqView::ExportOrthoPhoto},
        {ids::kCmdExportTextFile, &XqView::ExportTextFile},
    };
    return commands;
}

// Binds the project from the base view outwards: managers, the conversation link, then the open
// viewers and tables. A null project still reaches the base view, the managers and GiveWeights,
// but child windows and the registration are skipped.
void XqView::SetProject(Project* project) {
    ProjectView::SetProject(project);
    pointManager->SetProject(project);
    photoManager->SetProject(project);
    if (conversation) conversation->SetProject(project);
    if (project)
        for (VMdiView* child : frame->mdiChildren())
            if (auto* viewer = dynamic_cast<MdiProjectView*>(child)) viewer->SetProject(project);
    if (project)
        for (VMdiView* child : frame->mdiChildren())
            if (auto* table = dynamic_cast<EditTable*>(child)) table->SetProject(project);
    GiveWeights(project);
    // CloseProject removes this same registration, found through the same photograph collection,
    // so the two calls must stay paired.
    if (project)
        registeredObject->AddRegistration(
            &project->GetPhotoCollection()->GetPhotographs()->GetRegistration());
    UpdateUI();
}

// Closes without asking about unsaved changes; AskSaveAndClose puts the question first. Whatever
// points into the project lets go of it before ProjectView::CloseProject runs. With
// swappingProject set, the child windows, the title and the four dialogs that already hold the
// replacement stay.
void XqView::CloseProject() {
    if (!openProject) return;
    if (conversation) conversation->ClearProject();
    // The tool windows hold the project's points.
    if (pointAudit) {
        // The audit window goes before the point list kept for it, so it never outlives those
        // points.
        pointAudit.reset();
        pointAuditPoints.reset();
        if (uiManager) SetModal(0);
    }
    if (weldDialog) {
        weldDialog.reset();
        if (uiManager) SetModal(0);
    }
    if (residualDisplay) {
        residualDisplay.reset();
        if (uiManager) SetModal(0);
    }
    if (controlPointsDialog) {
        controlPointsDialog->hide();
        // Its shape goes with the project: the photograph windows activated
        // while the others close must not walk it any more.
        if (uiMode == UiMode::MarkControlPoints) controlManager->SetState(0);
        // The dialog is kept hidden with no project; MarkControlPointsMode binds it again before
        // showing it.
        controlPointsDialog->SetProject(nullptr);
    }
    // This dialog is built on the open project itself, so it cannot serve the next one. The 3D
    // export dialog is built on the frame alone and is left in place.
    vrmlExportDialog.reset();
    // The photographs, coordinate-system and measure dialogs hold the
    // project; a solved copy taking its place has them already.
    if (!swappingProject) {
        for (VWindow* w : {static_cast<VWindow*>(photographsDialog.get()),
                           static_cast<VWindow*>(scaleRotateDialog.get()),
                           static_cast<VWindow*>(threePointDialog.get()),
                           static_cast<VWindow*>(measureDialog.get())})
            if (w) w->hide();
        photographsDialog.reset();
        scaleRotateDialog.reset();
        threePointDialog.reset();
        measureDialog.reset();
    }
    // This has to come while openProject is still valid, since the registration is reached through
    // it.
    registeredObject->RemoveRegistration(
        &openProject->GetPhotoCollection()->GetPhotographs()->GetRegistration());
    if (!swappingProject) {
        // The child list is fetched again after each delete, as deleting a window changes it. The
        // loop ends only because a deleted view leaves the frame's list.
        for (std::vector<VMdiView*> kids = frame->mdiChildren(); !kids.empty();
             kids = frame->mdiChildren())
            delete kids.back();
        frame->setTitle("");
        if (photoList) photoList->clear();
        cascadeIndex = 0;
    }
    pointManager->SetProject(nullptr);
    photoManager->SetProject(nullptr);
    BeginBusy();
    ProjectView::CloseProject();
    EndBusy();
    // LeaveMode runs while uiMode still names the mode being left; only then is it set to Select.
    LeaveMode();
    uiMode = UiMode::Select;
    if (uiManager) uiManager->ShowMode(UiMode::Select);
    UpdateUI();
}

// Returns 0 when the caller may go on and 1 when the project must stay. No project, or one without
// changes, gives 0 with no question.
int XqView::AskSave() {
    if (!openProject || !IsModified()) return 0;
    std::string name =
        projectPath.str().empty() ? win32::loadString(317) : projectPath.fileName().str();
    int answer =
        AskStringMessage(win32::MB_YESNOCANCEL | win32::MB_ICONQUESTION, 330, name.c_str());
    switch (answer) {
        case win32::IDYES:
            // A save that reports success is not enough: the project must also be unmodified
            // afterwards. If the user says Yes for an untitled project and then cancels Save As,
            // SaveCommand gives 0 and the answer here is 1, so nothing is closed.
            return SaveCommand() && !IsModified() ? 0 : 1;
        case win32::IDNO:
            return 0;
        default:
            return 1;  // Cancel, or a box that could not be shown
    }
}

// Returns 0 when no project is left open and 1 when the user or a failed save kept it. The path is
// forgotten only after the close.
int XqView::AskSaveAndClose() {
    if (!openProject) return 0;
    if (AskSave()) return 1;
    CloseProject();
    ForgetProjectFile();
    return 0;
}

// An empty path is what marks a project as untitled: SaveCommand then goes to Save As, and AskSave
// uses the untitled name in its question.
void XqView::ForgetProjectFile() {
    projectPath = VPathString();
    SetTitle("");
}

// Shows only the file name after the program's title, so a path ending in p.zvr gives the title, a
// colon and p.zvr. A null or empty path gives the title alone.
void XqView::SetTitle(const char* path) {
    std::string title = GetAppTitle();
    std::string name = VPathString(path ? path : "").fileName().str();
    frame->setTitle(name.empty() ? title : title + ": " + name);
}

// Returns 1 to refuse the close and 0 once the window is going. A modal state refuses before the
// save question is put.
int XqView::QueryClose() {
    if (uiManager && uiManager->GetModalState()) return 1;
    if (AskSaveAndClose()) return 1;
    CloseWindow();
    return 0;
}

void XqView::CloseWindow() {
    closed = true;
    frame->hide();
    VNotifier::instance()->quit(0);
}

// Accepts only an existing regular file whose extension matches string 361. The extension is cut
// from the file name, not the whole path, so a dot in a folder name does not count: a.b/file has
// none, and name.zvr.bak yields BAK.
int XqView::IsStartupProject(const char* path) {
    if (!path || !IsRegularFile(path)) return 0;
    std::string name = fs::path(path).filename().string();
    std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    // The extension is raised to upper case before the comparison, so Zvr and zvr both match. The
    // cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == win32::loadString(361) ? 1 : 0;
}

// Returns 0 for an argument that is not a project file and for an open that throws; otherwise it
// passes on OpenProject's result.
int XqView::OpenStartupArgument(const char* path) {
    if (!IsStartupProject(path)) return 0;
    try {
        std::error_code ec;
        // The error code form keeps a failing lookup from throwing; an empty result falls back to
        // the path as given.
        std::string absolute = fs::absolute(path, ec).lexically_normal().string();
        return OpenProject(absolute.empty() ? path : absolute.c_str(), 1);
    } catch (const CException&) {
        return 0;
    }
}

void XqView::AddRecentProject(const char* path) {
    if (uiManager) uiManager->GetUIManager()->AddRecentProject(path);
}

// Open reads the chosen file first: the open project goes only when the new
// one has taken its place, so a bad file leaves it open.
int XqView::OnOpen() {
    // The chooser starts beside the project last opened or saved.
    if (!projectPath.str().empty()) win32::setCurrentDirectoryOf(projectPath.str());
    try {
        // The chosen string belongs to this function and is freed on each way out. Choosing comes
        // before AskSave, so a cancelled chooser never raises the save question.
        std::unique_ptr<VString> chosen(ProjectOpenDialog::Choose(frame.get()));
        if (!chosen || chosen->str().empty()) return 1;
        if (AskSave()) return 1;
        OpenProject(chosen->c_str(), 1);
    } catch (const CMemoryException&) {
        ShowLowMemoryCorruption();
    } catch (const CException&) {
    }
    return 1;
}

// The path is known beforehand, so the save question comes first and Cancel leaves everything as
// it is. The result is 1 either way and does not tell whether the file opened.
int XqView::OpenRecentProject(const std::string& path) {
    if (AskSave()) return 1;
    OpenProject(path.c_str(), 1);
    return 1;
}

// Returns 1 only when SaveProject succeeded, which AskSave relies on through SaveCommand. Running
// out of memory is reported here and becomes 0; other exceptions pass to the caller.
int XqView::SaveTo(const std::string& path) {
    try {
        if (!SaveProject(path.c_str(), 1)) return 0;
    } catch (const CMemoryException&) {
        ShowLowMemoryCorruption();
        return 0;
    }
    UpdateUI();
    return 1;
}

int XqView::SaveCommand() {
    if (!openProject) return 0;
    if (projectPath.str().empty()) return SaveAsCommand();
    return SaveTo(projectPath.str());
}

int XqView::SaveAsCommand() {
    if (!openProject) return 0;
    // The chooser works on this copy, so cancelling leaves the project's own path untouched.
    VString path(projectPath.str().empty() ? "untitled.zvr" : projectPath.str().c_str());
    if (!chooseFileName(1, path, win32::loadString(307).c_str(), frame.get(), "zvr", nullptr))
        return 0;
    return SaveTo(path.str());
}

int XqView::ExportCameraStations() {
    if (!openProject) return 1;
    // A project at /a/p.zvr proposes /a/p.txt. Nothing is put between folder and name, so the
    // folder text has to end with its separator.
    std::string proposed = projectPath.str().empty() ? std::string("stations.txt")
                                                     : projectPath.directory().str() +
                                                           projectPath.baseName().str() + ".txt";
    VString path(proposed);
    if (!chooseFileName(1, path, win32::loadString(9700).c_str(), frame.get(), "txt", nullptr))
        return 1;
    try {
        // A listing that returns failure and one that throws a file exception end in the same
        // message.
        if (!openProject->WriteStationListing(path.c_str())) ShowStringMessage(405);
    } catch (const CFileException&) {
        ShowStringMessage(405);
    }
    return 1;
}

int XqView::ExportOrthoPhoto() {
    ::ExportOrthoPhoto(frame.get(), dynamic_cast<MdiPhotoView*>(ActiveMdiChild()), openProject);
    return 1;
}

int XqView::ExportVRMLFile() {
    VANTREL_ASSERT(openProject);
    try {
        if (!vrmlExportDialog)
            vrmlExportDialog = std::make_unique<ExportVRML>(frame.get(), *openProject);
    } catch (const CMemoryException&) {
        ShowLowMemory();
        return 1;
    }
    // The collected selection is owned here and must live until the export returns, as the export
    // gets only a bare pointer.
    std::unique_ptr<VOrdCollect> selected(GetAllSelectedFeatures());
    ::ExportVRMLFile(openProject, *vrmlExportDialog, frame.get(), selected.get(),
                     [this] { LocateMissingPhotos(0); });
    return 1;
}

int XqView::ExportModel() {
    VANTREL_ASSERT(openProject);
    try {
        // Made once and kept across exports, so the options stay as the user left them.
        if (!exportDialog) exportDialog = std::make_unique<Export3D>(frame.get());
    } catch (const CMemoryException&) {
        ShowLowMemory();
        return 1;
    }
    const std::string folder = projectPath.str().empty() ? dataPath : projectPath.directory().str();
    ::ExportModel(openProject, *exportDialog, frame.get(), folder,
                  [this] { LocateMissingPhotos(0); });
    return 1;
}

// The old project is closed before the dialog opens, so cancelling the dialog leaves no project at
// all rather than the former one.
int XqView::NewProjectCommand() {
    if (AskSaveAndClose()) return 1;
    auto project = std::make_unique<Project>();
    GiveWeights(project.get());
    SetTitle(win32::loadString(317).c_str());
    // Metres are set before the dialog runs, so they hold unless the user picks another unit
    // there.
    Units metres;
    metres.SetUnit(Units::kMetres);
    project->SetUnits(metres);
    int result = NewProject::kCancelled;
    try {
        // The constructor runs the whole dialog and reports through result, which starts as
        // cancelled in case the dialog throws before setting it.
        NewProject dialog(frame.get(), project.get(), &result, nullptr);
    } catch (const CMemoryException&) {
        ShowLowMemoryCorruption();
        result = NewProject::kCancelled;
    } catch (const CException&) {
        result = NewProject::kCancelled;
    }
    if (result == NewProject::kCancelled) {
        SetTitle("");
        return 1;
    }
    // Until this point the unique_ptr owns the project and a cancel destroys it; release hands it
    // to the view.
    SetProject(project.release());
    SetTitle(win32::loadString(317).c_str());
    // The new project counts as changed, so closing it asks about saving, while the commit keeps
    // its creation from being offered to Undo.
    changeAgent->SetModified();
    changeAgent->Commit();
    // The import works on the open project, so it can run only after SetProject.
    if (result == NewProject::kPhotoImport) RunCommand(ids::kCmdPhotographImport);
    return 1;
}

int XqView::ProjectInformation() {
    VANTREL_ASSERT(openProject);
    // Earlier changes are committed first, so they are not mixed with what the dialog does. The
    // commit at the end closes off the dialog's own changes, and also runs after a cancel.
    CommitChanges();
    int result = NewProject::kCancelled;
    try {
        NewProject dialog(frame.get(), openProject, &result, nullptr);
    } catch (const CMemoryException&) {
        ShowLowMemory();
        result = NewProject::kCancelled;
    } catch (const CException&) {
        result = NewProject::kCancelled;
    }
    if (result != NewProject::kCancelled) {
        GiveWeights(openProject);
        // Bound again, it shows its point in the project's unit as it is now.
        if (controlPointsDialog) controlPointsDialog->SetProject(openProject);
        changeAgent->SetModified();
        if (result == NewProject::kPhotoImport) RunCommand(ids::kCmdPhotographImport);
    }
    CommitChanges();
    return 1;
}

int XqView::CamerasCommand() {
    if (!openProject) return 1;
    Cameras dialog(frame.get(), openProject);
    return 1;
}

// Returns 1 whether or not the program goes, unlike QueryClose, whose 0 means the window closes.
int XqView::Exit() {
    if (AskSaveAndClose()) return 1;
    CloseWindow();
    return 1;
}

int XqView::ExportTextFile() {
    if (!openProject) return 1;
    VString path(win32::loadString(337));
    if (!chooseFileName(1, path, win32::loadString(339).c_str(), frame.get(), nullptr, nullptr))
        return 1;
    // The file's folder is where the next chooser starts; the process's
    // working directory stays.
    win32::setCurrentDirectoryOf(path.str());
    // Pending changes are committed before the store reads the project.
    CommitChanges();
    try {
        BundleStore store(openProject, path.c_str());
        BeginBusy();
        // The busy state is ended on each path before a message is shown.
        const int written = store.Write();
        EndBusy();
        if (!written) ShowStringMessage(405);
    } catch (const CFileException&) {
        // The file could not be made at all (a missing or read-only
        // folder): say which, not that the disk is full.
        EndBusy();
        ShowStringMessage(373, path.c_str());
    } catch (const CMemoryException&) {
        EndBusy();
        ShowLowMemory();
    }
    return 1;
}
