/*
 * Turns failed Direct3D and DirectDraw result codes into exceptions, picks a Direct3D device that
 * suits a colour depth, and computes the box around a frame's visuals and those of its child
 * frames. The device search and the box computation pass the results of their fetching and
 * measuring calls through the check functions, so a failure leaves them as an exception. Both
 * therefore hold their interface pointers across try blocks that clean up and rethrow.
 */
#include "viewer3d/dx_util.h"

#include <limits>

#include "platform/d3drm/i_direct3d.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_frame_array.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_mesh_builder.h"
#include "platform/d3drm/i_direct3drm_visual_array.h"
#include "platform/d3drm/i_direct_draw.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/mfc/c_not_supported_exception.h"
#include "services/assertion.h"
#include "services/messages.h"

namespace {
constexpr int kDirect3DErrorMessage = 732;
constexpr int kDirectDrawErrorMessage = 731;
// Holds the GUID that the device search returns a pointer to, so the pointer outlives the call but
// the next search overwrites what it points at. Copy the GUID to keep it.
D3DFINDDEVICERESULT deviceResult;

// Each bound is compared on its own, so an inverted start box (min above max) takes on the first
// box merged into it.
void merge(D3DRMBOX& into, const D3DRMBOX& b) {
    if (b.min.x < into.min.x) into.min.x = b.min.x;
    if (b.min.y < into.min.y) into.min.y = b.min.y;
    if (b.min.z < into.min.z) into.min.z = b.min.z;
    if (b.max.x > into.max.x) into.max.x = b.max.x;
    if (b.max.y > into.max.y) into.max.y = b.max.y;
    if (b.max.z > into.max.z) into.max.z = b.max.z;
}
}  // namespace

// Returns only for D3DRM_OK, so callers can use the output of the checked call on the next line.
// Running out of memory gets its own exception type, and other failures end in showD3DError, which
// throws.
void checkD3DResult(HRESULT code, const char* file, int line) {
    if (code == D3DRM_OK) return;
    if (code == D3DRMERR_BADALLOC) AfxThrowMemoryException();
    reportD3DResult(code, file, line);
}

void reportD3DResult(HRESULT code, const char* file, int line) {
    if (code != D3DRM_OK) showD3DError(code, file, line);
}

void showD3DError(HRESULT code, const char* file, int line) {
    // The low 16 bits are the code part of an HRESULT, without severity and facility: 0x8876030E
    // is shown as 782.
    ShowStringMessage(kDirect3DErrorMessage, long(unsigned(code) & 0xFFFF), long(line), file);
    AfxThrowNotSupportedException();
}

// The DirectDraw counterpart of checkD3DResult, with E_OUTOFMEMORY as the code that becomes a
// memory exception.
void checkDDResult(HRESULT code, const char* file, int line) {
    if (code == DD_OK) return;
    if (code == E_OUTOFMEMORY) AfxThrowMemoryException();
    reportDDResult(code, file, line);
}

void reportDDResult(HRESULT code, const char* file, int line) {
    if (code != DD_OK) showDDError(code, file, line);
}

void showDDError(HRESULT code, const char* file, int line) {
    ShowStringMessage(kDirectDrawErrorMessage, long(unsigned(code) & 0xFFFF), long(line), file);
    AfxThrowNotSupportedException();
}

// A depth not listed, such as 15, gives 0. No device mask matches that, so the search below then
// rejects a device that has a hardware description.
unsigned long DepthToDDBD(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return DDBD_1;
        case 2:
            return DDBD_2;
        case 4:
            return DDBD_4;
        case 8:
            return DDBD_8;
        case 16:
            return DDBD_16;
        case 24:
            return DDBD_24;
        case 32:
            return DDBD_32;
        default:
            return 0;
    }
}

const GUID* FindD3DDevice(IDirectDraw* lpDD, int softwareOnly) {
    return FindD3DDeviceAtDepth(lpDD, softwareOnly, GetScreenBitsPerPixel());
}

const GUID* FindD3DDeviceAtDepth(IDirectDraw* lpDD, int softwareOnly, int bitsPerPixel) {
    VANTREL_ASSERT(lpDD);
    IDirect3D* d3d = nullptr;
    checkDDResult(lpDD->QueryInterface(IID_IDirect3D, reinterpret_cast<void**>(&d3d)), __FILE__,
                  __LINE__);
    D3DFINDDEVICESEARCH search;
    search.dwSize = 92;
    search.dwFlags = D3DFDS_COLORMODEL;
    search.dcmColorModel = D3DCOLOR_RGB;
    // FindDevice looks at bHardware only when its flag is set; without the flag, hardware and
    // software devices both qualify.
    if (softwareOnly) {
        search.dwFlags |= D3DFDS_HARDWARE;
        search.bHardware = 0;
    }
    try {
        deviceResult = D3DFINDDEVICERESULT{};
        deviceResult.dwSize = 364;
        checkDDResult(d3d->FindDevice(&search, &deviceResult), __FILE__, __LINE__);
        // A filled hardware description means a hardware device was found, and its render depths
        // are a mask of DDBD bits. On a 16-bit screen a device offering only DDBD_32 leaves 0
        // here, so the search is repeated for a software device.
        if (deviceResult.ddHwDesc.dwFlags &&
            !(deviceResult.ddHwDesc.dwDeviceRenderBitDepth & DepthToDDBD(bitsPerPixel))) {
            // The hardware device cannot draw on this screen.
            VANTREL_ASSERT(!softwareOnly);
            search.dwFlags |= D3DFDS_HARDWARE;
            search.bHardware = 0;
            deviceResult = D3DFINDDEVICERESULT{};
            deviceResult.dwSize = 364;
            checkDDResult(d3d->FindDevice(&search, &deviceResult), __FILE__, __LINE__);
        }
    } catch (...) {
        d3d->Release();
        throw;
    }
    // The GUID lies in deviceResult and not in the interface, so it stays valid after this
    // release.
    d3d->Release();
    return &deviceResult.guid;
}

