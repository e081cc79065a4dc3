// The main view's marking: the Edit menu, the marking modes, the Display
// menu's tags and visible items, the keys of the photograph windows.

#include "app/xq_view.h"

#include "app/control_points.h"
#include "app/keyboard_mouse.h"
#include "app/main_frame.h"
#include "app/vantl_ui.h"
#include "features/object_point.h"
#include "marking/control_point_manager.h"
#include "marking/display_list.h"
#include "marking/fiducial_marking_dlg.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/modal_ref_manager.h"
#include "marking/photo_view_manager.h"
#include "marking/point_manager.h"
#include "marking/visibility_dlg.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/gui/v_menu_item.h"
#include "projectui/measure.h"
#include "resources/resource_ids.h"
#include "services/change_agent.h"
#include "services/messages.h"
#include "textures/texture_commands.h"
#include "viewer3d/mdi_project_view.h"

#include <span>

namespace {

// The tag is cleared before the redraw, so the point is painted in its new state. Points that had
// no tag are not redrawn, which saves work when ClearAllTags passes in the whole project. The cast
// is unchecked: the collection must hold nothing but ObjectPoints.
void ClearTags(VOrdCollect* points, XqView* view) {
    for (VObject* member : *points) {
        auto* point = static_cast<ObjectPoint*>(member);
        const bool was = point->IsTagged();
        point->SetTagged(0);
        if (was) view->RedrawPoint(point);
    }
}

}  // namespace

std::span<const XqView::CommandHandler> XqView::MarkingCommands() {
    // Static, because the returned span only refers to the array and is used after this function
    // has ended.
    static const CommandHandler commands[] = {
        {ids::kCmdImageEnhance, &XqView::ImageEnhance},
        {ids::kCmdUndo, &XqView::UndoCommand},
        {ids::kCmdDelete, &XqView::DeleteSelected},
        {ids::kCmdSelectAll, &XqView::SelectAll},
        {ids::kCmdSelectItems, &XqView::SelectItemsMode},
        {ids::kCmdMarkPoints, &XqView::MarkPointsMode},
        {ids::kCmdMarkLines, &XqView::MarkLinesMode},
        {ids::kCmdCreateSurfaces, &XqView::CreateSurfacesMode},
        {ids::kCmdMarkSurfacePoints, &XqView::MarkSurfacePointsMode},
        {ids::kCmdMarkCylinders, &XqView::MarkCylindersMode},
        {ids::kCmdMarkFiducials, &XqView::MarkFiducialsMode},
        {ids::kCmdVisiblePhotoItems, &XqView::VisibleItemsCommand},
        {ids::kCmdTagSelected, &XqView::TagSelected},
        {ids::kCmdClearSelectedTags, &XqView::ClearSelectedTags},
        {ids::kCmdClearAllTags, &XqView::ClearAllTags},
    };
    return commands;
}

int XqView::ImageEnhance() {
    ::ImageEnhance(frame.get(), dynamic_cast<MdiPhotoView*>(ActiveMdiChild()));
    return 1;
}

