/*
 * Counts references and live objects for the 3D layer, answers interface queries and packs
 * colours. QueryInterface() asks the virtual Interface() for a pointer and adds the reference
 * itself, so an override of Interface() must not add one. One process-wide counter follows
 * construction and destruction; another numbers the scene objects from 1.
 */
#include "platform/d3drm/i_unknown.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/d3drm/i_direct3drm_object.h"

const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// This identifier and those below differ only in the fifth byte of the last field, so a new one
// needs a number not used there yet.
const GUID IID_IDirect3DRMFrame = {0x5E4F7A01, 0x3D01, 0x11D0, {0x56, 0x54, 0x52, 0x4C, 1}};
const GUID IID_IDirect3DRMMesh = {0x5E4F7A01, 0x3D01, 0x11D0, {0x56, 0x54, 0x52, 0x4C, 2}};
const GUID IID_IDirect3DRMMeshBuilder = {0x5E4F7A01, 0x3D01, 0x11D0, {0x56, 0x54, 0x52, 0x4C, 3}};
const GUID IID_IDirect3DRMWinDevice = {0x5E4F7A01, 0x3D01, 0x11D0, {0x56, 0x54, 0x52, 0x4C, 4}};
const GUID IID_IDirect3DRMDevice = {0x5E4F7A01, 0x3D01, 0x11D0, {0x56, 0x54, 0x52, 0x4C, 5}};
const GUID IID_IDirect3D = {0x5E4F7A01, 0x3D01, 0x11D0, {0x56, 0x54, 0x52, 0x4C, 6}};

namespace {
std::atomic<long> liveObjects{0};
std::atomic<std::uint64_t> nextSerial{1};
}  // namespace

IUnknown::IUnknown() {
    ++liveObjects;
}

IUnknown::~IUnknown() {
    --liveObjects;
}

long IUnknown::LiveObjects() {
    return liveObjects;
}

unsigned long IUnknown::Release() {
    // Kept in a local because refs_ is gone once the object has deleted itself.
    unsigned long left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT IUnknown::QueryInterface(REFIID iid, void** out) {
    if (!out) return D3DRMERR_BADVALUE;
    *out = Interface(iid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return D3DRM_OK;
}

void* IUnknown::Interface(REFIID iid) {
    return iid == IID_IUnknown ? this : nullptr;
}

IDirect3DRMObject::IDirect3DRMObject() : serial_(nextSerial++) {}

D3DCOLOR D3DRMCreateColorRGB(D3DVALUE red, D3DVALUE green, D3DVALUE blue) {
    auto byte = [](D3DVALUE v) {
        v = std::clamp(v, 0.0f, 1.0f);
        // Rounds to nearest, so a byte survives being passed as a fraction: 64 / 255 comes back as
        // 64 even when the product falls just short.
        return static_cast<D3DCOLOR>(std::lround(v * 255.0f));
    };
    return 0xFF000000u | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

D3DVALUE D3DRMColorGetRed(D3DCOLOR c) {
    return float((c >> 16) & 0xFF) / 255.0f;
}
D3DVALUE D3DRMColorGetGreen(D3DCOLOR c) {
    return float((c >> 8) & 0xFF) / 255.0f;
}
D3DVALUE D3DRMColorGetBlue(D3DCOLOR c) {
    return float(c & 0xFF) / 255.0f;
}
