#pragma once

#include "platform/d3drm/i_direct3drm_object.h"

// The shine of a surface: specular colour and power, emissive colour. The
// surface's own colour comes from its face or group.
class IDirect3DRMMaterial : public IDirect3DRMObject {
  public:
    HRESULT SetPower(D3DVALUE power);
    HRESULT SetSpecular(D3DVALUE r, D3DVALUE g, D3DVALUE b);
    HRESULT SetEmissive(D3DVALUE r, D3DVALUE g, D3DVALUE b);
    D3DVALUE GetPower() const { return power_; }
    D3DVECTOR GetSpecular() const { return specular_; }
    D3DVECTOR GetEmissive() const { return emissive_; }

  private:
    friend class IDirect3DRM;
    explicit IDirect3DRMMaterial(D3DVALUE power) : power_(power) {}
    D3DVALUE power_;
    D3DVECTOR specular_;
    D3DVECTOR emissive_;
};
