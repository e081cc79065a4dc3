/*
 * Decides which menu items, ribbon buttons and keys are enabled, and passes each decision to the
 * UIManager. The update methods work from the view: whether there is a project, which child window
 * is active, whether photographs exist and what is selected. They work in layers, calling one
 * command set after another, and a later call overrides an earlier one, so the order of calls
 * matters. Alongside this, the photo list's entries and the open photo windows are kept as two
 * parallel lists, and the current mode is remembered so that an update can press its button again.
 */
#include "app/vantl_ui.h"

#include <string>

#include "app/main_frame.h"
#include "app/ui_manager.h"
#include "app/xq_view.h"
#include "features/object_point.h"
#include "marking/display_list.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "model/photograph.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "viewer3d/mdi_project_view.h"
#include "model/photo_collection.h"
#include "model/project.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "table/edit_table.h"
#include "windows/xq_mdi_view.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_CLASS(VantlUI, StateUIManager)

VantlUI::VantlUI(const char* menuName, XqView* mainView)
    : StateUIManager(mainView->Frame(), mainView), view(mainView) {
    uiManager->SetMenu(menuName, cmd::kMenuCommands);
    uiManager->SetPopupHelpTexts(cmd::kPopupHelp, cmd::kNumPopups);
    uiManager->CreateRibbon();
    ResetRibbon();
    UpdateUI();
}

VantlUI::~VantlUI() = default;

void VantlUI::Items(std::initializer_list<int> commands, int on) {
    for (int c : commands) uiManager->EnableItem(c, on);
}

void VantlUI::Buttons(std::initializer_list<int> indexes, int on) {
    for (int b : indexes) uiManager->EnableRibbonButton(b, on);
}

// Keeps the mode as well as pressing its button, because the update methods call this again with
// currentMode. A mode without a button gives a negative index and presses nothing.
void VantlUI::ShowMode(UiMode mode) {
    VANTREL_ASSERT(uiManager);
    currentMode = mode;
    const int button = cmd::ModeButton(Number(mode));
    if (button >= 0) uiManager->PressRibbonButton(button);
}

void VantlUI::ShowReferencingHelper(int on) {
    if (on)
        uiManager->PressRibbonButton(cmd::kButtonReferencingHelper);
    else
        uiManager->ReleaseRibbonButton(cmd::kButtonReferencingHelper);
}

void VantlUI::EnableReferencingHelper(int on) {
    // The view's helper is switched off before its command goes grey, otherwise it would stay on
    // while its menu item and button are both disabled.
    if (!on && view) view->SetReferencingHelperOff(0);
    uiManager->EnableItem(ids::kCmdReferencingHelper, on);
    uiManager->EnableRibbonButton(cmd::kButtonReferencingHelper, on);
}

VObject* VantlUI::GetSelectedPhotoWindow() const {
    if (!photoList || !photoWindows) return nullptr;
    return photoWindows->idAt(photoList->selectedIndex());
}

void VantlUI::AddPhotoWindow(MdiPhotoView* window) {
    if (!photoWindows) photoWindows = std::make_unique<VOrdCollect>();
    if (!window || photoWindows->findSame(window)) return;
    PhotoView* view = window->GetPhotoView();
    // A window without a photograph is listed with number 0. The local view here hides the member
    // of the same name.
    const int number = view && view->GetPhotograph() ? view->GetPhotograph()->GetNumber() : 0;
    if (photoList) {
        const int selected = photoList->selectedIndex();
        std::string text = win32::loadString(ids::kPhotoListEntry);
        if (std::size_t at = text.find("%d"); at != std::string::npos)
            text.replace(at, 2, std::to_string(number));
        photoList->add(text);
        // Adding must not move the user's choice; with nothing selected (a negative index) the
        // first entry is taken.
        photoList->select(selected >= 0 ? selected : 0);
    }
    photoWindows->add(window);
}

void VantlUI::RemovePhotoWindow(MdiPhotoView* window) {
    if (!photoWindows) return;
    // One index serves both lists, so it is looked up before either changes. A window not in the
    // list is ignored.
    const int index = photoWindows->indexOfSame(window);
    if (index < 0) return;
    photoWindows->removeAt(index);
    if (!photoList) return;
    // Read before the removal, which may shift the selection. Removing the selected entry selects
    // the first one left, if there is one.
    const bool wasSelected = photoList->selectedIndex() == index;
    photoList->removeAt(index);
    if (wasSelected && photoList->count() > 0) photoList->select(0);
}

