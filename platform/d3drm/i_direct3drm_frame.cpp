/*
 * Keeps a tree of frames, each with a matrix relative to its parent, and the visuals and lights
 * attached to it. A frame holds one reference on each child, visual and light; a child's pointer
 * back to its parent is not counted and is cleared when the link ends. Transform changes go
 * through Combine(), and world positions come from multiplying matrices up the parent chain.
 * Points are row vectors, so translation sits in the last row and the left factor applies first.
 */
#include "platform/d3drm/i_direct3drm_frame.h"

#include <algorithm>

#include "platform/d3drm/detail/matrix_math.h"
#include "platform/d3drm/i_direct3drm_frame_array.h"
#include "platform/d3drm/i_direct3drm_light.h"
#include "platform/d3drm/i_direct3drm_visual_array.h"

using namespace vantrel::d3drm;

namespace {
template <class T>
HRESULT removeHeld(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    // The entry leaves the list before the release, since that may destroy the item.
    if (!item || it == list.end()) return D3DRMERR_NOTFOUND;
    list.erase(it);
    item->Release();
    return D3DRM_OK;
}
template <class T>
HRESULT addHeld(std::vector<T*>& list, T* item) {
    if (!item) return D3DRMERR_BADOBJECT;
    // Adding an item twice succeeds without a second reference, so one removal undoes any number
    // of adds.
    if (std::find(list.begin(), list.end(), item) != list.end()) return D3DRM_OK;
    item->AddRef();
    list.push_back(item);
    return D3DRM_OK;
}
}  // namespace

IDirect3DRMFrame::IDirect3DRMFrame() {
    setIdentity(transform_);
}

IDirect3DRMFrame::~IDirect3DRMFrame() {
    // A child may outlive this frame through references held elsewhere. Its parent pointer is
    // cleared first, or Scene() and WorldTransform() would later follow it into freed memory.
    for (IDirect3DRMFrame* child : children_) {
        child->parent_ = nullptr;
        child->Release();
    }
    for (IDirect3DRMVisual* v : visuals_) v->Release();
    for (IDirect3DRMLight* l : lights_) l->Release();
}

void* IDirect3DRMFrame::Interface(REFIID iid) {
    return iid == IID_IDirect3DRMFrame ? this : IDirect3DRMObject::Interface(iid);
}

