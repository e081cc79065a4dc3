#pragma once

#include <cstdint>

#include "platform/d3drm/i_unknown.h"

// A named scene object that carries one word of the application's data.
class IDirect3DRMObject : public IUnknown {
  public:
    HRESULT SetAppData(std::uintptr_t data) {
        appData_ = data;
        return D3DRM_OK;
    }

    // A serial number unique in the process, for caches keyed by object.
    std::uint64_t Serial() const { return serial_; }

  protected:
    IDirect3DRMObject();

  private:
    std::uintptr_t appData_ = 0;
    std::uint64_t serial_;
};
