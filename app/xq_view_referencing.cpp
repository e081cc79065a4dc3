// The main view's referencing: Reference Mode and its helper, control
// points, unreferencing and the weld of unreferenced points.

#include "app/xq_view.h"

#include "app/control_points.h"
#include "app/main_frame.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "marking/control_point_manager.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/modal_ref_manager.h"
#include "marking/unref_weld.h"
#include "marking/zv_point_manager.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/messages.h"

#include <span>

std::span<const XqView::CommandHandler> XqView::ReferencingCommands() {
    static const CommandHandler commands[] = {
        {ids::kCmdReferenceMode, &XqView::ReferenceMode},
        {ids::kCmdReferencingHelper, &XqView::ToggleReferencingHelper},
        {ids::kCmdMarkControlPoints, &XqView::MarkControlPointsMode},
        {ids::kCmdUncontrolSelected, &XqView::UncontrolSelected},
        {ids::kCmdUnreferenceSelected, &XqView::UnreferenceSelected},
        {ids::kCmdWeldUnreferenced, &XqView::WeldUnreferenced},
        {ids::kCmdAutoActivate, &XqView::ToggleAutoActivate},
    };
    return commands;
}

// The menu item's check mark is the state that gets flipped; autoActivate is a copy of it. Outside
// Reference Mode only the copy changes, and ReferenceMode hands it to the photograph windows on
// entry.
int XqView::ToggleAutoActivate() {
    UIManager* ui = uiManager->GetUIManager();
    int on = ui->IsItemChecked(ids::kCmdAutoActivate) ? 0 : 1;
    ui->CheckItem(ids::kCmdAutoActivate, on);
    autoActivate = on;
    if (uiMode == UiMode::Reference)
        for (VMdiView* child : frame->mdiChildren())
            if (auto* window = dynamic_cast<MdiPhotoView*>(child))
                window->SetAutoActivate(1, autoActivate);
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
        // Updates must be resumed before the exception travels on, or the child windows would stay
        // suspended.
        ResumeChildUpdates();
        throw;
    }
    ResumeChildUpdates();
    return 1;
}

// Acts only when on is 0. Going through the toggle also refreshes the reference manager and the
// menu, even if the helper was off already.
void XqView::SetReferencingHelperOff(int on) {
    if (on) return;
    // Toggled from on, whatever it was: the helper ends up off.
    referencingHelperOn = 1;
    ToggleReferencingHelper();
}

int XqView::ReferenceMode() {
    // Selection mode comes first, so without a selected photograph window the command ends there
    // instead of in the former mode.
    SelectItemsMode();
    auto* reference =
        uiManager ? dynamic_cast<MdiPhotoView*>(uiManager->GetSelectedPhotoWindow()) : nullptr;
    if (!reference || !referenceManager) return 1;
    try {
        // LeaveMode must see the mode being left, so uiMode changes after it. Referencing begins
        // last, when the windows and the menu already show the new mode.
        LeaveMode();
        uiMode = UiMode::Reference;
        for (VMdiView* child : frame->mdiChildren())
            if (auto* window = dynamic_cast<MdiPhotoView*>(child))
                window->SetAutoActivate(1, autoActivate);
        uiManager->ShowMode(UiMode::Reference);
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

int XqView::MarkControlPointsMode() {
    try {
        // The dialog is made once and reused, so the control manager needs to be told of it only
        // here.
        if (!controlPointsDialog) {
            controlPointsDialog = std::make_unique<ControlPoints>(this, frame.get());
            VANTREL_ASSERT(controlManager);
            controlManager->SetDialog(controlPointsDialog.get());
        }
        // When the dialog does not take the project, uiMode has not changed yet; broadcasting it
        // puts the controls back to the mode still in force.
        if (!controlPointsDialog->SetProject(openProject)) {
            BroadcastUiMode(uiMode);
            return 0;
        }
        controlPointsDialog->showModeless();
        LeaveMode();
        ClearOtherSelections();
        uiMode = UiMode::MarkControlPoints;
        BroadcastUiMode(UiMode::MarkControlPoints);
        // The manager starts only once the dialog has its project and the mode is set;
        // CloseProject sets this state back to 0.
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
    // The collection is owned here and freed on return; Uncontrol gets a bare pointer to it.
    std::unique_ptr<VOrdCollect> points(view->GetSelectedObjectPoints(1));
    controlManager->Uncontrol(points.get());
    ResumeChildUpdates();
    return 1;
}

// Only one weld can run at a time, so a second call does nothing while weldDialog exists.
// Reference Mode is left before the dialog is made.
int XqView::WeldUnreferenced() {
    if (!openProject || weldDialog) return 1;
    CommitChanges();
    if (uiMode == UiMode::Reference) SelectItemsMode();
    try {
        weldDialog = std::make_unique<UnrefWeld>(this, openProject);
        // Start can decline. The dialog is then dropped at once and the modal state is never
        // entered, so nothing has to be undone.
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
    // The flag is set before the call, and weldDialog is not destroyed here directly.
    releaseWeld = 1;
    ReleaseToolWindows();
}

// Gives 0 when there is no point manager.
int XqView::ReferencePoints(ObjectPoint* a, ObjectPoint* b) {
    return pointManager ? pointManager->ReferencePoints(a, b) : 0;
}