HRESULT IDirect3DRMFrame::AddChild(IDirect3DRMFrame* child) {
    if (!child || child == this) return D3DRMERR_BADOBJECT;
    // If A is the parent of B, adding A under B finds A on the way up and is refused. A cycle
    // would keep the loops that climb to the root from ever ending.
    for (IDirect3DRMFrame* f = parent_; f; f = f->parent_)
        if (f == child) return D3DRMERR_BADVALUE;  // would make a cycle
    if (child->parent_ == this) return D3DRM_OK;
    // The new reference must come before the old parent lets go, as the old parent may hold the
    // only one: the count goes 1, 2, 1 and not to 0. DeleteChild also clears the parent pointer,
    // so that is set afterwards.
    child->AddRef();
    if (child->parent_) child->parent_->DeleteChild(child);
    child->parent_ = this;
    children_.push_back(child);
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::DeleteChild(IDirect3DRMFrame* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (!child || it == children_.end()) return D3DRMERR_NOTFOUND;
    children_.erase(it);
    child->parent_ = nullptr;
    child->Release();
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::GetChildren(IDirect3DRMFrameArray** out) {
    if (!out) return D3DRMERR_BADVALUE;
    *out = new IDirect3DRMFrameArray(children_);
    return D3DRM_OK;
}

IDirect3DRMFrame* IDirect3DRMFrame::Scene() {
    IDirect3DRMFrame* f = this;
    while (f->parent_) f = f->parent_;
    return f;
}

// A scene of many small visuals is filled and emptied one by one: the index
// keeps the check for a visual added twice, and a removal, from growing with
// the scene. A removed visual's place is taken by the last one (the
// visuals are drawn with a depth test, so their order shows nowhere).
HRESULT IDirect3DRMFrame::AddVisual(IDirect3DRMVisual* visual) {
    if (!visual) return D3DRMERR_BADOBJECT;
    // The position stored is the slot push_back is about to fill, which keeps index and list in
    // step. A visual already present makes the insert fail, and no second reference is taken.
    if (!visualAt_.insert(visual, visuals_.size())) return D3DRM_OK;
    visual->AddRef();
    visuals_.push_back(visual);
    return D3DRM_OK;
}

void IDirect3DRMFrame::ReserveVisuals(std::size_t count) {
    visuals_.reserve(count);
    visualAt_.reserve(count);
}

HRESULT IDirect3DRMFrame::DeleteVisual(IDirect3DRMVisual* visual) {
    const std::size_t at = visual ? visualAt_.find(visual) : visualAt_.kAbsent;
    if (at == visualAt_.kAbsent) return D3DRMERR_NOTFOUND;
    visualAt_.erase(visual);
    // Deleting A from [A, B, C] moves C to slot 0 and records that in the index, giving [C, B].
    // When the visual is itself the last one, the move is skipped so that its erased entry is not
    // written back.
    if (at + 1 != visuals_.size()) {
        visuals_[at] = visuals_.back();
        visualAt_.assign(visuals_[at], at);
    }
    visuals_.pop_back();
    visual->Release();
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::GetVisuals(IDirect3DRMVisualArray** out) {
    if (!out) return D3DRMERR_BADVALUE;
    *out = new IDirect3DRMVisualArray(visuals_);
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::AddLight(IDirect3DRMLight* light) {
    return addHeld(lights_, light);
}

HRESULT IDirect3DRMFrame::DeleteLight(IDirect3DRMLight* light) {
    return removeHeld(lights_, light);
}

void IDirect3DRMFrame::Combine(D3DRMCOMBINETYPE combine, const D3DRMMATRIX4D m) {
    // With a transform that moves x by 5 and a matrix that scales by 2, the point x = 1 goes to 7
    // with BEFORE (scaled, then moved) and to 12 with AFTER. The result is written over one of the
    // inputs, so multiply() has to allow that. An unknown combine type changes nothing.
    switch (combine) {
        case D3DRMCOMBINE_REPLACE:
            copyMatrix(transform_, m);
            break;
        case D3DRMCOMBINE_BEFORE:
            multiply(transform_, m, transform_);
            break;
        case D3DRMCOMBINE_AFTER:
            multiply(transform_, transform_, m);
            break;
    }
}

HRESULT IDirect3DRMFrame::AddTransform(D3DRMCOMBINETYPE combine, const D3DRMMATRIX4D matrix) {
    if (!matrix) return D3DRMERR_BADVALUE;
    Combine(combine, matrix);
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::GetTransform(D3DRMMATRIX4D out) const {
    copyMatrix(out, transform_);
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::AddTranslation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y,
                                         D3DVALUE z) {
    D3DRMMATRIX4D m;
    setIdentity(m);
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    Combine(combine, m);
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::AddScale(D3DRMCOMBINETYPE combine, D3DVALUE sx, D3DVALUE sy,
                                   D3DVALUE sz) {
    D3DRMMATRIX4D m;
    setIdentity(m);
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][2] = sz;
    Combine(combine, m);
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::AddRotation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z,
                                      D3DVALUE theta) {
    // A zero vector gives no axis to turn about, so it is refused before the transform is touched.
    if (x == 0 && y == 0 && z == 0) return D3DRMERR_BADVALUE;
    D3DRMMATRIX4D m;
    rotationMatrix(m, {x, y, z}, theta);
    Combine(combine, m);
    return D3DRM_OK;
}

void IDirect3DRMFrame::WorldTransform(D3DRMMATRIX4D out) const {
    copyMatrix(out, transform_);
    // Each ancestor is multiplied on the right and so applies after the frames below it, the
    // root's own matrix last. A frame at x = 2 under a parent at x = 10 has its origin at 12.
    // Nothing is cached, so a moved parent counts at the next call.
    for (const IDirect3DRMFrame* f = parent_; f; f = f->parent_) multiply(out, out, f->transform_);
}

HRESULT IDirect3DRMFrame::Transform(D3DVECTOR* world, const D3DVECTOR* local) const {
    if (!world || !local) return D3DRMERR_BADVALUE;
    D3DRMMATRIX4D m;
    WorldTransform(m);
    *world = transformPoint(*local, m);
    return D3DRM_OK;
}

HRESULT IDirect3DRMFrame::SetSceneBackgroundRGB(D3DVALUE red, D3DVALUE green, D3DVALUE blue) {
    // Stored on this very frame, with no climb to the root.
    background_ = D3DRMCreateColorRGB(red, green, blue);
    return D3DRM_OK;
}
