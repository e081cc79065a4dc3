#include "app/xq_view.h"

#include "app/about_dlg.h"
#include "app/command_table.h"
#include "app/conversation_link.h"
#include "app/main_frame.h"
#include "app/splash.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "exchange/export_3d.h"
#include "exchange/export_model.h"
#include "app/keyboard_mouse.h"
#include "marking/display_list.h"
#include "marking/mark_photo_view.h"
#include "exchange/export_vrml.h"
#include "exchange/export_vrml_file.h"
#include "textures/texture_commands.h"
#include "marking/mdi_photo_view.h"
#include "marking/photo_view.h"
#include "marking/photo_view_manager.h"
#include "marking/point_manager.h"
#include "marking/visibility_dlg.h"
#include "model/camera.h"
#include "platform/views/gui/v_rect.h"
#include "viewer3d/mdi_project_view.h"
#include "table/edit_table.h"
#include "projectui/cameras.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "projectui/choose_photos.h"
#include "projectui/new_project.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
#include "projectui/photo_control.h"
#include "projectui/project_open_dialog.h"
#include "model/project.h"
#include "platform/views/gui/v_timer.h"
#include "platform/views/v_ord_collect.h"
#include "processing/bundle_store.h"
#include "projectui/bundle_control.h"
#include "projectui/point_audit.h"
#include "app/control_points.h"
#include "features/epipolar_point.h"
#include "marking/control_point_manager.h"
#include "marking/fiducial_marking_dlg.h"
#include "marking/modal_ref_manager.h"
#include "marking/surface_draw_manager.h"
#include "marking/unref_weld.h"
#include "marking/zv_point_manager.h"
#include "projectui/residualdisplay.h"
#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "projectui/affinedlg.h"
#include "projectui/measure.h"
#include "projectui/object_properties.h"
#include "projectui/three_point.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/mfc/c_not_supported_exception.h"
#include "marking/display_list.h"
#include "planning/layout_print.h"
#include "planning/planning_tool_view.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_printer.h"
#include "platform/views/gui/v_text_box.h"
#include "marking/mark_photo_view.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_control.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/v_archiver.h"
#include "services/version_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_path_string.h"
#include "platform/win32/current_directory.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "services/registered_object.h"
#include "services/units.h"
#include "services/user_terminated_exception.h"
#include "windows/button_ribbon.h"
#include "windows/dir_selector.h"
#include "windows/ext_file_selector.h"
#include "windows/help.h"
#include "windows/text_status_bar.h"
#include "windows/xq_mdi_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

// The model's part of the view has no record of its own.
VANTREL_DEFINE_CLASS(XqView, VObject)

namespace fs = std::filesystem;

namespace {

// The program's own folder for its files: $XDG_DATA_HOME/vantrel, else
// ~/.local/share/vantrel.
std::string OwnDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return (fs::path(xdg) / "vantrel").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local" / "share" / "vantrel").string();
    return (fs::temp_directory_path() / "vantrel").string();
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Format(int id, const std::string& argument) {
    std::string format = win32::loadString(id);
    std::size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, argument);
    return format;
}

}  // namespace

XqView::XqView() : positionWeights(100.0, 100.0, 100.0), angleWeights(20.0, 20.0, 20.0) {
    int sw = 0, sh = 0;
    VNotifier* notifier = VNotifier::instance();
    notifier->screenSize(sw, sh);
    frame = std::make_unique<MainFrame>(
        VFrame(0, 0, std::max(705, sw * 4 / 5), std::max(500, sh * 4 / 5)), this);
    LoadProcessWeights();
    registeredObject = std::make_unique<RegisteredObject>(&changeAgent->GetRegistration(),
                                                          &XqView::OnChangeNotice, this);
    notifier->setPreFilter(1);
    notifier->setMouseMoveEvents(1);
    frame->setTitle(GetAppTitle());
    CheckConfiguration();
    SetMessageCaption(GetAppTitle().c_str());
    conversation = std::make_unique<ConversationLink>(this);
    referenceManager = std::make_unique<ModalRefManager>();
    surfaceDrawManager = std::make_unique<SurfaceDrawManager>();
    controlManager = std::make_unique<ControlPointManager>();
    pointManager = std::make_unique<ZvPointManager>(referenceManager.get(),
                                                    surfaceDrawManager.get(), controlManager.get());
    referenceManager->SetPointManager(pointManager.get());
    // Curve-helper marks make points of their own class.
    pointManager->SetEpipolarPointMaker([](ChangableCollection* c, long id, ChangeAgent* a) {
        return static_cast<ObjectPoint*>(new EpipolarPoint(c, id, a));
    });
    pointManager->SetChangeAgent(changeAgent);
    pointManager->SetNewPointStdDev(su);
    photoManager = std::make_unique<PhotoViewManager>();
    keyboardMouse = std::make_unique<KeyboardMouse>();
}

XqView::~XqView() {
    frame->hide();
    // No request may reach the project while it goes.
    conversation.reset();
    releaseTimer.reset();
    pointAudit.reset();
    pointAuditPoints.reset();
    scaleRotateDialog.reset();
    threePointDialog.reset();
    measureDialog.reset();
    residualDisplay.reset();
    visibilityDialog.reset();
    weldDialog.reset();
    fiducialDialog.reset();
    controlPointsDialog.reset();
    // The windows watch the project's objects: they go before it.
    for (std::vector<VMdiView*> kids = frame->mdiChildren(); !kids.empty();
         kids = frame->mdiChildren())
        delete kids.back();
    if (openProject) ProjectView::CloseProject();
    registeredObject.reset();
    photographsDialog.reset();
    exportDialog.reset();
    splash.reset();
    uiManager.reset();
    if (GetMessageOwner() == frame.get()) SetMessageOwner(nullptr);
    frame.reset();
}

std::string XqView::GetAppTitle() const {
    return win32::loadString(329);
}

std::string XqView::GetVersionText() const {
    return win32::loadString(402);
}

int XqView::IsModified() const {
    VANTREL_ASSERT(changeAgent);
    return changeAgent->IsModified() ? 1 : 0;
}

XqMdiView* XqView::ActiveMdiChild() const {
    return dynamic_cast<XqMdiView*>(frame->activeChild());
}

void XqView::LoadProcessWeights() {
    const Preferences& prefs = Preferences::Global();
    pw = prefs.GetReal("pw", 1.0, "Process");
    su = prefs.GetReal("su", 10.0, "Process");
    positionWeights = Point3DDouble(prefs.GetReal("sxw", 100.0, "Process"),
                                    prefs.GetReal("syw", 100.0, "Process"),
                                    prefs.GetReal("szw", 100.0, "Process"));
    const double toRadians = M_PI / 180.0;
    angleWeights = Point3DDouble(prefs.GetReal("swo", 20.0, "Process") * toRadians,
                                 prefs.GetReal("swp", 20.0, "Process") * toRadians,
                                 prefs.GetReal("swk", 20.0, "Process") * toRadians);
}

void XqView::GiveWeights(Project* project) {
    if (project && project->GetCameraLayout())
        project->GetCameraLayout()->SetStationDeviations(positionWeights, angleWeights);
}

// A fresh install has no working folder yet: the program then uses its own
// data folder and records it, instead of refusing to start.
void XqView::CheckConfiguration() {
    Preferences& prefs = Preferences::Global();
    std::string path = prefs.GetString("path", "", "General").str();
    std::error_code ec;
    if (!path.empty() && fs::is_directory(path, ec)) {
        dataPath = path;
    } else {
        dataPath = OwnDataFolder();
        fs::create_directories(dataPath, ec);
        if (path.empty()) prefs.PutString("path", dataPath.c_str(), "General");
    }
    // The working folder is where the file choosers start.
    win32::setCurrentDirectory(dataPath);
}

