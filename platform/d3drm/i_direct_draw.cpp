/*
 * Creates the display object, hands out its 3D interface and reads the screen depth, all on top of
 * the running Qt application.
 */
#include "platform/d3drm/i_direct_draw.h"

#include <QGuiApplication>
#include <QScreen>

#include <new>

#include "platform/d3drm/i_direct3d.h"

HRESULT IDirectDraw::SetCooperativeLevel(VWindow*, unsigned long flags) {
    return flags == DDSCL_NORMAL ? DD_OK : DDERR_INVALIDPARAMS;
}

HRESULT IDirectDraw::QueryInterface(REFIID iid, void** out) {
    // The new object starts with a reference of its own, which goes to the caller, so no AddRef()
    // is needed.
    if (out && iid == IID_IDirect3D) {
        *out = new (std::nothrow) IDirect3D(this);
        return *out ? DD_OK : E_OUTOFMEMORY;
    }
    return IUnknown::QueryInterface(iid, out);
}

HRESULT DirectDrawCreate(const GUID* driver, IDirectDraw** out, void*) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (driver) return DDERR_NODIRECTDRAWHW;
    if (!qGuiApp) return DDERR_GENERIC;
    *out = new (std::nothrow) IDirectDraw();
    return *out ? DD_OK : E_OUTOFMEMORY;
}

int GetScreenBitsPerPixel() {
    // Without an application or a screen the depth is 0.
    QScreen* s = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return s ? s->depth() : 0;
}
