/*
 * Makes the objects of the retained 3D layer. Creation calls check the out pointer first, then
 * pass a non-throwing allocation through hand(), which turns a null into an error code. A device
 * takes an extra step: it tries a target on the window and falls back to one in memory. Viewports
 * are then checked against the size of the device they are made on.
 */
#include "platform/d3drm/i_direct3drm.h"

#include <new>

#include "platform/d3drm/detail/offscreen_target.h"
#include "platform/d3drm/detail/widget_target.h"
#include "platform/d3drm/i_direct3d.h"
#include "platform/d3drm/i_direct3drm_device.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_light.h"
#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/i_direct3drm_texture.h"
#include "platform/d3drm/i_direct3drm_viewport.h"
#include "platform/d3drm/i_direct_draw_clipper.h"
#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::d3drm;

namespace {
// Writes the out pointer even when the allocation failed, so the caller finds null there and not
// an old value.
template <class T>
HRESULT hand(T* made, T** out) {
    *out = made;
    return made ? D3DRM_OK : D3DRMERR_BADALLOC;
}
}  // namespace

HRESULT Direct3DRMCreate(IDirect3DRM** out) {
    if (!out) return D3DRMERR_BADVALUE;
    return hand(new (std::nothrow) IDirect3DRM(), out);
}

HRESULT IDirect3DRM::CreateFrame(IDirect3DRMFrame* parent, IDirect3DRMFrame** out) {
    if (!out) return D3DRMERR_BADVALUE;
    HRESULT r = hand(new (std::nothrow) IDirect3DRMFrame(), out);
    // A frame made just now has no parent and cannot be an ancestor of this one, so AddChild has
    // no cycle to refuse and its result is not needed.
    if (r == D3DRM_OK && parent) parent->AddChild(*out);
    return r;
}

HRESULT IDirect3DRM::CreateMesh(IDirect3DRMMesh** out) {
    if (!out) return D3DRMERR_BADVALUE;
    return hand(new (std::nothrow) IDirect3DRMMesh(), out);
}

HRESULT IDirect3DRM::CreateMeshBuilder(IDirect3DRMMeshBuilder** out) {
    if (!out) return D3DRMERR_BADVALUE;
    return hand(new (std::nothrow) IDirect3DRMMeshBuilder(), out);
}

HRESULT IDirect3DRM::CreateMaterial(D3DVALUE power, IDirect3DRMMaterial** out) {
    if (!out) return D3DRMERR_BADVALUE;
    return hand(new (std::nothrow) IDirect3DRMMaterial(power), out);
}

HRESULT IDirect3DRM::CreateLight(D3DRMLIGHTTYPE type, D3DCOLOR color, IDirect3DRMLight** out) {
    if (!out) return D3DRMERR_BADVALUE;
    // Ambient and directional are the only kinds accepted; any other clears the out pointer before
    // failing.
    if (type != D3DRMLIGHT_AMBIENT && type != D3DRMLIGHT_DIRECTIONAL) {
        *out = nullptr;
        return D3DRMERR_BADVALUE;
    }
    return hand(new (std::nothrow) IDirect3DRMLight(type, color), out);
}

HRESULT IDirect3DRM::CreateLightRGB(D3DRMLIGHTTYPE type, D3DVALUE r, D3DVALUE g, D3DVALUE b,
                                    IDirect3DRMLight** out) {
    // The out pointer is not tested here because CreateLight does it.
    return CreateLight(type, D3DRMCreateColorRGB(r, g, b), out);
}

HRESULT IDirect3DRM::LoadTexture(const std::string& path, IDirect3DRMTexture** out) {
    if (!out) return D3DRMERR_BADVALUE;
    *out = nullptr;
    int w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    // The file is read before any object is made, so a failed read passes on the reader's own code
    // and leaves the out pointer null.
    HRESULT r = IDirect3DRMTexture::ReadPpm(path, w, h, pixels);
    if (r != D3DRM_OK) return r;
    return hand(new (std::nothrow) IDirect3DRMTexture(path, w, h, std::move(pixels)), out);
}

HRESULT IDirect3DRM::CreateDeviceFromClipper(IDirectDrawClipper* clipper, const GUID* device,
                                             int width, int height, IDirect3DRMDevice** out) {
    if (!out) return D3DRMERR_BADVALUE;
    *out = nullptr;
    if (!clipper || width <= 0 || height <= 0) return D3DRMERR_BADVALUE;
    VWindow* window = clipper->GetHWnd();
    // All three must hold: a bound window, a platform with hardware drawing, and a device GUID
    // that is null or the hardware one. Any other GUID leads to the target in memory.
    bool hardware =
        window && IDirect3D::HasHardwareDevice() && (!device || *device == IID_IDirect3DHALDevice);
    std::unique_ptr<RenderTarget> target;
    if (hardware) target = WidgetTarget::create(vantrel::gui::widgetOf(window), width, height);
    // Reached when hardware was not chosen and also when the widget target could not be made.
    // Asking for the hardware device is therefore no promise of getting it; IsWindowDrawn() on the
    // result tells which kind it is.
    if (!target) target = OffscreenTarget::create(width, height);
    if (!target) return DDERR_GENERIC;
    return hand(new (std::nothrow) IDirect3DRMDevice(std::move(target), clipper,
                                                     (unsigned long)width, (unsigned long)height),
                out);
}

HRESULT IDirect3DRM::CreateViewport(IDirect3DRMDevice* device, IDirect3DRMFrame* camera, int x,
                                    int y, int width, int height, IDirect3DRMViewport** out) {
    if (!out) return D3DRMERR_BADVALUE;
    *out = nullptr;
    if (!device || !camera) return D3DRMERR_BADOBJECT;
    // The signs are tested before the casts, because x = -1 with width 1 would wrap to a sum of 0
    // and pass. On a device 640 wide, x = 540 with width 100 just fits, while x = 541 is refused.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 ||
        (unsigned long)x + (unsigned long)width > device->GetWidth() ||
        (unsigned long)y + (unsigned long)height > device->GetHeight())
        return D3DRMERR_BADVALUE;
    return hand(new (std::nothrow) IDirect3DRMViewport(device, camera, x, y, (unsigned long)width,
                                                       (unsigned long)height),
                out);
}

void IDirect3DRM::PrepareWindow(VWindow* window) {
    // Uses the same hardware test as device creation, so no surface is made where devices would
    // draw in memory anyway. Calling it again finds the existing surface, and the window owns it
    // as a child, so the returned pointer can be dropped.
    if (window && IDirect3D::HasHardwareDevice())
        GLSurfaceWidget::of(vantrel::gui::widgetOf(window), true);
}

HRESULT IDirect3DRM::SetDefaultTextureColors(unsigned long colors) {
    textureColors_ = colors;
    return D3DRM_OK;
}

HRESULT IDirect3DRM::SetDefaultTextureShades(unsigned long shades) {
    textureShades_ = shades;
    return D3DRM_OK;
}
