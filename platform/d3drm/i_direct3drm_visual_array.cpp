/*
 * Keeps the list it is given alive by one reference per element, taken on construction and given
 * back on destruction.
 */
#include "platform/d3drm/i_direct3drm_visual_array.h"

#include "platform/d3drm/i_direct3drm_visual.h"

IDirect3DRMVisualArray::IDirect3DRMVisualArray(std::vector<IDirect3DRMVisual*> items)
    : items_(std::move(items)) {
    // The parameter has been moved from, so the loop must walk the member.
    for (IDirect3DRMVisual* v : items_) v->AddRef();
}

IDirect3DRMVisualArray::~IDirect3DRMVisualArray() {
    for (IDirect3DRMVisual* v : items_) v->Release();
}

HRESULT IDirect3DRMVisualArray::GetElement(unsigned long index, IDirect3DRMVisual** out) {
    if (!out) return D3DRMERR_BADVALUE;
    *out = nullptr;
    if (index >= items_.size()) return D3DRMERR_BADVALUE;
    *out = items_[index];
    (*out)->AddRef();
    return D3DRM_OK;
}
