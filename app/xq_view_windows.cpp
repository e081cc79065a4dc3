// The main view's windows: the Window menu's arrangement, zoom and pan, the
// child windows' activation and closing, and their selections.

#include "app/xq_view.h"

#include "app/keyboard_mouse.h"
#include "app/main_frame.h"
#include "app/ui_manager.h"
#include "app/vantl_ui.h"
#include "marking/control_point_manager.h"
#include "marking/mdi_photo_view.h"
#include "marking/modal_ref_manager.h"
#include "marking/photo_view_manager.h"
#include "marking/zv_point_manager.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_timer.h"
#include "projectui/measure.h"
#include "resources/resource_ids.h"
#include "table/edit_table.h"
#include "viewer3d/mdi_project_view.h"
#include "services/messages.h"

#include <span>

// Carries out the Window menu's commands and keeps the view in step as child windows are
// activated, closed or change their selections. The arranging commands walk the frame's children,
// and the zoom and pan modes go through PlainMode. Closing a child informs the managers at once
// but leaves the menus and the window list to a timer. Activation picks the mode that suits the
// kind of window, and selection changes clear the other windows under the shared
// clearingSelections flag, which stops the reports from looping.
std::span<const XqView::CommandHandler> XqView::WindowCommands() {
    static const CommandHandler commands[] = {
        {ids::kCmdTile, &XqView::TileWindows},
        {ids::kCmdCascade, &XqView::CascadeWindows},
        {ids::kCmdArrangeIcons, &XqView::ArrangeIcons},
        {ids::kCmdIconizeAll, &XqView::IconizeAll},
        {ids::kCmdZoomToFit, &XqView::ZoomToFit},
        {ids::kCmdZoomToFitAll, &XqView::ZoomToFitAll},
        {ids::kCmdZoomIn, &XqView::ZoomInMode},
        {ids::kCmdZoomOut, &XqView::ZoomOutMode},
        {ids::kCmdZoomToArea, &XqView::ZoomToAreaMode},
        {ids::kCmdPan, &XqView::PanMode},
    };
    return commands;
}

