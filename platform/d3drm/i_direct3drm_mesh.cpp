/*
 * Keeps a mesh as a list of render groups that callers fill by index and others read through
 * RenderGroups. AddGroup checks the triangles, appends a group and hands back its index; the
 * setters look the group up by that index and replace one part of it. Nothing here removes a
 * group, so an index stays good for the life of the mesh. An edit that succeeds ends in Changed,
 * which marks the mesh as altered.
 */
#include "platform/d3drm/i_direct3drm_mesh.h"

#include <limits>
#include <new>

#include "platform/d3drm/detail/matrix_math.h"
#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_texture.h"
#include "platform/views/recycled_blocks.h"

using namespace vantrel::d3drm;

void* IDirect3DRMMesh::operator new(std::size_t size) {
    return RecycledBlocks<IDirect3DRMMesh>::take(size);
}

void* IDirect3DRMMesh::operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return RecycledBlocks<IDirect3DRMMesh>::takeOrNull(size);
}

void IDirect3DRMMesh::operator delete(void* p, std::size_t size) noexcept {
    RecycledBlocks<IDirect3DRMMesh>::give(p, size);
}

// Runs when a constructor throws after the nothrow new; no size is passed to this form, so the
// class's own is used.
void IDirect3DRMMesh::operator delete(void* p, const std::nothrow_t& /*tag*/) noexcept {
    RecycledBlocks<IDirect3DRMMesh>::give(p, sizeof(IDirect3DRMMesh));
}

IDirect3DRMMesh::~IDirect3DRMMesh() {
    for (D3DRMRenderGroup& g : groups_) {
        if (g.material) g.material->Release();
        if (g.texture) g.texture->Release();
    }
}

void* IDirect3DRMMesh::Interface(REFIID iid) {
    return iid == IID_IDirect3DRMMesh ? this : IDirect3DRMVisual::Interface(iid);
}

// Null for an index out of range, which the setters turn into D3DRMERR_BADVALUE. The pointer leads
// into groups_, so it must not be kept across an AddGroup.
D3DRMRenderGroup* IDirect3DRMMesh::Group(D3DRMGROUPINDEX group) {
    return group >= 0 && size_t(group) < groups_.size() ? &groups_[size_t(group)] : nullptr;
}

HRESULT IDirect3DRMMesh::AddGroup(unsigned vertexCount, unsigned faceCount, unsigned vertexPerFace,
                                  const unsigned* faceData, D3DRMGROUPINDEX* group) {
    return AddGroup(vertexCount, faceCount, vertexPerFace, faceData, nullptr, group);
}

namespace {
// The triangles of the group made last: a scene makes thousands of cubes
// one after another, all with the same triangles, and they share one array.
thread_local D3DRMIndexList lastIndices;
}  // namespace

HRESULT IDirect3DRMMesh::AddGroup(unsigned vertexCount, unsigned faceCount, unsigned vertexPerFace,
                                  const unsigned* faceData, const D3DRMVERTEX* vertices,
                                  D3DRMGROUPINDEX* group) {
    if (vertexPerFace != 3 || (faceCount && !faceData)) return D3DRMERR_BADVALUE;
    const unsigned* facesEnd = faceData + size_t(faceCount) * 3;
    // Checked before the group is made, so a refused call leaves the mesh as it was. With 4
    // vertices the indices 0 to 3 pass and a 4 is refused.
    for (const unsigned* i = faceData; i != facesEnd; ++i)
        if (*i >= vertexCount) return D3DRMERR_BADVALUE;
    // Made in place: a scene adds thousands of small groups.
    D3DRMRenderGroup& g = groups_.emplace_back();
    if (vertices)
        g.vertices.assign(vertices, vertices + vertexCount);
    else
        g.vertices.resize(vertexCount);
    // The last group's list goes in as a candidate for sharing, and this group's list then takes
    // its place for the next call on the thread.
    g.indices.assign(faceData, facesEnd, &lastIndices);
    lastIndices = g.indices;
    if (group) *group = D3DRMGROUPINDEX(groups_.size() - 1);
    Changed();
    return D3DRM_OK;
}

