/*
 * Lays out two text fields for a view point and registers with it as an observer, so that its
 * changes reach ObjectChanged.
 */
#include "planning/view_point_status_bar.h"

#include "planning/render_view_point.h"
#include "services/assertion.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(ViewPointStatusBar, StatusContents)

ViewPointStatusBar::ViewPointStatusBar() = default;

ViewPointStatusBar::ViewPointStatusBar(RenderViewPoint* viewPoint) : renderViewPoint(viewPoint) {
    // Without a view point there is nothing to observe, but RebuildTexts still asserts one.
    if (!renderViewPoint) return;
    auto* watcher =
        new RegisteredObject(&StatusContents::ObjectChanged, static_cast<StatusContents*>(this));
    renderViewPoint->AddObserver(watcher);
    SetObserver(watcher);
}

void ViewPointStatusBar::RebuildTexts() {
    ClearTexts();
    int w = 0;
    GetWidth(w);
    if (!renderViewPoint) AssertionFailure("renderViewPoint", __FILE__, __LINE__);
    AddText("", 13);
    // At width 400 the fields start at 13 and 213.
    AddText("", w / 2 + 13);
    SetBuilt();
}
