/*
 * Holds one reference on each child frame from construction to destruction, so the frames in the
 * snapshot outlive their removal from the tree.
 */
#include "platform/d3drm/i_direct3drm_frame_array.h"

#include "platform/d3drm/i_direct3drm_frame.h"

IDirect3DRMFrameArray::IDirect3DRMFrameArray(std::vector<IDirect3DRMFrame*> items)
    : items_(std::move(items)) {
    for (IDirect3DRMFrame* f : items_) f->AddRef();
}

IDirect3DRMFrameArray::~IDirect3DRMFrameArray() {
    for (IDirect3DRMFrame* f : items_) f->Release();
}

HRESULT IDirect3DRMFrameArray::GetElement(unsigned long index, IDirect3DRMFrame** out) {
    if (!out) return D3DRMERR_BADVALUE;
    *out = nullptr;
    // The output is already null here, so a failed call leaves no stale pointer.
    if (index >= items_.size()) return D3DRMERR_BADVALUE;
    *out = items_[index];
    (*out)->AddRef();
    return D3DRM_OK;
}
