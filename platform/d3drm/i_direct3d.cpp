/*
 * Tells callers whether OpenGL can draw straight into widgets here, and answers device searches
 * from that. The hardware answer needs a suitable Qt platform and a context that can really be
 * created; otherwise the search ends at the software device. The object keeps its display
 * referenced from construction to destruction.
 */
#include "platform/d3drm/i_direct3d.h"

#include <QGuiApplication>
#include <QOpenGLContext>

#include "platform/d3drm/i_direct_draw.h"

const GUID IID_IDirect3DHALDevice = {0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0, 0, 0xC0, 0x20}};
const GUID IID_IDirect3DRGBDevice = {0xA4665C60, 0x2673, 0x11CF, {0xA3, 0x1A, 0, 0xAA, 0, 0xB9}};

IDirect3D::IDirect3D(IDirectDraw* dd) : dd_(dd) {
    dd_->AddRef();
}

IDirect3D::~IDirect3D() {
    dd_->Release();
}

void* IDirect3D::Interface(REFIID iid) {
    return iid == IID_IDirect3D ? this : IUnknown::Interface(iid);
}

bool IDirect3D::HasHardwareDevice() {
    if (!qGuiApp) return false;
    // Only these platforms give widgets their own OpenGL drawing.
    QString p = QGuiApplication::platformName();
    if (p != "xcb" && p != "wayland") return false;
    // Creating a context is costly, so the result, success or failure, is kept for the whole
    // process. The checks above run on each call, so asking before the application object exists
    // does not fix the answer as false.
    static const bool hasContext = [] {
        QOpenGLContext c;
        return c.create();
    }();
    return hasContext;
}

HRESULT IDirect3D::FindDevice(const D3DFINDDEVICESEARCH* search, D3DFINDDEVICERESULT* result) {
    if (!search || !result) return DDERR_INVALIDPARAMS;
    if ((search->dwFlags & D3DFDS_COLORMODEL) && search->dcmColorModel != D3DCOLOR_RGB)
        return D3DRMERR_NOTFOUND;
    // Without the D3DFDS_HARDWARE flag, bHardware is ignored.
    bool softwareOnly = (search->dwFlags & D3DFDS_HARDWARE) && !search->bHardware;
    bool hardware = !softwareOnly && HasHardwareDevice();
    result->ddHwDesc = {};
    result->ddSwDesc = {};
    if (hardware) {
        result->guid = IID_IDirect3DHALDevice;
        result->ddHwDesc.dwFlags = 1;
        result->ddHwDesc.dcmColorModel = D3DCOLOR_RGB;
        result->ddHwDesc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
    } else {
        result->guid = IID_IDirect3DRGBDevice;
        result->ddSwDesc.dwFlags = 1;
        result->ddSwDesc.dcmColorModel = D3DCOLOR_RGB;
        result->ddSwDesc.dwDeviceRenderBitDepth = DDBD_8 | DDBD_16 | DDBD_24 | DDBD_32;
    }
    return DD_OK;
}
