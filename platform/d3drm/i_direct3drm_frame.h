#pragma once

#include <cstddef>
#include <vector>

#include "platform/d3drm/i_direct3drm_visual.h"
#include "platform/views/pointer_index.h"

class IDirect3DRMFrameArray;
class IDirect3DRMLight;
class IDirect3DRMVisualArray;

// A node of the scene tree: a transform relative to its parent, child
// frames, visuals and lights. A frame holds one reference on each child,
// visual and light it has; a child does not hold its parent.
class IDirect3DRMFrame : public IDirect3DRMObject {
  public:
    // --- tree
    HRESULT AddChild(IDirect3DRMFrame* child);
    HRESULT DeleteChild(IDirect3DRMFrame* child);
    // The children, in the order added; the array holds a reference on each.
    HRESULT GetChildren(IDirect3DRMFrameArray** out);
    // Null for a root; not an added reference.
    IDirect3DRMFrame* Parent() const { return parent_; }
    // The root of the tree the frame hangs in.
    IDirect3DRMFrame* Scene();

    // --- contents
    HRESULT AddVisual(IDirect3DRMVisual* visual);
    // Room for this many visuals in all, without growing.
    void ReserveVisuals(std::size_t count);
    HRESULT DeleteVisual(IDirect3DRMVisual* visual);
    HRESULT GetVisuals(IDirect3DRMVisualArray** out);
    HRESULT AddLight(IDirect3DRMLight* light);
    HRESULT DeleteLight(IDirect3DRMLight* light);
    const std::vector<IDirect3DRMFrame*>& Children() const { return children_; }
    const std::vector<IDirect3DRMVisual*>& Visuals() const { return visuals_; }
    const std::vector<IDirect3DRMLight*>& Lights() const { return lights_; }

    // --- transform (relative to the parent)
    HRESULT AddTransform(D3DRMCOMBINETYPE combine, const D3DRMMATRIX4D matrix);
    HRESULT GetTransform(D3DRMMATRIX4D out) const;
    HRESULT AddTranslation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z);
    HRESULT AddScale(D3DRMCOMBINETYPE combine, D3DVALUE sx, D3DVALUE sy, D3DVALUE sz);
    // A turn of theta radians about the axis (x, y, z), clockwise when seen
    // looking along the axis from its tip towards the origin.
    HRESULT AddRotation(D3DRMCOMBINETYPE combine, D3DVALUE x, D3DVALUE y, D3DVALUE z,
                        D3DVALUE theta);
    // A point of this frame's coordinates in world (root) coordinates.
    HRESULT Transform(D3DVECTOR* world, const D3DVECTOR* local) const;
    // The transform from this frame to the root.
    void WorldTransform(D3DRMMATRIX4D out) const;

    // --- scene background, used when this frame is a root
    HRESULT SetSceneBackgroundRGB(D3DVALUE red, D3DVALUE green, D3DVALUE blue);
    D3DCOLOR GetSceneBackground() const { return background_; }

  private:
    friend class IDirect3DRM;
    IDirect3DRMFrame();
    ~IDirect3DRMFrame() override;
    void* Interface(REFIID iid) override;
    void Combine(D3DRMCOMBINETYPE combine, const D3DRMMATRIX4D m);

    IDirect3DRMFrame* parent_ = nullptr;
    std::vector<IDirect3DRMFrame*> children_;
    std::vector<IDirect3DRMVisual*> visuals_;
    // Where each visual sits in visuals_.
    PointerIndex<IDirect3DRMVisual> visualAt_;
    std::vector<IDirect3DRMLight*> lights_;
    D3DRMMATRIX4D transform_;
    D3DCOLOR background_ = 0xFF000000;
};