// --- command sets

void VantlUI::SetProjectItems(int on) {
    // Off does nothing here: without a project SetNoProjectState greys the whole menu instead.
    if (!on) return;
    Items({ids::kCmdResidualDisplay, ids::kCmdPhotographImport, ids::kCmdProjectInformation,
           ids::kCmdProcess, ids::kCmdAudit, ids::kCmdCameras, ids::kCmdSaveProjectAs,
           ids::kCmdSaveProject, ids::kCmdExportCameraStations, ids::kCmdObjectProperties,
           ids::kCmdClearAllTags, ids::kCmdExportTextFile},
          1);
    Buttons({cmd::kButtonSave}, 1);
}

void VantlUI::SetChildWindowItems(int on) {
    if (on) {
        Items(
            {ids::kCmdSelectAll, ids::kCmdSelectItems, ids::kCmdTile, ids::kCmdCascade,
             ids::kCmdArrangeIcons, ids::kCmdIconizeAll, ids::kCmdZoomToFitAll, ids::kCmdZoomToFit},
            1);
        // Delete starts grey and is enabled by SetSelectionItems, which runs later in
        // UpdateNormalUI and looks at the real selection.
        Items({ids::kCmdDelete}, 0);
    } else {
        // Zoom To Fit is not in this list; UpdateNormalUI greys it through SetPhotoWindowItems(0)
        // just before.
        Items({ids::kCmdSelectAll, ids::kCmdSelectItems, ids::kCmdDelete, ids::kCmdTile,
               ids::kCmdCascade, ids::kCmdArrangeIcons, ids::kCmdIconizeAll, ids::kCmdZoomToFitAll},
              0);
    }
    Buttons({cmd::kButtonSelect}, on);
}

void VantlUI::SetPhotoWindowItems(int on) {
    Items(
        {ids::kCmdMarkPoints, ids::kCmdMarkLines, ids::kCmdMarkCylinders, ids::kCmdCreateSurfaces,
         ids::kCmdVisiblePhotoItems, ids::kCmdReferenceMode, ids::kCmdAutoActivate, ids::kCmdPan,
         ids::kCmdZoomToArea, ids::kCmdPointAuditAll, ids::kCmdImageEnhance, ids::kCmdZoomToFit,
         ids::kCmdZoomIn, ids::kCmdZoomOut, ids::kCmdMarkControlPoints, ids::kCmdExportOrthoPhoto},
        on);
    // Turning on also needs the model items, so SetModelItems has to run first; turning off is
    // unconditional.
    if (!on || modelItemsOn) Items({ids::kCmdMarkSurfacePoints}, on);
    Buttons({cmd::kButtonMarkPoints, cmd::kButtonMarkLines, cmd::kButtonPan, cmd::kButtonZoomToArea,
             cmd::kButtonReferenceMode, cmd::kButtonCreateSurfaces, cmd::kButtonMarkSurfacePoints,
             cmd::kButtonMarkCylinders, cmd::kButtonZoomIn, cmd::kButtonZoomOut,
             cmd::kButtonZoomToFit, cmd::kButtonVisibleItems, cmd::kButtonMarkControlPoints},
            on);
    // Off also withdraws the measure, fiducial and selection sets, which on leaves to their own
    // methods because they depend on more than the window.
    if (!on) {
        Items({ids::kCmdMarkFiducials, ids::kCmdMeasure}, 0);
        SetMeasureItems(0);
        SetFiducialItems(0);
        SetSelectedPointItems(0);
    }
}

void VantlUI::SetPhotographItems(int on) {
    Items({ids::kCmdOpenPhotographs, ids::kCmdOpenAllPhotos, ids::kCmdScaleRotate}, on);
    Buttons({cmd::kButtonOpenPhotographs}, on);
}