// --- set-up

void XqView::SetupUI() {
    uiManager = std::make_unique<VantlUI>("UM_STANDARD", this);
    UIManager* ui = uiManager->GetUIManager();
    ui->CreateStatusBar();
    ui->SetRecentProjectsClient([this](const std::string& path) {
        try {
            OpenRecentProject(path);
        } catch (const std::exception& e) {
            ShowWarning(win32::loadString(377).c_str(), ExceptionName(e).c_str());
        }
        UpdateUI();
    });
    RebuildOpenWindows();
    CreatePhotoList();
    int w = 0, h = 0;
    frame->getClientSize(w, h);
    Resized(w, h);
    UpdateUI();
}

void XqView::ShowWithSplash() {
    frame->resize(705, 500);
    splash = std::make_unique<Splash>(frame.get());
    frame->showMaximized();
    frame->updateNow();
}

void XqView::CreatePhotoList() {
    ButtonRibbon* ribbon = uiManager->GetUIManager()->GetRibbon();
    VANTREL_ASSERT(ribbon);
    photoList = new VComboBox(VFrame(cmd::kPhotoListX, 1, 100, cmd::kRibbonHeight - 2), ribbon);
    photoList->uponSelect(this, &XqView::OnPhotoListSelect);
    uiManager->SetPhotoList(photoList);
}

void XqView::OnPhotoListSelect() {
    // In Reference Mode the chosen photograph becomes the reference.
    if (uiMode == 10) ReferenceMode();
}

void XqView::Resized(int w, int h) {
    if (!uiManager) return;
    UIManager* ui = uiManager->GetUIManager();
    ui->LayoutClient();
    ui->ResizeBars(w);
}

void XqView::ShowMenuHelp(const char* text) {
    if (!uiManager) return;
    if (!menuHelpContents) menuHelpContents = std::make_unique<TextStatusBar>("");
    if (text && *text) {
        menuHelpContents->SetText(text);
        uiManager->GetUIManager()->ShowTextStatus(menuHelpContents.get(), 1);
    } else {
        uiManager->GetUIManager()->ShowTextStatus(menuHelpContents.get(), 0);
    }
}

// --- commands and their dispatch

XqView::Handler XqView::HandlerOf(int command) {
    switch (command) {
        case 121:
            return &XqView::NewProjectCommand;
        case 124:
            return &XqView::OnOpen;
        case 135:
            return &XqView::SaveCommand;
        case 132:
            return &XqView::SaveAsCommand;
        case 107:
            return &XqView::ProjectInformation;
        case 148:
            return &XqView::ImportPhotographs;
        case 123:
            return &XqView::OpenPhotographs;
        case 181:
            return &XqView::CamerasCommand;
        case 112:
            return &XqView::Exit;
        case 166:
            return &XqView::ExportCameraStations;
        case 113:
            return &XqView::ExportModel;
        case 186:
            return &XqView::ExportOrthoPhoto;
        case 168:
            return &XqView::ImageEnhance;
        case 140:
            return &XqView::UndoCommand;
        case 111:
            return &XqView::DeleteSelected;
        case 136:
            return &XqView::SelectAll;
        case 160:
            return &XqView::SelectItemsMode;
        case 120:
            return &XqView::MarkPointsMode;
        case 119:
            return &XqView::MarkLinesMode;
        case 138:
            return &XqView::CreateSurfacesMode;
        case 191:
            return &XqView::MarkSurfacePointsMode;
        case 194:
            return &XqView::MarkCylindersMode;
        case 159:
            return &XqView::ReferenceMode;
        case 190:
            return &XqView::ToggleReferencingHelper;
        case 163:
            return &XqView::MarkFiducialsMode;
        case 182:
            return &XqView::MarkControlPointsMode;
        case 184:
            return &XqView::UncontrolSelected;
        case 158:
            return &XqView::UnreferenceSelected;
        case 173:
            return &XqView::WeldUnreferenced;
        case 198:
            return &XqView::ToggleAutoActivate;
        case 139:
            return &XqView::TileWindows;
        case 106:
            return &XqView::CascadeWindows;
        case 103:
            return &XqView::ArrangeIcons;
        case 117:
            return &XqView::IconizeAll;
        case 146:
            return &XqView::ZoomToFit;
        case 170:
            return &XqView::ZoomToFitAll;
        case 141:
            return &XqView::ZoomInMode;
        case 142:
            return &XqView::ZoomOutMode;
        case 169:
            return &XqView::ZoomToAreaMode;
        case 161:
            return &XqView::PanMode;
        case 153:
            return &XqView::OpenAllPhotos;
        case 157:
            return &XqView::VisibleItemsCommand;
        case 176:
            return &XqView::TagSelected;
        case 177:
            return &XqView::ClearSelectedTags;
        case 178:
            return &XqView::ClearAllTags;
        case 129:
            return &XqView::ProcessCommand;
        case 154:
            return &XqView::AuditCommand;
        case 165:
            return &XqView::PointAuditAll;
        case 164:
            return &XqView::PointAuditSelected;
        case 152:
            return &XqView::ExportTextFile;
        case 180:
            return &XqView::Open3DViewer;
        case 193:
            return &XqView::OpenTableViewer;
        case 179:
            return &XqView::ResidualDisplayCommand;
        case 196:
            return &XqView::ObjectPropertiesCommand;
        case 144:
            return &XqView::ScaleRotateCommand;
        case 156:
            return &XqView::MeasureMode;
        case 114:
            return &XqView::HelpTopics;
        case 115:
            return &XqView::Tutorials;
        case 100:
            return &XqView::About;
        default:
            return nullptr;
    }
}

bool XqView::HasCommand(int command) const {
    return HandlerOf(command) != nullptr;
}

void XqView::RunCommand(int command) {
    if (Handler h = HandlerOf(command)) Dispatch(h);
}

void XqView::RunKey(int keyIndex) {
    static const Handler fixed[cmd::kNumFixedKeys] = {
        &XqView::CursorLeft, &XqView::CursorRight, &XqView::CursorUp,
        &XqView::CursorDown, &XqView::CursorLeft,  &XqView::CursorRight,
        &XqView::CursorUp,   &XqView::CursorDown,  &XqView::FinishOperation};
    if (keyIndex < 0 || keyIndex >= cmd::kNumKeys) return;
    if (keyIndex < cmd::kNumFixedKeys) {
        // Keys 4 to 7 are the arrows with Shift.
        keyShift = keyIndex >= 4 && keyIndex < 8 ? 1 : 0;
        Dispatch(fixed[keyIndex]);
        keyShift = 0;
        return;
    }
    int command = cmd::kKeyCommands[keyIndex];
    // A key never runs a command that is grey.
    if (uiManager && uiManager->GetUIManager()->IsItemEnabled(command)) RunCommand(command);
}

std::string XqView::ExceptionName(const std::exception& e) {
    if (dynamic_cast<const UserTerminatedException*>(&e)) return "UserTerminated";
    if (auto* m = dynamic_cast<const MathException*>(&e)) {
        switch (m->GetKind()) {
            case 1:
                return "Invalid number";
            case 2:
                return "Overflow";
            case 3:
                return "Underflow";
            case 4:
                return "Divide by zero";
            default:
                return "Math";
        }
    }
    if (dynamic_cast<const CMemoryException*>(&e) || dynamic_cast<const std::bad_alloc*>(&e))
        return "CMemory";
    if (dynamic_cast<const CNotSupportedException*>(&e)) return "CNotSupported";
    if (dynamic_cast<const CFileException*>(&e)) return "CFile";
    return "-type unknown-";
}

