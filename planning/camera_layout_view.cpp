/*
 * Shows a render store through a view point and offers zoom, placement, cursor and mode control on
 * it. The pane owns the view point and the cursor, while the store is a plain pointer that must
 * outlive its use here. Most calls pass straight to the view point and do nothing, or answer 1.0,
 * when there is none; ZoomIn and ZoomOut assert instead. In modes 1 and 2 a click changes the zoom
 * and invalidates the pane, which brings on a new paint.
 */
#include "planning/camera_layout_view.h"

#include "planning/cartesian_view_point.h"
#include "planning/layout_render_store.h"
#include "planning/layout_view_point.h"
#include "planning/port_render_device.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_mouse_cursor.h"
#include "platform/views/gui/v_notifier.h"
#include "services/assertion.h"
#include "services/messages.h"

VANTREL_DEFINE_CLASS(CameraLayoutView, VView)

CameraLayoutView::CameraLayoutView(const VFrame& frame, VWindow* parent, RenderStore* store,
                                   int style)
    : VView(frame, parent, style), renderStore(store) {}

CameraLayoutView::CameraLayoutView() = default;

CameraLayoutView::~CameraLayoutView() = default;

void CameraLayoutView::SetViewPoint(RenderViewPoint* point) {
    // Takes ownership and deletes the view point held before, so pointers to the old one become
    // invalid.
    viewPoint.reset(point);
}

void CameraLayoutView::CreateViewPoint(int polar) {
    // A new view point is built on the store, so the store has to be set first.
    if (!renderStore) AssertionFailure("renderStore", __FILE__, __LINE__);
    int w = 0, h = 0;
    getClientSize(w, h);
    // An existing view point is kept whatever polar says; the flag decides the type just when a
    // new one is made.
    if (viewPoint)
        viewPoint->GetViewportSize(w, h);
    else if (polar)
        viewPoint = std::make_unique<LayoutViewPoint>(renderStore, w, h);
    else
        viewPoint = std::make_unique<CartesianViewPoint>(renderStore, w, h);
    SetViewportSize(w, h);
}

void CameraLayoutView::SetViewportSize(int width, int height) {
    if (!viewPoint) return;
    RenderViewPoint::Viewport v;
    v.width = width;
    v.height = height;
    viewPoint->SetViewport(v);
}

// The pane and its view point each hold the store pointer, so both must change together or drawing
// and selection would use different stores.
void CameraLayoutView::SetRenderStore(RenderStore* store) {
    renderStore = store;
    if (viewPoint) viewPoint->SetRenderStore(store);
}

void CameraLayoutView::ClearSelection() {
    // A store of another kind, or none, has no selection to clear here.
    if (auto* layout = dynamic_cast<LayoutRenderStore*>(renderStore)) layout->DeselectAll();
}

double CameraLayoutView::GetZoom() const {
    return viewPoint ? viewPoint->GetZoom() : 1.0;
}

void CameraLayoutView::SetZoom(double zoom) {
    if (viewPoint) viewPoint->SetZoom(zoom);
}

double CameraLayoutView::GetFitZoom() {
    if (!viewPoint) return 1.0;
    int w = 0, h = 0;
    getClientSize(w, h);
    return viewPoint->FitZoom(w, h);
}

void CameraLayoutView::ZoomOut() {
    if (!viewPoint) AssertionFailure("viewPoint", __FILE__, __LINE__);
    const double zoom = viewPoint->GetZoom();
    // The negated form also catches NaN, which would pass a test for zoom <= 0.
    if (!(zoom > 0.0)) AssertionFailure("zoom > 0.0", __FILE__, __LINE__);
    // The exact inverse of the step in ZoomIn apart from rounding: 1.2 goes to 0.9 and back to
    // 1.2.
    viewPoint->SetZoom(zoom * 3.0 / 4.0);
}

void CameraLayoutView::ZoomIn() {
    if (!viewPoint) AssertionFailure("viewPoint", __FILE__, __LINE__);
    const double zoom = viewPoint->GetZoom();
    if (!(zoom > 0.0)) AssertionFailure("zoom > 0.0", __FILE__, __LINE__);
    viewPoint->SetZoom(zoom * 4.0 / 3.0);
}

void CameraLayoutView::SetPolarPlacement(double distance, double azimuth, double elevation) {
    if (!viewPoint) return;
    viewPoint->SetElevation(elevation);
    viewPoint->SetAzimuth(azimuth);
    viewPoint->SetDistance(distance);
}

void CameraLayoutView::AimFrom(Point3DDouble position, const Point3DDouble& direction) {
    if (!viewPoint) return;
    viewPoint->SetEye(position);
    viewPoint->SetViewDirection(direction);
}

void CameraLayoutView::UseCursor(std::unique_ptr<VMouseCursor> newCursor) {
    // setCursor gets a plain pointer, so the member has to keep the cursor alive while the window
    // uses it.
    cursor = std::move(newCursor);
    setCursor(cursor.get());
    VNotifier::instance()->nudgeCursorOver(this);
}

void CameraLayoutView::SetMode(int newMode) {
    // Set before the cursor is made. If memory runs out the new mode still holds and the old
    // cursor stays, as the exception comes before UseCursor replaces it.
    mode = newMode;
    try {
        if (mode == 1)
            UseCursor(std::make_unique<VMouseCursor>("UC_Plus"));
        else if (mode == 2)
            UseCursor(std::make_unique<VMouseCursor>("UC_Minus"));
        else if (mode == 3)
            UseCursor(std::make_unique<VMouseCursor>("UC_None"));
        else
            UseCursor(std::make_unique<VMouseCursor>(0));
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
}

CameraLayoutView* CameraLayoutView::ContainsScreenPoint(int x, int y) {
    int cx = x, cy = y;
    mapFromScreen(cx, cy);
    int w = 0, h = 0;
    getClientSize(w, h);
    // The right and lower edges lie outside: a pane 100 pixels wide contains 0 to 99, so panes
    // side by side do not both claim a pixel.
    return cx >= 0 && cy >= 0 && cx < w && cy < h ? this : nullptr;
}

int CameraLayoutView::paint() {
    if (!viewPoint) return 1;
    try {
        PortRenderDevice::DrawInWindow(*this, *viewPoint);
    } catch (const CException&) {
        // A view that cannot draw stays blank.
    }
    return 1;
}

int CameraLayoutView::resized(int w, int h) {
    SetViewportSize(w, h);
    return 1;
}

int CameraLayoutView::ZoomClick() {
    // 0 tells the caller that the click was not a zoom. In a zoom mode the answer is 1 even when
    // memory ran out.
    if (mode != 1 && mode != 2) return 0;
    try {
        if (mode == 1)
            ZoomIn();
        else
            ZoomOut();
        invalidate();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    }
    return 1;
}

int CameraLayoutView::mouseDown(int, int) {
    // The click position is not used: the zoom changes by a fixed factor wherever the pane is hit.
    ZoomClick();
    return 1;
}
