#pragma once

#include "platform/d3drm/i_direct3drm_object.h"

// An ambient light, or a directional light that shines along +z of the
// frame it hangs on.
class IDirect3DRMLight : public IDirect3DRMObject {
  public:
    D3DRMLIGHTTYPE GetType() const { return type_; }
    D3DCOLOR GetColor() const { return color_; }
    HRESULT SetColor(D3DCOLOR c) {
        color_ = c;
        return D3DRM_OK;
    }

  private:
    friend class IDirect3DRM;
    IDirect3DRMLight(D3DRMLIGHTTYPE type, D3DCOLOR color) : type_(type), color_(color) {}
    D3DRMLIGHTTYPE type_;
    D3DCOLOR color_;
};
