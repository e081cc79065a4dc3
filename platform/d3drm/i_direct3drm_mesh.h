#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "platform/d3drm/i_direct3drm_visual.h"

using D3DRMGROUPINDEX = long;

// Triangle groups, each with its own vertices, colour, material, texture
// and quality. A group holds a reference on its material and texture.
class IDirect3DRMMesh : public IDirect3DRMVisual {
  public:
    // A group of vertexCount vertices (all at the origin) and faceCount
    // faces of vertexPerFace (3) indices each.
    HRESULT AddGroup(unsigned vertexCount, unsigned faceCount, unsigned vertexPerFace,
                     const unsigned* faceData, D3DRMGROUPINDEX* group);
    // The same group with its vertices, copied in at once.
    HRESULT AddGroup(unsigned vertexCount, unsigned faceCount, unsigned vertexPerFace,
                     const unsigned* faceData, const D3DRMVERTEX* vertices, D3DRMGROUPINDEX* group);
    HRESULT SetVertices(D3DRMGROUPINDEX group, unsigned index, unsigned count,
                        const D3DRMVERTEX* values);
    HRESULT GetVertices(D3DRMGROUPINDEX group, unsigned index, unsigned count,
                        D3DRMVERTEX* values) const;
    HRESULT SetGroupColor(D3DRMGROUPINDEX group, D3DCOLOR color);
    HRESULT SetGroupColorRGB(D3DRMGROUPINDEX group, D3DVALUE r, D3DVALUE g, D3DVALUE b);
    HRESULT SetGroupMaterial(D3DRMGROUPINDEX group, IDirect3DRMMaterial* material);
    HRESULT SetGroupTexture(D3DRMGROUPINDEX group, IDirect3DRMTexture* texture);
    HRESULT SetGroupQuality(D3DRMGROUPINDEX group, D3DRMRENDERQUALITY quality);
    HRESULT SetGroupMapping(D3DRMGROUPINDEX group, D3DRMMAPPING mapping);
    unsigned GetGroupCount() const { return static_cast<unsigned>(groups_.size()); }
    // The box of every vertex of every group, in the mesh's coordinates;
    // zeros for a mesh without vertices.
    HRESULT GetBox(D3DRMBOX* box) const;

    const D3DRMRenderGroups& RenderGroups() override { return groups_; }

    // A scene makes its cubes by the thousand: their memory is recycled.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept;
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, const std::nothrow_t& /*tag*/) noexcept;

  private:
    friend class IDirect3DRM;
    friend class IDirect3DRMMeshBuilder;
    IDirect3DRMMesh() = default;
    ~IDirect3DRMMesh() override;
    void* Interface(REFIID iid) override;
    D3DRMRenderGroup* Group(D3DRMGROUPINDEX group);

    D3DRMRenderGroups groups_;
};