// Works depth first: child frames are merged by recursion, then the frame's own visuals. Transform
// takes a frame's local coordinates to world coordinates, so the boxes returned by children need
// no further conversion.
D3DRMBOX GetSceneBox(IDirect3DRMFrame* frame) {
    constexpr float kBig = std::numeric_limits<float>::max();
    D3DRMBOX box{{kBig, kBig, kBig}, {-kBig, -kBig, -kBig}};

    IDirect3DRMFrameArray* frames = nullptr;
    checkD3DResult(frame->GetChildren(&frames), __FILE__, __LINE__);
    IDirect3DRMFrame* child = nullptr;
    try {
        // The signed counter lets an empty array start at -1 and skip the loop.
        for (long i = long(frames->GetSize()) - 1; i >= 0; --i) {
            checkD3DResult(frames->GetElement((unsigned long)i, &child), __FILE__, __LINE__);
            merge(box, GetSceneBox(child));
            child->Release();
            // Cleared so that a failure in the next round does not make the catch block release
            // this child a second time.
            child = nullptr;
        }
    } catch (...) {
        if (child) child->Release();
        VANTREL_ASSERT(frames->Release() == 0);
        throw;
    }
    VANTREL_ASSERT(frames->Release() == 0);

    IDirect3DRMVisualArray* visuals = nullptr;
    checkD3DResult(frame->GetVisuals(&visuals), __FILE__, __LINE__);
    IDirect3DRMVisual* visual = nullptr;
    try {
        for (long i = long(visuals->GetSize()) - 1; i >= 0; --i) {
            checkD3DResult(visuals->GetElement((unsigned long)i, &visual), __FILE__, __LINE__);
            D3DRMBOX vb;
            IDirect3DRMMesh* mesh = nullptr;
            IDirect3DRMMeshBuilder* builder = nullptr;
            if (visual->QueryInterface(IID_IDirect3DRMMesh, reinterpret_cast<void**>(&mesh)) ==
                D3DRM_OK) {
                VANTREL_ASSERT(static_cast<IDirect3DRMVisual*>(mesh) == visual);
                // The reference held through visual keeps the object alive, so the extra one from
                // QueryInterface can go before GetBox is called.
                mesh->Release();
                checkD3DResult(mesh->GetBox(&vb), __FILE__, __LINE__);
            } else if (visual->QueryInterface(IID_IDirect3DRMMeshBuilder,
                                              reinterpret_cast<void**>(&builder)) == D3DRM_OK) {
                VANTREL_ASSERT(static_cast<IDirect3DRMVisual*>(builder) == visual);
                builder->Release();
                checkD3DResult(builder->GetBox(&vb), __FILE__, __LINE__);
            } else {
                VANTREL_ASSERT(0);
            }
            // Only the two corners, as the viewer frames its camera by them.
            D3DVECTOR lo, hi;
            checkD3DResult(frame->Transform(&lo, &vb.min), __FILE__, __LINE__);
            checkD3DResult(frame->Transform(&hi, &vb.max), __FILE__, __LINE__);
            // A rotation can swap the corners' order, so each is merged as a box of one point.
            // Turned 180 degrees about z, (0,0,0) and (1,2,3) become (0,0,0) and (-1,-2,3), giving
            // min (-1,-2,0) and max (0,0,3).
            merge(box, D3DRMBOX{lo, lo});
            merge(box, D3DRMBOX{hi, hi});
            visual->Release();
            visual = nullptr;
        }
    } catch (...) {
        if (visual) visual->Release();
        VANTREL_ASSERT(visuals->Release() == 0);
        throw;
    }
    VANTREL_ASSERT(visuals->Release() == 0);

    // With no visuals in the frame or below it, the start values are still inverted; they become
    // 0, so the caller gets a point at the origin and not huge bounds.
    if (box.min.x > box.max.x) box.min.x = box.max.x = 0;
    if (box.min.y > box.max.y) box.min.y = box.max.y = 0;
    if (box.min.z > box.max.z) box.min.z = box.max.z = 0;
    return box;
}
