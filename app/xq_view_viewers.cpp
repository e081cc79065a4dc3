// The main view's viewers: the 3D viewer and the table viewer.

#include "app/xq_view.h"

#include "app/main_frame.h"
#include "model/project.h"
#include "resources/resource_ids.h"
#include "services/messages.h"
#include "table/edit_table.h"
#include "viewer3d/mdi_project_view.h"

#include <span>

// Opens the 3D viewer and the table viewer as child windows of the frame and ties them to the main
// view. The command table leads to two open methods that do nothing without an open project and
// return 1 on every path. Each builds its window under a unique_ptr, wires the close, activation
// and suspend callbacks to the view, and then shows and activates it. The 3D viewer follows the
// current mode, while opening the table puts the view back into Select.
std::span<const XqView::CommandHandler> XqView::ViewerCommands() {
    static const CommandHandler commands[] = {
        {ids::kCmdOpen3DViewer, &XqView::Open3DViewer},
        {ids::kCmdOpenTableViewer, &XqView::OpenTableViewer},
    };
    return commands;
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
    // A constructor that threw leaves the pointer null, so both failures end here; a window
    // without content is destroyed by the unique_ptr on return.
    if (!window || !window->HasContent()) {
        ShowStringMessage(620);
        return 1;
    }
    MdiProjectView* shown = window.release();
    Wire3DViewer(shown);
    shown->show();
    frame->activate(shown);
    shown->ChildActivated(nullptr);
    UpdateUI();
    return 1;
}

void XqView::Wire3DViewer(MdiProjectView* window) {
    window->SetCloseCallback(this, &XqView::OnChildClosed);
    window->SetActivationCallbacks<XqView>(this, &XqView::OnChildActivated, nullptr);
    window->SetSuspendCallback(this, &XqView::SuspendChildUpdates, &XqView::ResumeChildUpdates);
    Apply3DViewerMode(window);
}

void XqView::Set3DViewerMode(UiMode mode, MdiProjectView* window) {
    window->SetViewerMode(mode != UiMode::Select ? 1 : 0);
}

// Only Select is passed straight to the viewer, as viewer mode 0. In any other mode the whole view
// goes through SelectItemsMode instead.
void XqView::Apply3DViewerMode(MdiProjectView* window) {
    if (uiMode == UiMode::Select)
        Set3DViewerMode(UiMode::Select, window);
    else
        SelectItemsMode();
}

int XqView::OpenTableViewer() {
    if (!openProject) return 1;
    {
        // The inner scope destroys this collection before the window is built. A null or empty one
        // ends the command without a message.
        std::unique_ptr<VOrdCollect> points(openProject->AllObjectPoints());
        if (!points || points->count() == 0) return 1;
    }
    try {
        int x = 0, y = 0, w = 0, h = 0;
        frame->getMdiClientRect(x, y, w, h);
        // The window gets half the client width and its full height: 1000 by 600 gives VFrame(0,
        // 0, 500, 600).
        auto window = std::make_unique<EditTable>(frame.get(), VFrame(0, 0, w / 2, h));
        window->Init(this, changeAgent, openProject);
        if (!window->IsInitialised()) return 1;
        window->SetCloseCallback(this, &XqView::OnChildClosed);
        window->SetActivationCallbacks<XqView>(this, &XqView::OnChildActivated, nullptr);
        window->SetSuspendCallback(this, &XqView::SuspendChildUpdates, &XqView::ResumeChildUpdates);
        if (uiMode != UiMode::Select) PlainMode(UiMode::Select);
        // Up to here an early return or an exception deletes the window; after the release this
        // method no longer owns it.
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
    // Clearing comes before the flags are set. Ids without an object point are skipped, and an
    // empty list only clears.
    ClearOtherSelections();
    for (long id : ids)
        if (ObjectPoint* point = openProject->FindObjectPoint(static_cast<int>(id)))
            SetPointDisplayFlag(point, 1, 2);
}
