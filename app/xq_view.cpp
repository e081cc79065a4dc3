/*
 * Implements the main view: it sets up the frame, managers and settings, turns commands and keys
 * into handler calls, and keeps the UI in step with the project. The constructor makes everything
 * but the UI; SetupUI adds that later, and several methods return early while uiManager is null. A
 * command number is looked up in the families' lists and its handler runs inside Dispatch, which
 * reports exceptions and refreshes the UI. Change notices refresh it too. The destructor takes
 * things down in a fixed order, since windows watch the project's objects.
 */
#include "app/xq_view.h"

#include "app/command_table.h"
#include "projectui/residualdisplay.h"
#include "projectui/photo_control.h"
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
#include "viewer3d/mdi_project_view.h"
#include "table/edit_table.h"
#include "projectui/cameras.h"
#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "projectui/choose_photos.h"
#include "projectui/new_project.h"
#include "model/photograph.h"
#include "model/photo_collection.h"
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
#include "features/object_point.h"
#include "fitting/basic_affine.h"
#include "projectui/affinedlg.h"
#include "projectui/measure.h"
#include "projectui/object_properties.h"
#include "projectui/three_point.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/mfc/c_not_supported_exception.h"
#include "planning/planning_tool_view.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_printer.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/v_archiver.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/win32/current_directory.h"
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
#include "windows/ext_file_selector.h"
#include "windows/help.h"
#include "windows/text_status_bar.h"
#include "windows/xq_mdi_view.h"

#include <algorithm>
#include <cmath>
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
    // With neither variable usable, the files go under the temporary directory.
    return (fs::temp_directory_path() / "vantrel").string();
}

}  // namespace

bool XqView::IsRegularFile(const std::string& path) {
    // The error code overload turns a failed lookup into false instead of an exception.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Fills only the first %s; a text without one comes back unchanged and the argument is dropped.
std::string XqView::Format(int id, const std::string& argument) {
    std::string format = win32::loadString(id);
    std::size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, argument);
    return format;
}

XqView::XqView() : positionWeights(100.0, 100.0, 100.0), angleWeights(20.0, 20.0, 20.0) {
    int sw = 0, sh = 0;
    VNotifier* notifier = VNotifier::instance();
    notifier->screenSize(sw, sh);
    // Four fifths of the screen but no less than 705 by 500: 1920 by 1080 gives 1536 by 864, while
    // 800 by 600 would give 640 by 480 and gets 705 by 500.
    frame = std::make_unique<MainFrame>(
        VFrame(0, 0, std::max(705, sw * 4 / 5), std::max(500, sh * 4 / 5)), this);
    // Loaded before the point manager is made, which takes su as the deviation of new points.
    LoadProcessWeights();
    // Notices can come from here on, though uiManager is still null; OnChangeNotice allows for
    // that.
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
    // Takes plain pointers to the three managers, so they are made first; the reference manager
    // then gets the point manager back, closing the circle.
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

// The conversation, the timer and most dialogs go first, then the child windows, then the project
// they show, and after that the UI and the frame. The list of children is fetched again after each
// delete, because the old copy still holds the deleted window.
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
    // Notices stop before uiManager goes, since OnChangeNotice calls into it.
    registeredObject.reset();
    photographsDialog.reset();
    exportDialog.reset();
    splash.reset();
    uiManager.reset();
    // Cleared only when this frame is the owner, so that messages are not tied to a window about
    // to be destroyed.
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
    // The settings hold degrees, the layout gets radians: the default 20 becomes about 0.349.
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
        // A recorded folder that is not there at the moment stays in the settings, so it is used
        // again once it is back.
        if (path.empty()) prefs.PutString("path", dataPath.c_str(), "General");
    }
    // The working folder is where the file choosers start.
    win32::setCurrentDirectory(dataPath);
}

// The VantlUI comes first because the status bar, help contexts and photo list all attach to it.
// Resized is called by hand, as it ignores size changes that come while uiManager is null.
void XqView::SetupUI() {
    uiManager = std::make_unique<VantlUI>("UM_STANDARD", this);
    UIManager* ui = uiManager->GetUIManager();
    ui->CreateStatusBar();
    // This path does not go through Dispatch, so it catches exceptions and refreshes the UI
    // itself.
    ui->SetRecentProjectsClient([this](const std::string& path) {
        try {
            OpenRecentProject(path);
        } catch (const std::exception& e) {
            ShowWarning(win32::loadString(377).c_str(), ExceptionName(e).c_str());
        }
        UpdateUI();
    });
    SetMenuHelpContexts();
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
    // Placed one pixel down and made two pixels shorter than the ribbon, so a pixel stays free
    // above and below.
    photoList = new VComboBox(VFrame(cmd::kPhotoListX, 1, 100, cmd::kRibbonHeight - 2), ribbon);
    photoList->uponSelect(this, &XqView::OnPhotoListSelect);
    uiManager->SetPhotoList(photoList);
}