void XqView::Dispatch(Handler handler) {
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        // Reported here so that the program goes on with the project open.
        VNotifier* n = VNotifier::instance();
        while (n->isBusy()) n->endWait();
        std::string format = win32::loadString(377);
        if (format.empty()) format = "Uncaught %s exception in main";
        ShowWarning(format.c_str(), ExceptionName(e).c_str());
    }
    UpdateUI();
}

// --- project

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
    if (project)
        registeredObject->AddRegistration(
            &project->GetPhotoCollection()->GetPhotographs()->GetRegistration());
    UpdateUI();
}

void XqView::CloseProject() {
    if (!openProject) return;
    if (conversation) conversation->ClearProject();
    // The tool windows hold the project's points.
    if (pointAudit) {
        pointAudit.reset();
        pointAuditPoints.reset();
        if (uiManager) SetModal(0);
    }
    if (weldDialog) {
        weldDialog.reset();
        if (uiManager) SetModal(0);
    }
    if (controlPointsDialog) controlPointsDialog->hide();
    if (photographsDialog) photographsDialog->hide();
    photographsDialog.reset();
    // The coordinate-system and measure dialogs hold the project.
    for (VWindow* w : {static_cast<VWindow*>(scaleRotateDialog.get()),
                       static_cast<VWindow*>(threePointDialog.get()),
                       static_cast<VWindow*>(measureDialog.get())})
        if (w) w->hide();
    scaleRotateDialog.reset();
    threePointDialog.reset();
    measureDialog.reset();
    registeredObject->RemoveRegistration(
        &openProject->GetPhotoCollection()->GetPhotographs()->GetRegistration());
    if (!swappingProject) {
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
    LeaveMode();
    uiMode = 0;
    if (uiManager) uiManager->ShowMode(0);
    UpdateUI();
}

int XqView::AskSave() {
    if (!openProject || !IsModified()) return 0;
    std::string name =
        projectPath.str().empty() ? win32::loadString(317) : projectPath.fileName().str();
    int answer =
        AskStringMessage(win32::MB_YESNOCANCEL | win32::MB_ICONQUESTION, 330, name.c_str());
    switch (answer) {
        case win32::IDYES:
            return SaveCommand() && !IsModified() ? 0 : 1;
        case win32::IDNO:
            return 0;
        default:
            return 1;  // Cancel, or a box that could not be shown
    }
}

int XqView::AskSaveAndClose() {
    if (!openProject) return 0;
    if (AskSave()) return 1;
    CloseProject();
    ForgetProjectFile();
    return 0;
}

void XqView::ForgetProjectFile() {
    projectPath = VPathString();
    SetTitle("");
}

void XqView::SetTitle(const char* path) {
    std::string title = GetAppTitle();
    std::string name = VPathString(path ? path : "").fileName().str();
    frame->setTitle(name.empty() ? title : title + ": " + name);
}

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

int XqView::IsStartupProject(const char* path) {
    if (!path || !IsRegularFile(path)) return 0;
    std::string name = fs::path(path).filename().string();
    std::size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == win32::loadString(361) ? 1 : 0;
}

int XqView::OpenStartupArgument(const char* path) {
    if (!IsStartupProject(path)) return 0;
    try {
        std::error_code ec;
        std::string absolute = fs::absolute(path, ec).lexically_normal().string();
        return OpenProject(absolute.empty() ? path : absolute.c_str(), 1);
    } catch (const CException&) {
        return 0;
    }
}

void XqView::AddRecentProject(const char* path) {
    if (uiManager) uiManager->GetUIManager()->AddRecentProject(path);
}

void XqView::BeginBusy() {
    VNotifier::instance()->beginWait();
}

void XqView::EndBusy() {
    VNotifier::instance()->endWait();
}

void* XqView::MessageOwner() {
    return static_cast<VWindow*>(frame.get());
}

// Open reads the chosen file first: the open project goes only when the new
// one has taken its place, so a bad file leaves it open.
int XqView::OnOpen() {
    // The chooser starts beside the project last opened or saved.
    if (!projectPath.str().empty()) win32::setCurrentDirectoryOf(projectPath.str());
    try {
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

int XqView::OpenRecentProject(const std::string& path) {
    if (AskSave()) return 1;
    OpenProject(path.c_str(), 1);
    return 1;
}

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
    VString path(projectPath.str().empty() ? "untitled.zvr" : projectPath.str().c_str());
    if (!chooseFileName(1, path, win32::loadString(307).c_str(), frame.get(), "zvr", nullptr))
        return 0;
    return SaveTo(path.str());
}

int XqView::ExportCameraStations() {
    if (!openProject) return 1;
    std::string proposed = projectPath.str().empty() ? std::string("stations.txt")
                                                     : projectPath.directory().str() +
                                                           projectPath.baseName().str() + ".txt";
    VString path(proposed);
    if (!chooseFileName(1, path, win32::loadString(9700).c_str(), frame.get(), "txt", nullptr))
        return 1;
    try {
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

int XqView::ImageEnhance() {
    ::ImageEnhance(frame.get(), dynamic_cast<MdiPhotoView*>(ActiveMdiChild()));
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
    std::unique_ptr<VOrdCollect> selected(GetAllSelectedFeatures());
    ::ExportVRMLFile(openProject, *vrmlExportDialog, frame.get(), selected.get(),
                     [this] { LocateMissingPhotos(0); });
    return 1;
}

int XqView::ExportModel() {
    VANTREL_ASSERT(openProject);
    try {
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

int XqView::NewProjectCommand() {
    if (AskSaveAndClose()) return 1;
    auto project = std::make_unique<Project>();
    GiveWeights(project.get());
    SetTitle(win32::loadString(317).c_str());
    Units metres;
    metres.SetUnit(Units::kMetres);
    project->SetUnits(metres);
    int result = NewProject::kCancelled;
    try {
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
    SetProject(project.release());
    SetTitle(win32::loadString(317).c_str());
    changeAgent->SetModified();
    changeAgent->Commit();
    if (result == NewProject::kPhotoImport) RunCommand(148);
    return 1;
}

int XqView::ProjectInformation() {
    VANTREL_ASSERT(openProject);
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
        changeAgent->SetModified();
        if (result == NewProject::kPhotoImport) RunCommand(148);
    }
    CommitChanges();
    return 1;
}

int XqView::ImportPhotographs() {
    VANTREL_ASSERT(openProject);
    LocateMissingPhotos(1);
    int cancelled = 1;
    try {
        ChoosePhotos dialog(frame.get(), openProject, nullptr);
        cancelled = dialog.WasCancelled();
    } catch (const CMemoryException&) {
        ShowLowMemory();
        return 1;
    } catch (const CException&) {
        return 1;
    }
    if (cancelled) return 1;
    if (openProject->GetPhotoCollection()->GetPhotographs()->count() > 0)
        RunCommand(123);
    else
        HidePhotographsDialog();
    return 1;
}

void XqView::HidePhotographsDialog() {
    if (photographsDialog) photographsDialog->hide();
}

int XqView::OpenPhotographs() {
    if (!openProject) return 1;
    try {
        if (photographsDialog) {
            photographsDialog->Show();
            return 1;
        }
        LocateMissingPhotos(1);
        photographsDialog = std::make_unique<PhotoControl>(openProject, frame.get(), this);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
    }
    return 1;
}

int XqView::CamerasCommand() {
    if (!openProject) return 1;
    Cameras dialog(frame.get(), openProject);
    return 1;
}

int XqView::Exit() {
    if (AskSaveAndClose()) return 1;
    CloseWindow();
    return 1;
}

// --- photographs that moved

int XqView::FindPhotoInDirectory(Photograph* photo, const std::string& directory) {
    if (!photo || directory.empty()) return 0;
    std::string name = fs::path(photo->GetFileName().str()).filename().string();
    if (name.empty()) return 0;
    std::string found;
    fs::path exact = fs::path(directory) / name;
    if (IsRegularFile(exact.string())) {
        found = exact.string();
    } else {
        // Names that differ only in case, as copies from other systems have.
        std::error_code ec;
        const std::string wanted = Lower(name);
        for (const auto& entry : fs::directory_iterator(directory, ec)) {
            if (Lower(entry.path().filename().string()) == wanted &&
                IsRegularFile(entry.path().string())) {
                found = entry.path().string();
                break;
            }
        }
    }
    if (found.empty()) return 0;
    if (found != photo->GetFileName().str()) {
        photo->SetFileName(found.c_str());
        changeAgent->SetModified();
    }
    return 1;
}

int XqView::LocateMissingPhotos(int /*flag*/) {
    VANTREL_ASSERT(openProject);
    std::string remembered;
    std::string base =
        !projectPath.str().empty() ? projectPath.directory().str() : workingPath.directory().str();
    if (!projectPath.str().empty()) win32::setCurrentDirectoryOf(projectPath.str());
    ChangableCollection* photos = openProject->GetPhotoCollection()->GetPhotographs();
    for (int i = 0; i < photos->count(); ++i) {
        auto* photo = static_cast<Photograph*>(photos->idAt(i));
        if (!photo || IsRegularFile(photo->GetFileName().str())) continue;
        if (!base.empty() && FindPhotoInDirectory(photo, base)) continue;
        if (!remembered.empty() && FindPhotoInDirectory(photo, remembered)) continue;
        std::string name = fs::path(photo->GetFileName().str()).filename().string();
        VString picked("*.*");
        if (ChooseImageFile(picked, Format(616, name).c_str(), frame.get(), 1)) {
            remembered = fs::path(picked.str()).parent_path().string();
            FindPhotoInDirectory(photo, remembered);
        }
    }
    return 1;
}

// --- window and help commands

int XqView::UndoCommand() {
    BeginBusy();
    SuspendChildUpdates();
    VANTREL_ASSERT(changeAgent);
    changeAgent->Undo();
    ResumeChildUpdates();
    EndBusy();
    if (auto* window = dynamic_cast<MdiPhotoView*>(ActiveMdiChild()))
        referenceManager->ChangeActiveView(window);
    return 1;
}

int XqView::DeleteSelected() {
    CommitChanges();
    if (XqMdiView* child = ActiveMdiChild()) {
        try {
            BeginBusy();
            CommitChanges();
            SuspendChildUpdates();
            child->DeleteSelection();
            ResumeChildUpdates();
            EndBusy();
        } catch (const CMemoryException&) {
            ResumeChildUpdates();
            EndBusy();
            ShowLowMemory();
        }
    }
    return 1;
}

int XqView::SelectAll() {
    XqMdiView* child = ActiveMdiChild();
    if (!child) return 1;
    try {
        if (dynamic_cast<MdiPhotoView*>(child)) ClearOtherSelections();
        child->SelectAll();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::TileWindows() {
    try {
        std::vector<XqMdiView*> shown;
        for (VMdiView* child : frame->mdiChildren())
            if (auto* x = dynamic_cast<XqMdiView*>(child))
                if (!x->isIconic()) shown.push_back(x);
        int cx = 0, cy = 0, w = 0, h = 0;
        frame->getMdiClientRect(cx, cy, w, h);
        const PhotoViewManager::Grid grid =
            PhotoViewManager::TileGrid(static_cast<int>(shown.size()), w, h);
        for (std::size_t i = 0; i < shown.size(); ++i)
            shown[i]->MoveTo(grid.Cell(static_cast<int>(i)));
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::CascadeWindows() {
    frame->cascade();
    return 1;
}

int XqView::ArrangeIcons() {
    frame->arrangeIcons();
    return 1;
}

int XqView::IconizeAll() {
    for (VMdiView* child : frame->mdiChildren()) child->minimize();
    return 1;
}

int XqView::ZoomToFit() {
    if (XqMdiView* child = ActiveMdiChild()) child->ZoomToFit();
    return 1;
}

int XqView::ZoomToFitAll() {
    for (VMdiView* child : frame->mdiChildren())
        if (auto* x = dynamic_cast<XqMdiView*>(child)) x->ZoomToFit();
    return 1;
}

int XqView::HelpTopics() {
    try {
        Help(frame.get(), 0).Contents();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::Tutorials() {
    try {
        Help(frame.get(), 1).Contents();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::About() {
    AboutDlg about(frame.get(), Format(322, GetAppTitle()).c_str());
    return 1;
}

int XqView::ToggleAutoActivate() {
    UIManager* ui = uiManager->GetUIManager();
    int on = ui->IsItemChecked(198) ? 0 : 1;
    ui->CheckItem(198, on);
    autoActivate = on;
    if (uiMode == 10)
        for (VMdiView* child : frame->mdiChildren())
            if (auto* window = dynamic_cast<MdiPhotoView*>(child))
                window->SetAutoActivate(1, autoActivate);
    return 1;
}

int XqView::FinishOperation() {
    // The photograph windows end their operation in progress; other
    // windows have none.
    if (auto* window = dynamic_cast<MdiPhotoView*>(ActiveMdiChild()))
        if (MarkPhotoView* view = window->GetMarkPhotoView()) view->FinishOperation();
    return 1;
}

void XqView::MoveCursor(int dx, int dy) {
    keyboardMouse->MoveCursor(ActiveMdiChild(), dx, dy, keyShift);
}

int XqView::EnterKey() {
    keyboardMouse->EnterKey(ActiveMdiChild());
    return 1;
}

int XqView::CursorLeft() {
    MoveCursor(-1, 0);
    return 1;
}

int XqView::CursorRight() {
    MoveCursor(1, 0);
    return 1;
}

int XqView::CursorUp() {
    MoveCursor(0, -1);
    return 1;
}

int XqView::CursorDown() {
    MoveCursor(0, 1);
    return 1;
}

// --- UI modes

void XqView::LeaveMode() {
    try {
        if (uiMode == 8 && measureDialog) measureDialog->hide();
        if (uiMode == 13) controlManager->SetState(0);
        if (fiducialDialog) {
            VANTREL_ASSERT(uiMode == 11);
            // Its own Close may be what ends the mode: it goes once that is done.
            pointManager->SetFiducialDialog(nullptr);
            fiducialDialog->Detach();
            fiducialDialog->hide();
            retiredFiducialDialog = std::move(fiducialDialog);
            ReleaseToolWindows();
        }
        if (auto* window = dynamic_cast<MdiPhotoView*>(ActiveMdiChild())) {
            if (uiMode == 10) BroadcastUiMode(0);
            if (MarkPhotoView* view = window->GetMarkPhotoView()) view->FinishOperation();
        }
        if (uiManager) uiManager->EnableReferencingHelper(0);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

void XqView::BroadcastUiMode(int mode) {
    try {
        if (controlPointsDialog)
            controlPointsDialog->ShowActive(mode == 13 ? 3 : mode == 1 ? 1 : mode == 2 ? 2 : 0);
        if (visibilityDialog) visibilityDialog->SetMode(mode);
        // It ends referencing and tells the point manager.
        referenceManager->SetMode(mode);
        if (uiManager && !frame->mdiChildren().empty()) uiManager->ShowMode(mode);
        for (VMdiView* child : frame->mdiChildren()) {
            if (auto* viewer = dynamic_cast<MdiProjectView*>(child))
                viewer->SetViewerMode(mode == 7);
            if (auto* window = dynamic_cast<MdiPhotoView*>(child)) {
                ApplyPhotoViewMode(mode, window->GetPhotoView());
                window->SetAutoActivate(0, 0);
            }
        }
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

void XqView::ApplyPhotoViewMode(int mode, PhotoView* view) {
    if (!view) return;
    Photograph* photo = view->GetPhotograph();
    const bool fiducials = photo && photo->GetCamera() && photo->HasFiducials();
    view->SetMode(PhotoView::ModeForUiMode(mode, fiducials));
}

int XqView::Open3DViewer() {
    if (!openProject) return 1;
    LocateMissingPhotos(1);
    std::unique_ptr<MdiProjectView> window;
    try {
        window = std::make_unique<MdiProjectView>(frame.get(), openProject);
    } catch (const CException&) {
        // The viewer has reported what failed.
    }
    if (!window || !window->HasContent()) {
        ShowStringMessage(620);
        return 1;
    }
    if (uiMode != 0 && uiMode != 7) PlainMode(0);
    window->SetViewerMode(uiMode == 7 ? 1 : 0);
    MdiProjectView* shown = window.release();
    shown->show();
    shown->ChildActivated(nullptr);
    UpdateUI();
    return 1;
}

int XqView::OpenTableViewer() {
    if (!openProject) return 1;
    {
        std::unique_ptr<VOrdCollect> points(openProject->AllObjectPoints());
        if (!points || points->count() == 0) return 1;
    }
    try {
        int x = 0, y = 0, w = 0, h = 0;
        frame->getMdiClientRect(x, y, w, h);
        auto window = std::make_unique<EditTable>(frame.get(), VFrame(0, 0, w / 2, h));
        window->Init(this, changeAgent, openProject);
        if (!window->IsInitialised()) return 1;
        window->SetSuspendCallback(this, &XqView::SuspendChildUpdates, &XqView::ResumeChildUpdates);
        if (uiMode != 0) PlainMode(0);
        EditTable* shown = window.release();
        shown->show();
        frame->activate(shown);
        shown->ChildActivated(nullptr);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
        // Dropped: the window reported what failed.
    }
    UpdateUI();
    return 1;
}

void XqView::SelectPointsById(const std::vector<long>& ids) {
    if (!openProject) return;
    ClearOtherSelections();
    for (long id : ids)
        if (ObjectPoint* point = openProject->FindObjectPoint(static_cast<int>(id)))
            SetPointDisplayFlag(point, 1, 2);
}

void XqView::OpenPhotoWindow(Photograph* photo) {
    if (!photo || !IsRegularFile(photo->GetFileName().str())) return;
    try {
        if (uiMode == 10) SelectItemsMode();
        int cx = 0, cy = 0, w = 0, h = 0;
        frame->getMdiClientRect(cx, cy, w, h);
        const int caption = frame->childCaptionHeight();
        const int height = static_cast<int>(h * 0.8);
        if (cascadeIndex * caption + height > h) cascadeIndex = 0;
        const int at = cascadeIndex * caption;
        const VRect place(at, at, at + static_cast<int>(h * 1.07), at + height);
        ++cascadeIndex;
        CreatePhotoWindow(photo, place);
    } catch (const CMemoryException&) {
        // Dropped: the window is not opened.
    }
}

MdiPhotoView* XqView::CreatePhotoWindow(Photograph* photo, const VRect& place) {
    if (!photo || !openProject) return nullptr;
    photo->SetMarkingPrecision(pw);
    if (photographsDialog) photographsDialog->disable();
    MdiPhotoView* window = nullptr;
    auto recover = [this] {
        RecoverPhotoWindows();
        UpdateUI();
    };
    try {
        window = photoManager->OpenOrRaise(&place, photo, frame.get(), openProject, 0, 1);
        if (window) {
            window->show();
            WirePhotoWindow(window);
            frame->activate(window);
        }
    } catch (const CFileException& e) {
        recover();
        if (e.cause() != CFileException::invalidFile) ShowStringMessage(530);
    } catch (const UserTerminatedException&) {
        recover();
    } catch (const CException&) {
        recover();
        ShowStringMessage(530);
    }
    if (photographsDialog) photographsDialog->enable();
    UpdateUI();
    return window;
}

void XqView::WirePhotoWindow(MdiPhotoView* window) {
    PhotoView* view = window->GetPhotoView();
    if (!view) return;
    if (view->GetPhotograph()) view->GetPhotograph()->SetMarkingPrecision(pw);
    view->SetSelectionListener(
        [this](int keepSelection, int measured) { OnPhotoViewChange(keepSelection, measured); });
    view->SetStatusListener([this](void* contents, int show) {
        if (uiManager)
            uiManager->GetUIManager()->SetChildStatusContents(
                static_cast<StatusContents*>(contents), show);
    });
    window->SetCloseCallback(this, &XqView::OnChildClosed);
    photoManager->AddWindow(window);
    window->SetActivationCallbacks(this, &XqView::OnChildActivated, &XqView::OnActivateRequest);
    window->SetPointManager(pointManager.get());
    if (uiManager) uiManager->AddPhotoWindow(window);
    ApplyPhotoViewMode(uiMode, view);
    window->SetSuspendCallbacks(this, &XqView::SuspendChildUpdates, &XqView::ResumeChildUpdates);
}

void XqView::RecoverPhotoWindows() {
    for (VMdiView* child : frame->mdiChildren()) {
        auto* window = dynamic_cast<MdiPhotoView*>(child);
        if (!window) continue;
        if (window->IsReady()) {
            WirePhotoWindow(window);
            frame->activate(window);
        } else {
            photoManager->RemoveWindow(window);
            delete window;
        }
    }
}

void XqView::OpenPhotoWindows(VOrdCollect* photos) {
    if (!photos) return;
    for (VMdiView* child : frame->mdiChildren())
        if (!dynamic_cast<MdiPhotoView*>(child)) child->minimize();
    if (XqMdiView* active = ActiveMdiChild())
        if (active->isMaximized()) active->restore();
    if (uiMode == 10) SelectItemsMode();
    VANTREL_ASSERT(openProject);
    auto activateActive = [this] {
        if (XqMdiView* active = ActiveMdiChild()) frame->activate(active);
    };
    try {
        photoManager->OpenSeveral(photos, frame.get(), openProject, 1, 1);
        RecoverPhotoWindows();
        activateActive();
    } catch (const CException& e) {
        RecoverPhotoWindows();
        activateActive();
        UpdateUI();
        auto* file = dynamic_cast<const CFileException*>(&e);
        if (dynamic_cast<const CMemoryException*>(&e))
            ShowLowMemory();
        else if (dynamic_cast<const UserTerminatedException*>(&e))
            ;  // the user's Quit: the windows opened so far stay
        else if (!file || file->cause() != CFileException::invalidFile)
            ShowStringMessage(530);
    }
    UpdateUI();
}

int XqView::OpenAllPhotos() {
    if (!openProject) return 1;
    try {
        LocateMissingPhotos(0);
        VOrdCollect photos;
        for (VObject* member : *openProject->GetPhotoCollection()->GetPhotographs()) {
            auto* photo = static_cast<Photograph*>(member);
            if (photo->GetCamera() && IsRegularFile(photo->GetFileName().str())) photos.add(photo);
        }
        OpenPhotoWindows(&photos);
    } catch (const CException&) {
    }
    return 1;
}

void XqView::OnChildClosed(XqMdiView* child) {
    keyboardMouse->ChildClosing(child);
    if (auto* window = dynamic_cast<MdiPhotoView*>(child)) {
        if (uiManager) uiManager->RemovePhotoWindow(window);
        photoManager->RemoveWindow(window);
        if (window == referenceManager->GetReferenceView()) SelectItemsMode();
        referenceManager->ViewClosing(window);
        controlManager->ViewClosing(window);
        pointManager->ViewClosed(window);
        if (uiMode == 11 && frame->mdiChildren().size() <= 1) {
            PlainMode(0);
            if (uiManager) uiManager->ShowMode(0);
        }
    }
    if (!uiManager) return;
    // The closing child is still the frame's until it is gone: the menus
    // follow once it is.
    if (!stateTimer) stateTimer = std::make_unique<VTimer>();
    stateTimer->setCallback([this] {
        UpdateUI();
        RebuildOpenWindows();
    });
    stateTimer->start(0, false);
}

void XqView::RebuildOpenWindows() {
    if (!uiManager) return;
    std::vector<std::string> titles;
    for (VMdiView* child : frame->mdiChildren()) titles.push_back(child->getTitle());
    uiManager->GetUIManager()->SetOpenWindows(titles, [this](int index) { ActivateWindow(index); });
}

int XqView::ActivateWindow(int index) {
    std::vector<VMdiView*> children = frame->mdiChildren();
    if (index < 0 || index >= static_cast<int>(children.size())) return 0;
    frame->activate(children[index]);
    if (children[index]->isIconic()) children[index]->restore();
    return 1;
}

void XqView::OnChildActivated(XqMdiView* child, int /*viewMode*/) {
    try {
        UpdateUI();
        RebuildOpenWindows();
    } catch (const CException&) {
        ShowWarning("%s", "xqv::ChildActive StateTrans ");
    }
    // A child that is resized reports here too; only the active one is
    // made the point manager's.
    if (!child || child->isIconic() || child != ActiveMdiChild()) return;
    if (auto* window = dynamic_cast<MdiPhotoView*>(child)) {
        if (uiMode == 9) ClearOtherSelections();
        pointManager->SetActiveView(window);
    }
}

void XqView::OnActivateRequest(XqMdiView* child) {
    if (child && child != ActiveMdiChild()) frame->activate(child);
}

void XqView::OnPhotoViewChange(int keepSelection, int measured) {
    // The windows being cleared report back; the change that cleared them
    // is answered once.
    if (clearingSelections) return;
    if (uiManager) uiManager->UpdateSelectionItems();
    if (!dynamic_cast<MdiPhotoView*>(ActiveMdiChild())) return;
    if (!keepSelection) ClearOtherSelections();
    if (uiMode == 8 && measureDialog && measured) measureDialog->UpdateFromSelection();
}

void XqView::ClearOtherSelections() {
    // Clearing a window reports back here.
    if (clearingSelections) return;
    clearingSelections = 1;
    if (uiManager) uiManager->UpdateSelectionItems();
    XqMdiView* active = ActiveMdiChild();
    // The reference window's selection is what the referencing walks on
    // every photograph activated after it.
    MdiPhotoView* reference = referenceManager ? referenceManager->GetReferenceView() : nullptr;
    for (VMdiView* child : frame->mdiChildren())
        if (auto* x = dynamic_cast<XqMdiView*>(child))
            if (x != active && x != reference) x->ClearSelection();
    clearingSelections = 0;
}

VOrdCollect* XqView::GetSelectedPoints() {
    return photoManager->GetSelectedPointsOfNormalMarks();
}

VOrdCollect* XqView::GetFlaggedItems(int withFeaturePoints) {
    return photoManager->GetSelectedObjectPoints(withFeaturePoints);
}

void XqView::RedrawPoint(ObjectPoint* point) {
    photoManager->RepaintPoint(point);
}

int XqView::VisibleItemsCommand() {
    VANTREL_ASSERT(photoManager);
    try {
        if (visibilityDialog) {
            visibilityDialog->showModeless();
        } else {
            visibilityDialog = std::make_unique<VisibilityDlg>(photoManager.get(), frame.get());
            visibilityDialog->SetMode(uiMode);
        }
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::UnreferenceSelected() {
    auto* window = dynamic_cast<MdiPhotoView*>(ActiveMdiChild());
    MarkPhotoView* view = window ? window->GetMarkPhotoView() : nullptr;
    if (!view || !view->GetDisplayList()) return 1;
    SuspendChildUpdates();
    try {
        view->UnreferenceSelection();
    } catch (const CException&) {
        ResumeChildUpdates();
        throw;
    }
    ResumeChildUpdates();
    return 1;
}

int XqView::TagSelected() {
    std::unique_ptr<VOrdCollect> points(GetSelectedPoints());
    for (VObject* member : *points) {
        auto* point = static_cast<ObjectPoint*>(member);
        point->SetTagged(1);
        RedrawPoint(point);
    }
    return 1;
}

namespace {

void ClearTags(VOrdCollect* points, XqView* view) {
    for (VObject* member : *points) {
        auto* point = static_cast<ObjectPoint*>(member);
        const bool was = point->IsTagged();
        point->SetTagged(0);
        if (was) view->RedrawPoint(point);
    }
}

}  // namespace

int XqView::ClearSelectedTags() {
    std::unique_ptr<VOrdCollect> points(GetSelectedPoints());
    ClearTags(points.get(), this);
    return 1;
}

int XqView::ClearAllTags() {
    if (!openProject) return 1;
    VANTREL_ASSERT(openProject->GetObjectPoints());
    ClearTags(openProject->GetObjectPoints(), this);
    return 1;
}

void XqView::PlainMode(int mode) {
    LeaveMode();
    uiMode = mode;
    BroadcastUiMode(mode);
}

int XqView::SelectItemsMode() {
    PlainMode(0);
    return 1;
}

int XqView::ZoomInMode() {
    PlainMode(1);
    return 1;
}

int XqView::ZoomOutMode() {
    PlainMode(2);
    return 1;
}

int XqView::MarkPointsMode() {
    PlainMode(3);
    return 1;
}

int XqView::MarkLinesMode() {
    PlainMode(4);
    return 1;
}

int XqView::MarkCylindersMode() {
    PlainMode(5);
    return 1;
}

int XqView::PanMode() {
    PlainMode(6);
    return 1;
}

int XqView::CreateSurfacesMode() {
    LeaveMode();
    for (VMdiView* child : frame->mdiChildren())
        if (auto* x = dynamic_cast<XqMdiView*>(child)) x->ClearSelection();
    uiMode = 9;
    BroadcastUiMode(9);
    return 1;
}

int XqView::ZoomToAreaMode() {
    PlainMode(12);
    return 1;
}

int XqView::MarkSurfacePointsMode() {
    PlainMode(14);
    return 1;
}

void XqView::SetReferencingHelperOff(int on) {
    if (on) return;
    // Toggled from on, whatever it was: the helper ends up off.
    referencingHelperOn = 1;
    ToggleReferencingHelper();
}

// --- state

void XqView::UpdateUI() {
    if (uiManager) uiManager->UpdateUI();
}

void XqView::SetModal(int on) {
    VANTREL_ASSERT(uiManager);
    uiManager->SetModalState(on);
    if (on) {
        savedUiMode = uiMode;
        PanMode();
    } else {
        uiMode = savedUiMode;
        BroadcastUiMode(uiMode);
    }
    UpdateUI();
}

void XqView::SuspendChildUpdates() {
    for (VMdiView* child : frame->mdiChildren())
        if (auto* x = dynamic_cast<XqMdiView*>(child)) x->SetUpdatesSuspended(1);
}

void XqView::ResumeChildUpdates() {
    for (VMdiView* child : frame->mdiChildren())
        if (auto* x = dynamic_cast<XqMdiView*>(child)) x->SetUpdatesSuspended(0);
}

void XqView::CommitChanges() {
    changeAgent->Commit();
}

void XqView::OnChangeNotice(VObject* source, RegisteredChange* /*notice*/) {
    if (!uiManager) return;
    try {
        if (dynamic_cast<ChangeAgent*>(source))
            uiManager->UpdateUndoItem();
        else
            uiManager->UpdateUI();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

// --- processing and audits

int XqView::ProcessCommand() {
    if (!openProject) return 1;
    // Processing cannot be undone.
    CommitChanges();
    SelectItemsMode();
    try {
        BundleControl control(this);
        control.Process(openProject);
        if (openProject && openProject->IsProcessed() && photographsDialog) {
            try {
                photographsDialog->SetProject(openProject);
            } catch (const CException&) {
                photographsDialog.reset();
            }
        }
        if (openProject && openProject->IsProcessed()) {
            if (scaleRotateDialog) {
                scaleRotateDialog->SetProject(openProject);
                if (!scaleRotateDialog->isHidden()) scaleRotateDialog->Show();
            }
            if (threePointDialog) {
                threePointDialog->SetProject(openProject);
                if (!threePointDialog->isHidden()) threePointDialog->Show();
            }
        }
        CommitChanges();
        UpdateUI();
        // A run that ended without result left the project as it was.
        if (control.ChangedProject()) changeAgent->SetModified();
    } catch (const CException&) {
        ResumeChildUpdates();
    }
    return 1;
}

int XqView::AuditCommand() {
    if (!openProject) return 1;
    CommitChanges();
    try {
        BundleControl control(this);
        int good = 0, weak = 0, unused = 0, goodPhotos = 0, weakPhotos = 0, unusedPhotos = 0;
        control.Audit(openProject, 0, good, weak, unused, goodPhotos, weakPhotos, unusedPhotos);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::OpenPointAudit(VOrdCollect* points, int titleId) {
    std::unique_ptr<VOrdCollect> owned(points);
    if (!openProject || !points || points->count() == 0 || pointAudit) return 1;
    try {
        if (const int notReady = openProject->CountFiducialPhotosNotReady())
            ShowStringMessage(527, notReady);
        CommitChanges();
        if (uiMode == 10) SelectItemsMode();
        pointAudit = std::make_unique<PointAudit>(this, points, openProject,
                                                  win32::loadString(titleId).c_str());
        if (pointAudit->Show()) {
            pointAuditPoints = std::move(owned);
            SetModal(1);
        } else {
            pointAudit.reset();
        }
    } catch (const CMemoryException&) {
        pointAudit.reset();
        ShowLowMemory();
    }
    return 1;
}

int XqView::PointAuditAll() {
    if (!openProject) return 1;
    return OpenPointAudit(openProject->AllObjectPoints(), 440);
}

int XqView::PointAuditSelected() {
    if (!openProject) return 1;
    return OpenPointAudit(GetFlaggedItems(0), 441);
}

int XqView::ExportTextFile() {
    if (!openProject) return 1;
    VString path(win32::loadString(337));
    if (!chooseFileName(1, path, win32::loadString(339).c_str(), frame.get(), nullptr, nullptr))
        return 1;
    std::error_code ec;
    fs::current_path(fs::path(path.str()).parent_path(), ec);
    CommitChanges();
    try {
        BundleStore store(openProject, path.c_str());
        BeginBusy();
        const int written = store.Write();
        EndBusy();
        if (!written) ShowStringMessage(405);
    } catch (const CFileException&) {
        EndBusy();
        ShowStringMessage(405);
    } catch (const CMemoryException&) {
        EndBusy();
        ShowLowMemory();
    }
    return 1;
}

int XqView::ResidualDisplayCommand() {
    if (!openProject) return 1;
    if (residualDisplay) {
        residualDisplay->bringToTop();
        return 1;
    }
    try {
        residualDisplay = std::make_unique<Residualdisplay>(this);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

VWindow* XqView::DialogParent() {
    return frame.get();
}

void XqView::InstallProject(Project* project) {
    // The solved project takes the open one's place under its name; every
    // window shows its photograph of the new project, found by its file.
    const std::string title = frame->getTitle();
    if (project && openProject && project != openProject) {
        VOrdCollect* photos = project->GetPhotoCollection()->GetPhotographs();
        for (VMdiView* child : frame->mdiChildren()) {
            if (auto* viewer = dynamic_cast<MdiProjectView*>(child)) {
                viewer->SetProject(project);
                continue;
            }
            // A table keeps its selection by point id across the swap.
            if (auto* table = dynamic_cast<EditTable*>(child)) {
                table->SetProject(project);
                continue;
            }
            // Nothing may watch the old project once it goes.
            auto* window = dynamic_cast<MdiPhotoView*>(child);
            PhotoView* photoView = window ? window->GetPhotoView() : nullptr;
            auto* same = photoView
                             ? static_cast<Photograph*>(photos->find(photoView->GetPhotograph()))
                             : nullptr;
            if (same) {
                window->SetPhotograph(same, project);
            } else {
                if (window) photoManager->RemoveWindow(window);
                delete child;
            }
        }
        swappingProject = 1;
    }
    SetProject(project);
    swappingProject = 0;
    frame->setTitle(title);
}

void XqView::SetPointDisplayFlag(ObjectPoint* point, int set, int flag) {
    photoManager->SetPointFlag(point, set, flag);
}

void XqView::ZoomPhotosToFlagged(int flag) {
    photoManager->ZoomToFlagged(flag);
}

void XqView::RefreshPoint(ObjectPoint* point) {
    RedrawPoint(point);
}

void XqView::SetResidualDisplay(int on, int factor) {
    VANTREL_ASSERT(photoManager);
    residualsOn = on;
    residualFactor = factor;
    photoManager->SetResidualDisplay(factor, on);
}

void XqView::ClosePointAudit() {
    releasePointAudit = 1;
    ReleaseToolWindows();
}

void XqView::CloseResidualDisplay() {
    releaseResidualDisplay = 1;
    ReleaseToolWindows();
}

void XqView::ReleaseToolWindows() {
    if (!releaseTimer) releaseTimer = std::make_unique<VTimer>();
    releaseTimer->setCallback([this] {
        if (releasePointAudit && pointAudit) {
            pointAudit.reset();
            pointAuditPoints.reset();
            SetModal(0);
        }
        if (releaseResidualDisplay) residualDisplay.reset();
        if (releaseWeld && weldDialog) {
            weldDialog.reset();
            SetModal(0);
        }
        retiredFiducialDialog.reset();
        releasePointAudit = 0;
        releaseResidualDisplay = 0;
        releaseWeld = 0;
    });
    releaseTimer->start(0, false);
}

// --- referencing, control points, fiducials and the weld

int XqView::ReferenceMode() {
    SelectItemsMode();
    auto* reference =
        uiManager ? dynamic_cast<MdiPhotoView*>(uiManager->GetSelectedPhotoWindow()) : nullptr;
    if (!reference || !referenceManager) return 1;
    try {
        LeaveMode();
        uiMode = 10;
        for (VMdiView* child : frame->mdiChildren())
            if (auto* window = dynamic_cast<MdiPhotoView*>(child))
                window->SetAutoActivate(1, autoActivate);
        uiManager->ShowMode(10);
        referenceManager->BeginReferencing(
            reference, [this](int on) { uiManager->EnableReferencingHelper(on); });
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::ToggleReferencingHelper() {
    VANTREL_ASSERT(referenceManager);
    referencingHelperOn = !referencingHelperOn;
    referenceManager->SetCurveHelper(referencingHelperOn);
    if (uiManager) uiManager->ShowReferencingHelper(referencingHelperOn);
    return 1;
}

int XqView::MarkFiducialsMode() {
    LeaveMode();
    uiMode = 11;
    BroadcastUiMode(11);
    if (!fiducialDialog && pointManager)
        fiducialDialog = std::make_unique<FiducialMarkingDlg>(pointManager.get(), this);
    return 1;
}

int XqView::MarkControlPointsMode() {
    try {
        if (!controlPointsDialog) {
            controlPointsDialog = std::make_unique<ControlPoints>(this, frame.get());
            VANTREL_ASSERT(controlManager);
            controlManager->SetDialog(controlPointsDialog.get());
        }
        if (!controlPointsDialog->SetProject(openProject)) {
            BroadcastUiMode(uiMode);
            return 0;
        }
        controlPointsDialog->showModeless();
        LeaveMode();
        ClearOtherSelections();
        uiMode = 13;
        BroadcastUiMode(13);
        controlManager->SetState(1);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::UncontrolSelected() {
    VANTREL_ASSERT(controlManager);
    auto* window = dynamic_cast<MdiPhotoView*>(ActiveMdiChild());
    MarkPhotoView* view = window ? window->GetMarkPhotoView() : nullptr;
    if (!view) return 1;
    CommitChanges();
    SuspendChildUpdates();
    std::unique_ptr<VOrdCollect> points(view->GetSelectedObjectPoints(1));
    controlManager->Uncontrol(points.get());
    ResumeChildUpdates();
    return 1;
}

int XqView::WeldUnreferenced() {
    if (!openProject || weldDialog) return 1;
    CommitChanges();
    if (uiMode == 10) SelectItemsMode();
    try {
        weldDialog = std::make_unique<UnrefWeld>(this, openProject);
        if (weldDialog->Start())
            SetModal(1);
        else
            weldDialog.reset();
    } catch (const CMemoryException&) {
        weldDialog.reset();
        ShowLowMemory();
    }
    return 1;
}

void XqView::EndWeld() {
    releaseWeld = 1;
    ReleaseToolWindows();
}

int XqView::ReferencePoints(ObjectPoint* a, ObjectPoint* b) {
    return pointManager ? pointManager->ReferencePoints(a, b) : 0;
}

int XqView::ObjectPropertiesCommand() {
    if (!openProject) return 1;
    std::vector<long> points = GetFlaggedPointIds(0);
    std::unique_ptr<VOrdCollect> features(GetAllSelectedFeatures());
    VOrdCollect selection(static_cast<int>(points.size()) + features->count() + 1);
    for (long id : points)
        if (ObjectPoint* p = openProject->FindObjectPoint(static_cast<int>(id))) selection.add(p);
    for (VObject* f : *features) selection.add(f);
    features.reset();
    try {
        ObjectProperties dialog(this, openProject, changeAgent, &selection);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::ScaleRotateCommand() {
    if (!openProject) return 1;
    SelectItemsMode();
    try {
        if (!scaleRotateDialog) scaleRotateDialog = std::make_unique<Affinedlg>(this);
        if (!threePointDialog) threePointDialog = std::make_unique<ThreePoint>(this);
        scaleRotateDialog->SetProject(openProject);
        threePointDialog->SetProject(openProject);
        BasicAffine* active = openProject->GetActiveTransform();
        if (active && active->GetType() == BasicAffine::kThreePoint) {
            threePointDialog->SetType(3);
            threePointDialog->Show();
            threePointDialog->SetType(3);
        } else {
            scaleRotateDialog->Show();
            scaleRotateDialog->SetType(active ? active->GetType() : 0);
        }
        // Storing a transform records no undo.
        changeAgent->SetModified();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::SwitchToThreePoint() {
    if (!scaleRotateDialog || !threePointDialog) return 1;
    int x = 0, y = 0, w = 0, h = 0;
    scaleRotateDialog->getRel(x, y, w, h);
    threePointDialog->move(x, y);
    threePointDialog->Show();
    threePointDialog->SetType(3);
    scaleRotateDialog->hide();
    return 1;
}

int XqView::SwitchToScaleRotate() {
    if (!scaleRotateDialog || !threePointDialog) return 1;
    int x = 0, y = 0, w = 0, h = 0;
    threePointDialog->getRel(x, y, w, h);
    scaleRotateDialog->move(x, y);
    scaleRotateDialog->SetType(1);
    scaleRotateDialog->Show();
    threePointDialog->hide();
    return 1;
}

int XqView::SwitchToScaleRotateFull() {
    if (!scaleRotateDialog || !threePointDialog) return 1;
    int x = 0, y = 0, w = 0, h = 0;
    threePointDialog->getRel(x, y, w, h);
    scaleRotateDialog->move(x, y);
    scaleRotateDialog->Show();
    scaleRotateDialog->SetType(2);
    threePointDialog->hide();
    return 1;
}

int XqView::MeasureMode() {
    if (!openProject) return 1;
    try {
        if (!measureDialog) measureDialog = std::make_unique<Measure>(this);
        // Left first: leaving the measure mode hides its dialog, which a
        // second Measure must keep.
        LeaveMode();
        measureDialog->SetProject(openProject);
        uiMode = 8;
        BroadcastUiMode(8);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

std::vector<long> XqView::GetFlaggedPointIds(int withFeaturePoints) {
    std::unique_ptr<VOrdCollect> points(GetFlaggedItems(withFeaturePoints));
    std::vector<long> ids;
    ids.reserve(points->count());
    for (VObject* p : *points) ids.push_back(static_cast<ObjectPoint*>(p)->GetId());
    return ids;
}

VOrdCollect* XqView::GetAllSelectedFeatures() {
    return photoManager->GetSelectedFeatures();
}

// --- operations without a command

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
        SetModal(0);
        ShowLowMemory();
    }
    win32::setCurrentDirectory(previous);
    return 1;
}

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
        if (VNotifier::instance()->inModal()) {
            VWindow* modal = VNotifier::instance()->modalStack().back();
            if (auto* dialog = dynamic_cast<VDialog*>(modal)) dialog->stop();
        }
        printer.abort();
    }
    port.close();
    box.hide();
}

std::string XqView::SwitchToConfiguredDirectory(std::string& previous) {
    previous = win32::currentDirectory();
    const VString path = Preferences::Global().GetString("path", "", "General");
    if (!path.empty()) win32::setCurrentDirectory(path.str());
    return previous;
}

int XqView::ReadLayoutDescription(const char* fileName, std::string& description) {
    try {
        if (!fileName || !VPathString(fileName).exists()) return 0;
        VArchiver archive(fileName, 0);
        archive.setReportErrors(false);
        archive.setText(true);
        if (!archive.open(VArchiver::kRead)) return 0;
        CameraLayout layout;
        const VString* read = layout.ReadHead(archive);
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

int XqView::LayoutDescriptionPreview(const char* fileName, VDialog* dialog) {
    std::string text;
    if (!ReadLayoutDescription(fileName, text)) return 1;
    if (auto* field = dialog
                          ? dynamic_cast<VControl*>(dialog->itemWindow(ids::kFileDescriptionItem))
                          : nullptr)
        field->setText(text);
    return 1;
}

namespace {
void SetPhotoVisibility(MainFrame* frame, int bits, int on) {
    for (VMdiView* child : frame->mdiChildren())
        if (auto* window = dynamic_cast<MdiPhotoView*>(child))
            if (auto* view = dynamic_cast<MarkPhotoView*>(window->GetPhotoView()))
                if (DisplayList* list = view->GetDisplayList()) {
                    list->SetVisible(bits, on);
                    view->invalidate();
                }
}
}  // namespace

int XqView::TogglePointIds(VMenuItem* item) {
    const bool on = item ? !item->isChecked() : true;
    if (item) item->check(on);
    SetPhotoVisibility(frame.get(), kShowIds, on ? 1 : 0);
    return 1;
}

int XqView::ToggleTags(VMenuItem* item) {
    const bool on = item ? !item->isChecked() : true;
    if (item) item->check(on);
    SetPhotoVisibility(frame.get(), kShowTags, on ? 1 : 0);
    return 1;
}

int XqView::HelpSearch() {
    try {
        Help(frame.get(), 0).Search();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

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

XqMdiView* XqView::UpdateSelectionState(void*) {
    if (uiManager) uiManager->UpdateSelectionItems();
    return ActiveMdiChild();
}