int XqView::TileWindows() {
    try {
        // Iconic windows and children of other types are left out before the grid is computed, so
        // they take up no cell.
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

// Unlike tiling, this does not skip iconic windows.
int XqView::ZoomToFitAll() {
    for (VMdiView* child : frame->mdiChildren())
        if (auto* x = dynamic_cast<XqMdiView*>(child)) x->ZoomToFit();
    return 1;
}

void XqView::OnChildClosed(XqMdiView* child) {
    keyboardMouse->ChildClosing(child);
    if (auto* window = dynamic_cast<MdiPhotoView*>(child)) {
        // Each manager that may refer to the photo window is told while the pointer is still
        // valid.
        if (uiManager) uiManager->RemovePhotoWindow(window);
        photoManager->RemoveWindow(window);
        // This has to come before referenceManager->ViewClosing, while the manager can still be
        // asked whether the closing window is its reference view.
        if (window == referenceManager->GetReferenceView()) SelectItemsMode();
        referenceManager->ViewClosing(window);
        controlManager->ViewClosing(window);
        pointManager->ViewClosed(window);
        // The closing window still counts among the children, so a size of 1 means no other
        // remains. With two children open the size is 2 and the fiducial mode stays.
        if (uiMode == UiMode::MarkFiducials && frame->mdiChildren().size() <= 1) {
            PlainMode(UiMode::Select);
            if (uiManager) uiManager->ShowMode(UiMode::Select);
        }
    }
    if (!uiManager) return;
    // The closing child is still the frame's until it is gone: the menus
    // follow once it is.
    if (!stateTimer) stateTimer = std::make_unique<VTimer>();
    // The callback looks the active child up again when it runs and does not capture the closing
    // child, which may be gone by then.
    stateTimer->setCallback([this] {
        // The frame need not activate another child by itself: the one
        // shown on top takes the closed one's place, with its menus.
        if (!ActiveMdiChild())
            if (VMdiView* top = frame->topChild()) {
                frame->activate(top);
                if (XqMdiView* active = ActiveMdiChild()) active->ChildActivated(nullptr);
            }
        uiManager->UpdateUI();
        ListOpenWindows();
    });
    stateTimer->start(0, false);
}

void XqView::RebuildOpenWindows() {
    if (!uiManager) return;
    // This timer is separate from stateTimer, so asking for a new list does not replace the
    // callback that a closing child has set up there.
    if (!windowsTimer) windowsTimer = std::make_unique<VTimer>();
    windowsTimer->setCallback([this] { ListOpenWindows(); });
    windowsTimer->start(0, false);
}

// The menu hands back a position in this list, and ActivateWindow uses it as a position in
// mdiChildren(). Both must therefore keep the same order, and the list has to be rebuilt when the
// children change.
void XqView::ListOpenWindows() {
    std::vector<std::string> titles;
    for (VMdiView* child : frame->mdiChildren()) titles.push_back(child->getTitle());
    uiManager->GetUIManager()->SetOpenWindows(titles, [this](int index) { ActivateWindow(index); });
}

int XqView::ActivateWindow(int index) {
    // The local copy keeps the index pointing at the same child for both calls below, even if
    // activation reorders the frame's own list.
    std::vector<VMdiView*> children = frame->mdiChildren();
    // With three children the indexes 0 to 2 are accepted; -1 and 3 return 0 and activate nothing.
    if (index < 0 || index >= static_cast<int>(children.size())) return 0;
    frame->activate(children[index]);
    if (children[index]->isIconic()) children[index]->restore();
    return 1;
}

void XqView::OnChildActivated(XqMdiView* child, int /*viewMode*/) {
    try {
        // A failure here becomes a warning, so the mode handling below still runs.
        UpdateUI();
    } catch (const CException&) {
        ShowWarning("%s", "xqv::ChildActive StateTrans ");
    }
    // A child that is resized reports here too; only the active one is
    // made the point manager's.
    if (!child || child->isIconic() || child != ActiveMdiChild()) return;
    if (auto* window = dynamic_cast<MdiPhotoView*>(child)) {
        if (uiMode == UiMode::CreateSurfaces) ClearOtherSelections();
        pointManager->SetActiveView(window);
        return;
    }
    // The viewers take no marking mode; a modal tool keeps its own.
    const bool modal = uiManager && uiManager->GetModalState();
    if (auto* viewer = dynamic_cast<MdiProjectView*>(child)) {
        if (!modal) Apply3DViewerMode(viewer);
    } else if (dynamic_cast<EditTable*>(child)) {
        if (!modal && uiMode != UiMode::Select) SelectItemsMode();
    } else {
        return;
    }
    // The mode may have changed since the first update, so the viewers need a second one. Photo
    // windows have returned before this point.
    UpdateUI();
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
    // The other windows are cleared before the measure dialog reads the selection.
    if (!keepSelection) ClearOtherSelections();
    if (uiMode == UiMode::Measure && measureDialog && measured)
        measureDialog->UpdateFromSelection();
}

void XqView::ClearOtherSelections() {
    // Clearing a window reports back here.
    if (clearingSelections) return;
    // The flag goes up before anything that can report back, and comes down after the last window.
    // A return added in between would leave it set, and later calls would then do nothing.
    clearingSelections = 1;
    if (uiManager) uiManager->UpdateSelectionItems();
    XqMdiView* active = ActiveMdiChild();
    // The reference window's selection is what the referencing walks on
    // every photograph activated after it.
    MdiPhotoView* reference = referenceManager ? referenceManager->GetReferenceView() : nullptr;
    // A null active or reference matches no child; with both null every XqMdiView is cleared.
    for (VMdiView* child : frame->mdiChildren())
        if (auto* x = dynamic_cast<XqMdiView*>(child))
            if (x != active && x != reference) x->ClearSelection();
    clearingSelections = 0;
}

int XqView::ZoomInMode() {
    PlainMode(UiMode::ZoomIn);
    return 1;
}

int XqView::ZoomOutMode() {
    PlainMode(UiMode::ZoomOut);
    return 1;
}

int XqView::PanMode() {
    PlainMode(UiMode::Pan);
    return 1;
}

int XqView::ZoomToAreaMode() {
    PlainMode(UiMode::ZoomToArea);
    return 1;
}