void VantlUI::SetModelItems(int on) {
    Items({ids::kCmdExportModel, ids::kCmdWeldUnreferenced, ids::kCmdOpen3DViewer,
           ids::kCmdOpenTableViewer},
          on);
    Buttons({cmd::kButton3DViewer, cmd::kButtonTableViewer}, on);
    modelItemsOn = on;
    SetMeasureItems(1);
}

void VantlUI::SetMeasureItems(int on) {
    Items({ids::kCmdMeasure}, on);
    Buttons({cmd::kButtonMeasure}, on);
}

void VantlUI::SetFiducialItems(int on) {
    Items({ids::kCmdMarkFiducials}, on);
    Buttons({cmd::kButtonMarkFiducials}, on);
}

void VantlUI::SetSelectedPointItems(int on) {
    Items({ids::kCmdUnreferenceSelected, ids::kCmdPointAuditSelected, ids::kCmdTagSelected,
           ids::kCmdClearSelectedTags},
          on);
    // On leaves Uncontrol alone, since that needs a control point among the selected ones;
    // SetSelectionItems checks for it.
    if (!on) Items({ids::kCmdUncontrolSelected}, 0);
}

void VantlUI::Set3DViewerItems() {
    Items({ids::kCmdZoomToArea, ids::kCmdPan, ids::kCmdSelectAll}, 0);
    Buttons({cmd::kButtonPan, cmd::kButtonZoomToArea}, 0);
}

void VantlUI::SetTableViewerItems() {
    Items({ids::kCmdZoomToArea, ids::kCmdPan, ids::kCmdZoomOut, ids::kCmdZoomIn}, 0);
    Buttons({cmd::kButtonZoomToArea, cmd::kButtonPan, cmd::kButtonZoomOut, cmd::kButtonZoomIn,
             cmd::kButtonZoomToFit},
            0);
}

// New and Open lie before this range and are not touched, so UpdateModalUI has to grey them
// itself. From Select on the buttons latch when pressed, except Zoom To Fit, which springs back.
void VantlUI::ResetRibbon() {
    for (int i = cmd::kButtonSave; i <= cmd::kButtonReferenceMode; ++i)
        uiManager->EnableRibbonButton(i, 0);
    VANTREL_ASSERT(uiManager);
    for (int i = cmd::kButtonSelect; i < cmd::kNumButtons; ++i)
        if (i != cmd::kButtonZoomToFit) uiManager->SetButtonMomentary(i, 0);
}

void VantlUI::SetNoProjectState() {
    VANTREL_ASSERT(uiManager->GetMenu());
    // Everything goes grey first, then the few commands that work without a project come back; the
    // other order would grey them too.
    uiManager->EnableAllMenus(0);
    Items({ids::kCmdNewProject, ids::kCmdOpenProject, ids::kCmdExit, ids::kCmdHelpTopics,
           ids::kCmdTutorials, ids::kCmdAbout, ids::kCmdOpenWindows},
          1);
    uiManager->CheckItem(ids::kCmdAutoActivate, 1);
    ResetRibbon();
    InstallFixedKeys();
}

// --- updates

void VantlUI::UpdateNormalUI() {
    Items({ids::kCmdOpenProject, ids::kCmdNewProject, ids::kCmdExit}, 1);
    Buttons({cmd::kButtonNew, cmd::kButtonOpen}, 1);
    if (!view) return;
    Project* project = view->GetProject();
    if (!project) {
        SetNoProjectState();
        return;
    }
    SetProjectItems(1);
    XqMdiView* child = view->ActiveMdiChild();
    bool childShown = child && !child->isIconic();
    if (childShown) {
        SetChildWindowItems(1);
    } else {
        SetPhotoWindowItems(0);
        SetChildWindowItems(0);
    }
    // Must follow SetPhotoWindowItems(0), which greys Measure, and come before
    // SetPhotoWindowItems(1), which reads modelItemsOn.
    SetModelItems(1);
    if (project->GetPhotoCollection()->GetPhotographs()->count() > 0) {
        SetPhotographItems(1);
        if (auto* window = childShown ? dynamic_cast<MdiPhotoView*>(child) : nullptr) {
            SetPhotoWindowItems(1);
            PhotoView* photoView = window->GetPhotoView();
            Photograph* photo = photoView ? photoView->GetPhotograph() : nullptr;
            SetFiducialItems(photo && photo->GetCamera() && photo->HasFiducials() ? 1 : 0);
            ShowMode(currentMode);
        }
    } else {
        SetPhotographItems(0);
    }
    if (childShown && dynamic_cast<MdiProjectView*>(child)) {
        SetPhotoWindowItems(0);
        Set3DViewerItems();
        ShowMode(currentMode);
    }
    if (childShown && dynamic_cast<EditTable*>(child)) {
        SetPhotoWindowItems(0);
        SetTableViewerItems();
        ShowMode(currentMode);
    }
    // Runs after the window sets, because it replaces the grey Delete from SetChildWindowItems
    // with the state of the selection.
    SetSelectionItems();
    SetUndoItem();
}