HRESULT IDirect3DRMMesh::SetVertices(D3DRMGROUPINDEX group, unsigned index, unsigned count,
                                     const D3DRMVERTEX* values) {
    D3DRMRenderGroup* g = Group(group);
    // The test on index comes first so that the subtraction cannot wrap. With 8 vertices, index 6
    // and count 3 fail as 3 > 2, while index 8 and count 0 pass and copy nothing.
    if (!g || !values || index > g->vertices.size() || count > g->vertices.size() - index)
        return D3DRMERR_BADVALUE;
    std::copy(values, values + count, g->vertices.begin() + index);
    Changed();
    return D3DRM_OK;
}

HRESULT IDirect3DRMMesh::GetVertices(D3DRMGROUPINDEX group, unsigned index, unsigned count,
                                     D3DRMVERTEX* values) const {
    if (group < 0 || size_t(group) >= groups_.size()) return D3DRMERR_BADVALUE;
    const D3DRMRenderGroup& g = groups_[size_t(group)];
    if (!values || index > g.vertices.size() || count > g.vertices.size() - index)
        return D3DRMERR_BADVALUE;
    std::copy(g.vertices.begin() + index, g.vertices.begin() + index + count, values);
    return D3DRM_OK;
}

HRESULT IDirect3DRMMesh::SetGroupColor(D3DRMGROUPINDEX group, D3DCOLOR color) {
    D3DRMRenderGroup* g = Group(group);
    if (!g) return D3DRMERR_BADVALUE;
    g->color = color;
    Changed();
    return D3DRM_OK;
}

HRESULT IDirect3DRMMesh::SetGroupColorRGB(D3DRMGROUPINDEX group, D3DVALUE r, D3DVALUE gr,
                                          D3DVALUE b) {
    return SetGroupColor(group, D3DRMCreateColorRGB(r, gr, b));
}

// AddRef comes before Release: if value is already in the slot and the slot has the last
// reference, the other order would destroy it before it is stored again. A null value just empties
// the slot.
template <class T>
static void replaceHeld(T*& slot, T* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

HRESULT IDirect3DRMMesh::SetGroupMaterial(D3DRMGROUPINDEX group, IDirect3DRMMaterial* material) {
    D3DRMRenderGroup* g = Group(group);
    if (!g) return D3DRMERR_BADVALUE;
    replaceHeld(g->material, material);
    Changed();
    return D3DRM_OK;
}

HRESULT IDirect3DRMMesh::SetGroupTexture(D3DRMGROUPINDEX group, IDirect3DRMTexture* texture) {
    D3DRMRenderGroup* g = Group(group);
    if (!g) return D3DRMERR_BADVALUE;
    replaceHeld(g->texture, texture);
    Changed();
    return D3DRM_OK;
}

HRESULT IDirect3DRMMesh::SetGroupQuality(D3DRMGROUPINDEX group, D3DRMRENDERQUALITY quality) {
    D3DRMRenderGroup* g = Group(group);
    if (!g) return D3DRMERR_BADVALUE;
    g->quality = quality;
    Changed();
    return D3DRM_OK;
}

HRESULT IDirect3DRMMesh::SetGroupMapping(D3DRMGROUPINDEX group, D3DRMMAPPING) {
    // Texture coordinates are always interpolated with perspective.
    return Group(group) ? D3DRM_OK : D3DRMERR_BADVALUE;
}

HRESULT IDirect3DRMMesh::GetBox(D3DRMBOX* box) const {
    if (!box) return D3DRMERR_BADVALUE;
    constexpr float kBig = std::numeric_limits<float>::max();
    // The box starts inside out so that the first point sets both corners; the flag keeps that
    // start value from reaching the caller when no group has vertices.
    D3DRMBOX b{{kBig, kBig, kBig}, {-kBig, -kBig, -kBig}};
    bool any = false;
    for (const D3DRMRenderGroup& g : groups_)
        for (const D3DRMVERTEX& v : g.vertices) {
            mergePoint(b, v.position);
            any = true;
        }
    *box = any ? b : D3DRMBOX{};
    return D3DRM_OK;
}
