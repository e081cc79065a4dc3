#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3drm/i_direct3drm_object.h"

class IDirect3DRMMaterial;
class IDirect3DRMTexture;

// What a visual gives the renderer: triangles in the visual's own
// coordinates with one colour, material, texture and quality.
struct D3DRMRenderGroup {
    std::vector<D3DRMVERTEX> vertices;
    std::vector<unsigned> indices;  // three per triangle
    D3DCOLOR color = 0xFFFFFFFF;
    IDirect3DRMMaterial* material = nullptr;  // not held
    IDirect3DRMTexture* texture = nullptr;    // not held
    D3DRMRENDERQUALITY quality = D3DRMRENDER_GOURAUD;
};

// The base of what a frame can show (meshes and mesh builders).
class IDirect3DRMVisual : public IDirect3DRMObject {
  public:
    // The groups to draw; valid until the visual next changes.
    virtual const std::vector<D3DRMRenderGroup>& RenderGroups() = 0;
    // Grows with every change of the geometry or its looks.
    std::uint64_t Version() const { return version_; }

  protected:
    void Changed() { ++version_; }

  private:
    std::uint64_t version_ = 1;
};
