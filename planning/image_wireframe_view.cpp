/*
 * Draws a render store's wireframe over a photograph as one camera station sees it. SetRenderStore
 * has to come before SetStation, which creates the view point; after that, scrolling and resizing
 * go through UpdateViewPoint. A paint draws the image and then the wireframe, while DrawWireframe
 * toggles the wireframe alone in exclusive-or. The flag imageDirty links the two: it says that the
 * last paint drew the wireframe plainly, so that exclusive-or cannot remove it.
 */
#include "planning/image_wireframe_view.h"

#include "imaging/image.h"
#include "model/camera_station.h"
#include "numerics/point_3d_random.h"
#include "planning/camera_stn_view_point.h"
#include "planning/port_render_device.h"
#include "planning/render_store.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "services/assertion.h"

VANTREL_DEFINE_CLASS(ImageWireframeView, ImageGraphicView)

ImageWireframeView::ImageWireframeView() = default;

ImageWireframeView::ImageWireframeView(const VFrame& frame, VWindow* parent, int style,
                                       Image* image)
    : ImageGraphicView(frame, parent, style, image) {}

ImageWireframeView::~ImageWireframeView() = default;

void ImageWireframeView::SetRenderStore(RenderStore* store) {
    renderStore = store;
    if (renderViewPoint) renderViewPoint->SetRenderStore(store);
}

void ImageWireframeView::SetStation(CameraStation* newStation) {
    if (!renderStore) AssertionFailure("renderStore", __FILE__, __LINE__);
    station = newStation;
    int w = 0, h = 0;
    getClientSize(w, h);
    // An existing view point is kept and only given the new station, so a pointer taken from
    // GetViewPoint stays valid.
    if (renderViewPoint)
        renderViewPoint->SetStation(station, w, h);
    else
        renderViewPoint = std::make_unique<CameraStnViewPoint>(station, renderStore, w, h);
    UpdateViewPoint();
}

void ImageWireframeView::UpdateViewPoint() {
    try {
        SetViewport();
        SetCamera();
        if (renderViewPoint) renderViewPoint->Recompute();
    } catch (const CException&) {
        // A view point that cannot follow leaves the image without wireframe.
    }
}

void ImageWireframeView::SetViewport() {
    if (!renderViewPoint) return;
    if (fitToWindow) {
        int w = 0, h = 0;
        getClientSize(w, h);
        if (station) renderViewPoint->SetStation(station, w, h);
        return;
    }
    int sx = 0, sy = 0;
    ImageView::GetOrigin(sx, sy);
    int num = 1, den = 1;
    GetZoom(den, num);
    if (den == 0) den = 1;
    double zw = 0, zh = 0;
    ZoomedImageSize(zw, zh);
    if (station) renderViewPoint->SetStation(station, static_cast<int>(zw), static_cast<int>(zh));
    // The view point's drawing starts where the image's pixel (0, 0) lies.
    originX = -(sx * num) / den;
    // Whole-number division cuts toward zero: a scroll of 31 at a zoom of 3/2 gives -93 / 2 = -46.
    originY = -(sy * num) / den;
    renderViewPoint->MoveViewport(originX, originY);
}

void ImageWireframeView::SetCamera() {
    if (!station) return;
    if (!renderViewPoint) AssertionFailure("renderViewPoint", __FILE__, __LINE__);
    const Point3DRandom p = station->GetPosition();
    Point3DDouble eye(p.x().Value(), p.y().Value(), p.z().Value());
    renderViewPoint->SetEye(eye);
    renderViewPoint->SetViewDirection(station->GetViewDirection());
}

// Needs a view point, which both callers test for. Drawing the same wireframe twice with xorMode
// set restores the image, and DrawWireframe erases that way.
void ImageWireframeView::Render(int xorMode) {
    renderViewPoint->SetOutlineOnly(1);
    if (xorMode) renderViewPoint->SetXorDrawing(1);
    PortRenderDevice::DrawInWindow(*this, *renderViewPoint);
    if (xorMode) renderViewPoint->SetXorDrawing(0);
    renderViewPoint->SetOutlineOnly(0);
}

int ImageWireframeView::paint() {
    if (IsHoldingUpdates()) return 1;
    VNotifier::instance()->beginWait();
    try {
        ImageGraphicView::paint();
        if (wireframeVisible && renderStore && renderViewPoint) {
            // With holdImage set the wireframe goes on in exclusive-or and can be taken off by a
            // second pass; a plain one can only be removed by repainting the image.
            Render(holdImage);
            if (!holdImage) imageDirty = 1;
        }
    } catch (const CException&) {
    }
    // Also reached after a CException, which the handler above swallows, so beginWait is still
    // matched.
    VNotifier::instance()->endWait();
    return 1;
}

void ImageWireframeView::DrawWireframe() {
    if (!renderStore || !renderViewPoint || !wireframeVisible) return;
    if (imageDirty) {
        // The wireframe of a full paint was drawn plainly: the image alone
        // comes back first.
        RenderStore* kept = renderStore;
        // With no store paint skips the wireframe. The pointer may only come back after updateNow,
        // or the repaint would draw the wireframe again.
        renderStore = nullptr;
        RepaintAll();
        updateNow();
        renderStore = kept;
        // This call has only erased; the next one draws in exclusive-or.
        imageDirty = 0;
        return;
    }
    try {
        Render(1);
    } catch (const CException&) {
    }
}

int ImageWireframeView::resized(int w, int h) {
    ImageGraphicView::resized(w, h);
    UpdateViewPoint();
    return 1;
}

void ImageWireframeView::ScrollTo(int x, int y) {
    ImageGraphicView::ScrollTo(x, y);
    UpdateViewPoint();
}

void ImageWireframeView::VerticalScroll(int position, int range) {
    // paint returns at once while updates are held, so the base class's scrolling cannot draw the
    // wireframe at the old origin before UpdateViewPoint has moved it.
    SetHoldUpdates(1);
    ImageGraphicView::VerticalScroll(position, range);
    UpdateViewPoint();
    SetHoldUpdates(0);
}

void ImageWireframeView::HorizontalScroll(int position, int range) {
    SetHoldUpdates(1);
    ImageGraphicView::HorizontalScroll(position, range);
    UpdateViewPoint();
    SetHoldUpdates(0);
}
