/*
 * Connects the target marker of a layout store with a layout view point: the marker's model points
 * are projected, then drawn or compared with a click. The marker is fetched from the store on each
 * call, so none is kept here and a missing one is simply skipped.
 */
#include "planning/center_point_render.h"

#include <cstdlib>

#include "planning/center_point.h"
#include "planning/layout_render_store.h"
#include "planning/layout_view_point.h"

VANTREL_DEFINE_UNSTORED_CLASS(CenterPointRender, VObject)

void CenterPointRender::Draw(RenderDevice& window) const {
    if (viewPoint == nullptr || renderStore == nullptr) return;
    CenterPoint* marker = renderStore->GetTargetMarker();
    if (marker == nullptr) return;
    double tx = 0, ty = 0, ex = 0, ey = 0;
    viewPoint->ModelToScreen(marker->GetTargetPoint(), 1, tx, ty);
    viewPoint->ModelToScreen(marker->GetEndPoint(), 1, ex, ey);
    marker->Draw(window, tx, ty, ex, ey);
}

int CenterPointRender::HitTest(int x, int y, int width, int height) const {
    if (viewPoint == nullptr || renderStore == nullptr) return 0;
    CenterPoint* marker = renderStore->GetTargetMarker();
    if (marker == nullptr) return 0;
    double sx = 0, sy = 0;
    viewPoint->ModelToScreen(marker->GetTargetPoint(), 1, sx, sy);
    // ModelToScreen counts from the window centre, hence the half sizes. With a width of 800 and
    // sx 10.7 the cross is at 410, and x from 406 to 414 hits.
    if (std::abs(static_cast<int>(sx) + width / 2 - x) >= 5 ||
        std::abs(static_cast<int>(sy) + height / 2 - y) >= 5)
        return 0;
    Select();
    return 1;
}

void CenterPointRender::Select() const {
    if (renderStore != nullptr && renderStore->GetTargetMarker() != nullptr)
        renderStore->GetTargetMarker()->SetSelected(1);
}