void VantlUI::UpdateModalUI() {
    uiManager->EnableAllMenus(0);
    Items({ids::kCmdHelpTopics, ids::kCmdTutorials, ids::kCmdAbout}, 1);
    ResetRibbon();
    Buttons({cmd::kButtonNew, cmd::kButtonOpen}, 0);
    // Zoom To Fit, the arrows and Escape keep working.
    for (int key = cmd::kKeySelectItems; key <= cmd::kKeyDelete; ++key) SetKey(0, key);
    if (!view) return;
    Project* project = view->GetProject();
    if (project) {
        Items({ids::kCmdVisiblePhotoItems, ids::kCmdClearAllTags}, 1);
        if (project->GetPhotoCollection()->GetPhotographs()->count() > 0) {
            Items({ids::kCmdOpenPhotographs, ids::kCmdOpenAllPhotos}, 1);
            Buttons({cmd::kButtonOpenPhotographs}, 1);
        }
        XqMdiView* child = view->ActiveMdiChild();
        if (child && !child->isIconic()) {
            SetChildWindowItems(1);
            Buttons({cmd::kButtonPan, cmd::kButtonZoomToArea}, 1);
            // SetChildWindowItems(1) has just enabled selecting, which the modal state does not
            // allow, so it is withdrawn again. Pan and Zoom To Area stay unless the window is a 3D
            // viewer.
            Buttons({cmd::kButtonSelect}, 0);
            Items({ids::kCmdSelectItems, ids::kCmdSelectAll}, 0);
            if (dynamic_cast<MdiProjectView*>(child)) Set3DViewerItems();
        }
    }
    ShowMode(currentMode);
}

void VantlUI::SetSelectionItems() {
    if (!view || !view->GetProject()) return;
    XqMdiView* child = view->ActiveMdiChild();
    auto* window = child && !child->isIconic() ? dynamic_cast<MdiPhotoView*>(child) : nullptr;
    MarkPhotoView* photoView = window ? window->GetMarkPhotoView() : nullptr;
    DisplayList* list = photoView ? photoView->GetDisplayList() : nullptr;
    // Without a shown photo window there is no display list, and the state set by earlier calls
    // stands.
    if (!list) return;
    uiManager->EnableItem(ids::kCmdDelete, list->HasSelection() ? 1 : 0);
    if (photoView->HasSelectedMarks()) {
        SetSelectedPointItems(1);
        // The returned collection belongs to this method. One control point among the picked ones
        // is enough to enable Uncontrol.
        std::unique_ptr<VOrdCollect> picked(photoView->GetSelectedObjectPoints(1));
        for (VObject* p : *picked)
            if (static_cast<ObjectPoint*>(p)->IsControl()) {
                uiManager->EnableItem(ids::kCmdUncontrolSelected, 1);
                break;
            }
    } else {
        SetSelectedPointItems(0);
    }
    // Comes after the branches above, because a cylinder can be selected with no marks, and
    // SetSelectedPointItems(0) would grey Unreference again.
    if (photoView->SelectionHasCylinder()) uiManager->EnableItem(ids::kCmdUnreferenceSelected, 1);
}

// Without a change agent Undo keeps its state; otherwise it needs at least one pending change.
void VantlUI::SetUndoItem() {
    if (ChangeAgent* agent = view ? view->GetChangeAgent() : nullptr)
        uiManager->EnableItem(ids::kCmdUndo, agent->PendingCount() > 0);
}
