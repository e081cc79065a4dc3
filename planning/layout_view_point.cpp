/*
 * Turns clicks in a layout view into selections in the layout's render store, and draws
 * restriction planes and the target marker over the scene. A click is tried on station symbols
 * first, then on the world object's faces, then on whichever overlay is shown. Each overlay has a
 * drawer, made when it is first shown and kept from then on.
 */
#include "planning/layout_view_point.h"

#include "planning/center_point_render.h"
#include "planning/edit_world_object.h"
#include "planning/layout_render_store.h"
#include "planning/render_object.h"
#include "planning/restriction_render.h"
#include "platform/views/gui/v_window.h"
#include "platform/views/v_ord_collect.h"

VANTREL_DEFINE_UNSTORED_CLASS(LayoutViewPoint, PolarViewPoint)

LayoutViewPoint::LayoutViewPoint() = default;

LayoutViewPoint::LayoutViewPoint(RenderStore* store, int width, int height)
    : PolarViewPoint(store, width, height) {}

LayoutViewPoint::~LayoutViewPoint() = default;

// Null when there is no store or it is of another kind, so the click methods test the result
// before use.
LayoutRenderStore* LayoutViewPoint::LayoutStore() const {
    return dynamic_cast<LayoutRenderStore*>(renderStore);
}

void LayoutViewPoint::WindowSize(VWindow* window, int& width, int& height) const {
    if (window != nullptr)
        window->getClientSize(width, height);
    else
        GetViewportSize(width, height);
}

// Draw and HandleClick use the drawer without a null test, relying on a nonzero flag having
// created it here. Hiding clears only the flag.
void LayoutViewPoint::ShowRestrictions(int flag) {
    showRestrictions = flag;
    if (flag != 0 && !restrictionDrawer)
        restrictionDrawer = std::make_unique<RestrictionRender>(LayoutStore(), this);
}

void LayoutViewPoint::ShowTargetMarker(int flag) {
    showTargetMarker = flag;
    if (flag != 0 && !markerDrawer)
        markerDrawer = std::make_unique<CenterPointRender>(LayoutStore(), this);
}

// The base class goes first because LayoutStore reads the pointer it sets. The drawers keep a
// store of their own and would otherwise stay with the former one.
void LayoutViewPoint::SetRenderStore(RenderStore* store) {
    PolarViewPoint::SetRenderStore(store);
    if (restrictionDrawer) restrictionDrawer->SetRenderStore(LayoutStore());
    if (markerDrawer) markerDrawer->SetRenderStore(LayoutStore());
}

void LayoutViewPoint::Draw(RenderDevice& display) {
    PolarViewPoint::Draw(display);
    if (showRestrictions != 0) restrictionDrawer->Draw(display);
    if (showTargetMarker != 0) markerDrawer->Draw(display);
}

int LayoutViewPoint::HandleClick(int x, int y, VWindow* window) {
    if (LayoutRenderStore* store = LayoutStore()) {
        const std::unique_ptr<RenderObject> picked(Pick(x, y));
        if (picked && store->SelectSymbol(picked.get(), 1) != 0) return 1;
    }
    if (PickShapeFaces(x, y, window, 1) != 0) return 1;
    int width = 0, height = 0;
    WindowSize(window, width, height);
    // While planes are shown their answer is final, even a miss, and the marker is not tried.
    if (showRestrictions != 0) return restrictionDrawer->HitTest(x, y, width, height);
    if (showTargetMarker != 0) return HitTargetMarker(x, y, window);
    return 0;
}

// Selects without toggling, so a symbol that is already selected stays so.
int LayoutViewPoint::SelectAt(int x, int y) {
    LayoutRenderStore* store = LayoutStore();
    if (store == nullptr) return 0;
    const std::unique_ptr<RenderObject> picked(Pick(x, y));
    return picked && store->SelectSymbol(picked.get(), 0) != 0 ? 1 : 0;
}

int LayoutViewPoint::PickShapeFaces(int x, int y, VWindow* window, int select) {
    LayoutRenderStore* store = LayoutStore();
    auto* world =
        store != nullptr ? dynamic_cast<EditWorldObject*>(store->GetWorldObject()) : nullptr;
    if (world == nullptr || world->IsLocked() != 0 || world->GetShape() == nullptr) return 0;
    // Picking works in model units across a parallel view only.
    if (IsParallel() == 0 || GetView()->zoom >= 0) return 0;
    int width = 0, height = 0;
    WindowSize(window, width, height);
    // Screen positions count from the view's middle: in a 640 by 480 window a click at (400, 300)
    // becomes (80, 60).
    const double sx = x - width / 2;
    const double sy = y - height / 2;
    const Point3DDouble r = ScreenToModel(sx, sy, 0, 1);
    // The same screen point at a second depth gives another point on the line of sight; the
    // normalized difference is its unit direction, starting from r.
    Point3DDouble s = ScreenToModel(sx, sy, width / 2, 1);
    s -= r;
    s.normalize();
    // Four screen units are turned into a model distance, so the reach around the click looks the
    // same at any zoom.
    const double tolerance = ScreenToModelDistance(4);
    const std::unique_ptr<VOrdCollect> faces(world->PickFace(r, s, tolerance));
    if (faces->count() == 0) return 0;
    // With select at 0 the call only tells whether a face lies under the point and changes
    // nothing.
    if (select != 0) store->SelectShapeFaces(faces.get());
    return 1;
}

int LayoutViewPoint::HitTargetMarker(int x, int y, VWindow* window) {
    if (!markerDrawer) return 0;
    int width = 0, height = 0;
    WindowSize(window, width, height);
    return markerDrawer->HitTest(x, y, width, height);
}

void LayoutViewPoint::SelectTargetMarker() {
    if (markerDrawer) markerDrawer->Select();
}