void XqView::OnPhotoListSelect() {
    // In Reference Mode the chosen photograph becomes the reference.
    if (uiMode == UiMode::Reference) ReferenceMode();
}

void XqView::Resized(int w, int h) {
    if (!uiManager) return;
    UIManager* ui = uiManager->GetUIManager();
    ui->LayoutClient();
    ui->ResizeBars(w);
}

void XqView::ShowMenuHelp(const char* text) {
    if (!uiManager) return;
    // Made on first use and then reused; null or empty text takes it off the status bar instead of
    // showing a blank.
    if (!menuHelpContents) menuHelpContents = std::make_unique<TextStatusBar>("");
    if (text && *text) {
        menuHelpContents->SetText(text);
        uiManager->GetUIManager()->ShowTextStatus(menuHelpContents.get(), 1);
    } else {
        uiManager->GetUIManager()->ShowTextStatus(menuHelpContents.get(), 0);
    }
}

// Searches the families in this order and takes the first match. Null means the program has no
// such command, which HasCommand and RunCommand rely on.
XqView::Handler XqView::HandlerOf(int command) {
    // Each family lists its commands beside its handlers, in its own file.
    for (auto family : {ProjectFileCommands, PhotographCommands, MarkingCommands,
                        ReferencingCommands, ProcessingCommands, CoordinateSystemCommands,
                        ViewerCommands, WindowCommands, HelpCommands})
        for (const CommandHandler& c : family())
            if (c.command == command) return c.handler;
    return nullptr;
}

bool XqView::HasCommand(int command) const {
    return HandlerOf(command) != nullptr;
}

void XqView::RunCommand(int command) {
    if (Handler h = HandlerOf(command)) Dispatch(h);
}

// keyIndex is a position in the key table: the fixed keys come first and must match the order of
// this array, the rest name a menu command.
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
        // Reached after a failed move too, since Dispatch catches what derives from
        // std::exception; otherwise later moves would act as if Shift were held.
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
    // Both the library's memory exception and the standard one get the same name.
    if (dynamic_cast<const CMemoryException*>(&e) || dynamic_cast<const std::bad_alloc*>(&e))
        return "CMemory";
    if (dynamic_cast<const CNotSupportedException*>(&e)) return "CNotSupported";
    if (dynamic_cast<const CFileException*>(&e)) return "CFile";
    return "-type unknown-";
}

void XqView::Dispatch(Handler handler) {
    // A handler that throws may leave waits open from BeginBusy, so all are ended before the
    // warning shows. An overflow, for instance, is named Overflow and fills the %s of the message.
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
    // Runs after success and failure alike, as a handler may have changed the project before it
    // threw.
    UpdateUI();
}

void XqView::BeginBusy() {
    VNotifier::instance()->beginWait();
}

void XqView::EndBusy() {
    VNotifier::instance()->endWait();
}

void* XqView::MessageOwner() {
    // Cast to VWindow before it becomes void*, so whoever casts back must use VWindow*, not
    // MainFrame*.
    return static_cast<VWindow*>(frame.get());
}

void XqView::UpdateUI() {
    if (!uiManager) return;
    uiManager->UpdateUI();
    RebuildOpenWindows();
}

void XqView::SetModal(int on) {
    VANTREL_ASSERT(uiManager);
    uiManager->SetModalState(on);
    if (on) {
        // Saved before PanMode overwrites uiMode; Zoom In, say, is kept here and returns on
        // leaving. On and off must alternate, as a second on would save the pan mode.
        savedUiMode = uiMode;
        PanMode();
    } else {
        uiMode = savedUiMode;
        BroadcastUiMode(uiMode);
    }
    UpdateUI();
}

// Children that are not XqMdiView are skipped. ResumeChildUpdates must follow, or the windows stay
// suspended.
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
        // A notice from the change agent itself updates only Undo; one from another source may
        // change which commands apply, so the whole UI is updated.
        if (dynamic_cast<ChangeAgent*>(source))
            uiManager->UpdateUndoItem();
        else
            uiManager->UpdateUI();
    } catch (const CMemoryException&) {
        // Only a memory shortage is handled here; other exceptions pass on to the caller.
        ShowLowMemory();
    }
}
