#pragma once

#include <vector>

#include "platform/d3drm/i_unknown.h"

class IDirect3DRMVisual;

// A snapshot of a frame's visuals; holds a reference on each.
class IDirect3DRMVisualArray : public IUnknown {
  public:
    unsigned long GetSize() const { return static_cast<unsigned long>(items_.size()); }
    // The element with an added reference, which the caller releases.
    HRESULT GetElement(unsigned long index, IDirect3DRMVisual** out);

  private:
    friend class IDirect3DRMFrame;
    explicit IDirect3DRMVisualArray(std::vector<IDirect3DRMVisual*> items);
    ~IDirect3DRMVisualArray() override;
    std::vector<IDirect3DRMVisual*> items_;
};
