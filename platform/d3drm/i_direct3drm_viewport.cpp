/*
 * Checks and keeps the settings of a view, then packs them into a ViewSetup for each clear or
 * draw. Clear() and Render() take the device's target, open it with begin(), hand the setup to the
 * target's renderer and close it with end(). The settings are read at that moment, so a change
 * shows from the next call on.
 */
#include "platform/d3drm/i_direct3drm_viewport.h"

#include "platform/d3drm/detail/gl_renderer.h"
#include "platform/d3drm/detail/render_target.h"
#include "platform/d3drm/i_direct3drm_device.h"
#include "platform/d3drm/i_direct3drm_frame.h"

using namespace vantrel::d3drm;

IDirect3DRMViewport::IDirect3DRMViewport(IDirect3DRMDevice* device, IDirect3DRMFrame* camera, int x,
                                         int y, unsigned long w, unsigned long h)
    : device_(device), camera_(camera), x_(x), y_(y), width_(w), height_(h) {
    // Both pointers must be non-null; the two references keep the objects alive until the
    // destructor gives them back.
    device_->AddRef();
    camera_->AddRef();
}

IDirect3DRMViewport::~IDirect3DRMViewport() {
    camera_->Release();
    device_->Release();
}

HRESULT IDirect3DRMViewport::SetField(D3DVALUE field) {
    // Negated so that NaN is refused too, which a test for field <= 0 would let through.
    if (!(field > 0)) return D3DRMERR_BADVALUE;
    field_ = field;
    return D3DRM_OK;
}

HRESULT IDirect3DRMViewport::SetFront(D3DVALUE front) {
    if (!(front > 0)) return D3DRMERR_BADVALUE;
    front_ = front;
    return D3DRM_OK;
}

HRESULT IDirect3DRMViewport::SetBack(D3DVALUE back) {
    // Judged against the front plane in force now, so set the front first: with the default front
    // of 1, a back of 0.5 is refused.
    if (!(back > front_)) return D3DRMERR_BADVALUE;
    back_ = back;
    return D3DRM_OK;
}

HRESULT IDirect3DRMViewport::SetProjection(D3DRMPROJECTIONTYPE projection) {
    if (projection != D3DRMPROJECT_PERSPECTIVE && projection != D3DRMPROJECT_ORTHOGRAPHIC)
        return D3DRMERR_BADVALUE;
    projection_ = projection;
    return D3DRM_OK;
}

static ViewSetup setupOf(IDirect3DRMDevice* d, int x, int y, unsigned long w, unsigned long h,
                         const IDirect3DRMViewport& v) {
    ViewSetup s;
    s.x = x;
    s.y = y;
    s.width = int(w);
    s.height = int(h);
    s.targetHeight = d->Target().height();
    s.field = v.GetField();
    s.front = v.GetFront();
    s.back = v.GetBack();
    s.orthographic = v.GetProjection() == D3DRMPROJECT_ORTHOGRAPHIC;
    s.deviceQuality = d->GetQuality();
    s.textureQuality = d->GetTextureQuality();
    return s;
}

HRESULT IDirect3DRMViewport::Clear() {
    RenderTarget& t = device_->Target();
    if (!t.begin()) return D3DRMERR_BADOBJECT;
    t.renderer().clear(setupOf(device_, x_, y_, width_, height_, *this),
                       camera_->Scene()->GetSceneBackground());
    t.end();
    return D3DRM_OK;
}

HRESULT IDirect3DRMViewport::Render(IDirect3DRMFrame* frame) {
    if (!frame) return D3DRMERR_BADOBJECT;
    RenderTarget& t = device_->Target();
    if (!t.begin()) return D3DRMERR_BADOBJECT;
    try {
        t.renderer().render(frame, camera_, setupOf(device_, x_, y_, width_, height_, *this));
    } catch (const std::bad_alloc&) {
        // The target has to be closed on this path as well, or it would stay open after the failed
        // draw.
        t.end();
        return D3DRMERR_BADALLOC;
    }
    t.end();
    return D3DRM_OK;
}