int XqView::UndoCommand() {
    BeginBusy();
    SuspendChildUpdates();
    VANTREL_ASSERT(changeAgent);
    changeAgent->Undo();
    ResumeChildUpdates();
    EndBusy();
    // The reference manager is told only after the child updates are resumed, and only if a
    // photograph window is active.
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
            // A throw from DeleteSelection skips the last two calls of the try block, so they are
            // made here; otherwise the windows would stay suspended and the busy state would stay
            // on.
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
        // Only a select-all in a photograph window clears the other selections first; other child
        // windows just select their own contents.
        if (dynamic_cast<MdiPhotoView*>(child)) ClearOtherSelections();
        child->SelectAll();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int XqView::FinishOperation() {
    // The photograph windows end their operation in progress; other
    // windows have none.
    if (auto* window = dynamic_cast<MdiPhotoView*>(ActiveMdiChild()))
        if (MarkPhotoView* view = window->GetMarkPhotoView()) view->FinishOperation();
    return 1;
}

// One key press is one step: x grows to the right and y downwards, so CursorUp passes (0, -1). The
// state of the shift key goes along for keyboardMouse to interpret.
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

// Ends the tool of the mode still held in uiMode, so it must run before uiMode is changed. It does
// not set uiMode itself; the caller does that next and then broadcasts the new mode.
void XqView::LeaveMode() {
    try {
        if (uiMode == UiMode::Measure && measureDialog) measureDialog->hide();
        if (uiMode == UiMode::MarkControlPoints) controlManager->SetState(0);
        if (fiducialDialog) {
            VANTREL_ASSERT(uiMode == UiMode::MarkFiducials);
            // Its own Close may be what ends the mode: it goes once that is done.
            pointManager->SetFiducialDialog(nullptr);
            fiducialDialog->Detach();
            fiducialDialog->hide();
            // The move leaves fiducialDialog null, so the next MarkFiducialsMode builds a new
            // dialog. The old one lives on in retiredFiducialDialog until the timer started by
            // ReleaseToolWindows resets it.
            retiredFiducialDialog = std::move(fiducialDialog);
            ReleaseToolWindows();
        }
        if (auto* window = dynamic_cast<MdiPhotoView*>(ActiveMdiChild())) {
            // With a photograph window active, leaving Reference sends Select to the managers and
            // windows before the caller broadcasts the next mode. uiMode still says Reference
            // during this call.
            if (uiMode == UiMode::Reference) BroadcastUiMode(UiMode::Select);
            if (MarkPhotoView* view = window->GetMarkPhotoView()) view->FinishOperation();
        }
        if (uiManager) uiManager->EnableReferencingHelper(0);
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

// Passes the given mode on to dialogs, managers and child windows without storing it. Callers set
// uiMode themselves, because windows opened later take their mode from there.
void XqView::BroadcastUiMode(UiMode mode) {
    try {
        if (controlPointsDialog)
            controlPointsDialog->ShowActive(mode == UiMode::MarkControlPoints ? 3
                                            : mode == UiMode::ZoomIn          ? 1
                                            : mode == UiMode::ZoomOut         ? 2
                                                                              : 0);
        // The dialog exists only once VisibleItemsCommand has made it; from then on it is kept up
        // to date here, even while hidden.
        if (visibilityDialog) visibilityDialog->SetMode(Number(mode));
        // It ends referencing and tells the point manager.
        referenceManager->SetMode(Number(mode));
        if (uiManager && !frame->mdiChildren().empty()) uiManager->ShowMode(mode);
        for (VMdiView* child : frame->mdiChildren()) {
            if (auto* viewer = dynamic_cast<MdiProjectView*>(child)) Set3DViewerMode(mode, viewer);
            if (auto* window = dynamic_cast<MdiPhotoView*>(child)) {
                ApplyPhotoViewMode(mode, window->GetPhotoView());
                window->SetAutoActivate(0, 0);
            }
        }
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

// The view's mode depends on its photograph as well as on the UI mode. HasFiducials is asked only
// when the photograph has a camera. A view without a photograph still gets a mode, with fiducials
// false; a null view is passed over.
void XqView::ApplyPhotoViewMode(UiMode mode, PhotoView* view) {
    if (!view) return;
    Photograph* photo = view->GetPhotograph();
    const bool fiducials = photo && photo->GetCamera() && photo->HasFiducials();
    view->SetMode(PhotoView::ModeForUiMode(Number(mode), fiducials));
}

// The caller owns the returned collection and must delete it; TagSelected and ClearSelectedTags do
// so through a unique_ptr.
VOrdCollect* XqView::GetSelectedPoints() {
    return photoManager->GetSelectedPointsOfNormalMarks();
}

// Ownership passes to the caller here too: GetFlaggedPointIds and OpenPointAudit each put the list
// in a unique_ptr.
VOrdCollect* XqView::GetFlaggedItems(int withFeaturePoints) {
    return photoManager->GetSelectedObjectPoints(withFeaturePoints);
}

void XqView::RedrawPoint(ObjectPoint* point) {
    photoManager->RepaintPoint(point);
}

int XqView::VisibleItemsCommand() {
    VANTREL_ASSERT(photoManager);
    try {
        // The dialog is made once and shown again after that. A new one has missed the earlier
        // broadcasts, so it is given the current mode at once; an existing one already has it from
        // BroadcastUiMode.
        if (visibilityDialog) {
            visibilityDialog->showModeless();
        } else {
            visibilityDialog = std::make_unique<VisibilityDlg>(photoManager.get(), frame.get());
            visibilityDialog->SetMode(Number(uiMode));
        }
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

// Unlike ClearTags, this redraws each selected point, including those that were tagged before.
int XqView::TagSelected() {
    std::unique_ptr<VOrdCollect> points(GetSelectedPoints());
    for (VObject* member : *points) {
        auto* point = static_cast<ObjectPoint*>(member);
        point->SetTagged(1);
        RedrawPoint(point);
    }
    return 1;
}

int XqView::ClearSelectedTags() {
    std::unique_ptr<VOrdCollect> points(GetSelectedPoints());
    ClearTags(points.get(), this);
    return 1;
}

int XqView::ClearAllTags() {
    if (!openProject) return 1;
    VANTREL_ASSERT(openProject->GetObjectPoints());
    // The project's own collection goes in as a plain pointer; unlike the lists from
    // GetSelectedPoints, it must not be deleted here.
    ClearTags(openProject->GetObjectPoints(), this);
    return 1;
}

// The order of the three steps matters. Going from Measure to MarkPoints, LeaveMode still finds
// uiMode == Measure and hides the measure dialog; with the assignment first, that test would fail
// and the dialog would stay up.
void XqView::PlainMode(UiMode mode) {
    LeaveMode();
    uiMode = mode;
    BroadcastUiMode(mode);
}

int XqView::SelectItemsMode() {
    PlainMode(UiMode::Select);
    return 1;
}

int XqView::MarkPointsMode() {
    PlainMode(UiMode::MarkPoints);
    return 1;
}

int XqView::MarkLinesMode() {
    PlainMode(UiMode::MarkLines);
    return 1;
}

int XqView::MarkCylindersMode() {
    PlainMode(UiMode::MarkCylinders);
    return 1;
}

// Takes the steps of PlainMode, but drops the selections of the child windows between leaving the
// old mode and entering the new one.
int XqView::CreateSurfacesMode() {
    LeaveMode();
    for (VMdiView* child : frame->mdiChildren())
        if (auto* x = dynamic_cast<XqMdiView*>(child)) x->ClearSelection();
    uiMode = UiMode::CreateSurfaces;
    BroadcastUiMode(UiMode::CreateSurfaces);
    return 1;
}

int XqView::MarkSurfacePointsMode() {
    PlainMode(UiMode::MarkSurfacePoints);
    return 1;
}

int XqView::MarkFiducialsMode() {
    LeaveMode();
    uiMode = UiMode::MarkFiducials;
    BroadcastUiMode(UiMode::MarkFiducials);
    // LeaveMode has normally emptied fiducialDialog, even if the mode was MarkFiducials already,
    // so choosing the command again gives a new dialog. It is made only after uiMode is set, since
    // LeaveMode asserts that mode whenever the dialog exists.
    if (!fiducialDialog && pointManager)
        fiducialDialog = std::make_unique<FiducialMarkingDlg>(pointManager.get(), this);
    return 1;
}

// The result holds plain ids in the order of the collection, which is itself freed on return, so
// the caller has nothing to delete.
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

// The photo-view manager keeps the bit for the windows opened later.
int XqView::TogglePointIds(VMenuItem* item) {
    VANTREL_ASSERT(photoManager);
    // The new state is the opposite of the menu item's check mark: a checked item gives false, is
    // unchecked and clears the bit. Without an item there is nothing to flip, and the ids are
    // turned on.
    const bool on = item ? !item->isChecked() : true;
    if (item) item->check(on);
    photoManager->SetVisible(kShowIds, on ? 1 : 0);
    return 1;
}

// Works as TogglePointIds does, on the kShowTags bit: a null item turns the tags on.
int XqView::ToggleTags(VMenuItem* item) {
    VANTREL_ASSERT(photoManager);
    const bool on = item ? !item->isChecked() : true;
    if (item) item->check(on);
    photoManager->SetVisible(kShowTags, on ? 1 : 0);
    return 1;
}

VOrdCollect* XqView::GetSelectedCurvePoints() {
    return photoManager->GetSelectedPointsOfCurveMarks();
}

VOrdCollect* XqView::GetSelectedSurfacePoints() {
    return photoManager->GetSelectedPointsOfSurfaceMarks();
}
