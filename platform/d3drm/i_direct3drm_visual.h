#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3drm/i_direct3drm_object.h"
#include "platform/views/recycled_blocks.h"

class IDirect3DRMMaterial;
class IDirect3DRMTexture;

// The vertex indices of a group's triangles, three per triangle. Groups
// may share one array (a scene's cubes all have the same triangles): a
// change to a shared array first makes the group its own copy.
class D3DRMIndexList {
  public:
    std::size_t size() const { return list_ ? list_->size() : 0; }
    bool empty() const { return size() == 0; }
    const unsigned* data() const { return list_ ? list_->data() : nullptr; }
    const unsigned* begin() const { return data(); }
    const unsigned* end() const { return data() + size(); }
    unsigned operator[](std::size_t i) const { return (*list_)[i]; }
    // Whether the two share one array.
    bool SharesWith(const D3DRMIndexList& other) const { return list_ && list_ == other.list_; }

    // The indices first..last; the array of `like` when it holds the same.
    void assign(const unsigned* first, const unsigned* last, const D3DRMIndexList* like = nullptr) {
        if (like && like->list_ && std::equal(first, last, like->begin(), like->end())) {
            list_ = like->list_;
            return;
        }
        list_ = std::make_shared<std::vector<unsigned>>(first, last);
    }
    void push_back(unsigned i) {
        // Only an array that nothing else holds is changed in place.
        if (!list_ || list_.use_count() > 1)
            list_ = std::make_shared<std::vector<unsigned>>(begin(), end());
        list_->push_back(i);
    }

  private:
    std::shared_ptr<std::vector<unsigned>> list_;
};

// The vertices of one group. A scene has thousands of small groups (its
// cubes), made and freed together: their memory is recycled.
struct D3DRMVertexMemory;
using D3DRMVertexList = std::vector<D3DRMVERTEX, RecycledAllocator<D3DRMVERTEX, D3DRMVertexMemory>>;

// What a visual gives the renderer: triangles in the visual's own
// coordinates with one colour, material, texture and quality.
struct D3DRMRenderGroup {
    D3DRMVertexList vertices;
    D3DRMIndexList indices;
    D3DCOLOR color = 0xFFFFFFFF;
    IDirect3DRMMaterial* material = nullptr;  // not held
    IDirect3DRMTexture* texture = nullptr;    // not held
    D3DRMRENDERQUALITY quality = D3DRMRENDER_GOURAUD;
};

// The groups of one visual; a cube has one, and their memory is recycled
// as the vertices' is.
struct D3DRMGroupMemory;
using D3DRMRenderGroups =
    std::vector<D3DRMRenderGroup, RecycledAllocator<D3DRMRenderGroup, D3DRMGroupMemory>>;

// The base of what a frame can show (meshes and mesh builders).
class IDirect3DRMVisual : public IDirect3DRMObject {
  public:
    // The groups to draw; valid until the visual next changes.
    virtual const D3DRMRenderGroups& RenderGroups() = 0;
    // Grows with every change of the geometry or its looks.
    std::uint64_t Version() const { return version_; }

  protected:
    void Changed() { ++version_; }

  private:
    std::uint64_t version_ = 1;
};
