/*
 * Stores the shine values just as they are given: nothing is clamped, and each setter returns
 * D3DRM_OK.
 */
#include "platform/d3drm/i_direct3drm_material.h"

HRESULT IDirect3DRMMaterial::SetPower(D3DVALUE power) {
    power_ = power;
    return D3DRM_OK;
}

HRESULT IDirect3DRMMaterial::SetSpecular(D3DVALUE r, D3DVALUE g, D3DVALUE b) {
    specular_ = {r, g, b};
    return D3DRM_OK;
}

HRESULT IDirect3DRMMaterial::SetEmissive(D3DVALUE r, D3DVALUE g, D3DVALUE b) {
    emissive_ = {r, g, b};
    return D3DRM_OK;
}
