#pragma once

#include <vector>

#include "platform/d3drm/i_unknown.h"

class IDirect3DRMFrame;

// A snapshot of a frame's children; holds a reference on each.
class IDirect3DRMFrameArray : public IUnknown {
  public:
    unsigned long GetSize() const { return static_cast<unsigned long>(items_.size()); }
    // The element with an added reference, which the caller releases.
    HRESULT GetElement(unsigned long index, IDirect3DRMFrame** out);

  private:
    friend class IDirect3DRMFrame;
    explicit IDirect3DRMFrameArray(std::vector<IDirect3DRMFrame*> items);
    ~IDirect3DRMFrameArray() override;
    std::vector<IDirect3DRMFrame*> items_;
};
