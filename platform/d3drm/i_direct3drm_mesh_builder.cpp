/*
 * Collects polygons over shared positions and normals and turns them into render groups. Meshes
 * and frame trees come in through AddGroups, which appends their triangles; Load replaces the
 * geometry from a file. RenderGroups sorts the faces into one group per colour, material and
 * texture and keeps the result until the version moves on, so whatever alters the faces, points or
 * quality has to call Changed. CreateMesh copies those groups into a separate mesh. positions_ and
 * uvs_ grow together and have the same length; normals_ is indexed apart from them.
 */
#include "platform/d3drm/i_direct3drm_mesh_builder.h"

#include <limits>
#include <map>
#include <tuple>

#include "platform/d3drm/detail/matrix_math.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_texture.h"
#include "platform/d3drm/x_file_reader.h"
#include "platform/d3drm/x_file_writer.h"

using namespace vantrel::d3drm;

IDirect3DRMMeshBuilder::~IDirect3DRMMeshBuilder() {
    Clear();
}

// Releases each face's references first, since dropping a Face frees only its corner list.
void IDirect3DRMMeshBuilder::Clear() {
    for (Face& f : faces_) {
        if (f.material) f.material->Release();
        if (f.texture) f.texture->Release();
    }
    faces_.clear();
    positions_.clear();
    uvs_.clear();
    normals_.clear();
    Changed();
}

void* IDirect3DRMMeshBuilder::Interface(REFIID iid) {
    return iid == IID_IDirect3DRMMeshBuilder ? this : IDirect3DRMVisual::Interface(iid);
}

unsigned IDirect3DRMMeshBuilder::AddPosition(D3DVECTOR p, D3DVALUE tu, D3DVALUE tv) {
    positions_.push_back(p);
    uvs_.emplace_back(tu, tv);
    Changed();
    return unsigned(positions_.size() - 1);
}

unsigned IDirect3DRMMeshBuilder::AddNormal(D3DVECTOR n) {
    normals_.push_back(n);
    Changed();
    return unsigned(normals_.size() - 1);
}

void IDirect3DRMMeshBuilder::AddFace(Face face) {
    if (face.material) face.material->AddRef();
    if (face.texture) face.texture->AddRef();
    faces_.push_back(std::move(face));
    Changed();
}

// Points go through m, normals through a matrix made from it, and are brought back to unit length
// since m may stretch them. Positions and normals can differ in number, so each has its own base:
// with 10 positions and 4 normals held, index 2 of the group becomes position 12 and normal 6.
void IDirect3DRMMeshBuilder::AddGroups(const D3DRMRenderGroups& groups, const D3DRMMATRIX4D m) {
    float nm[3][3];
    normalMatrix(nm, m);
    for (const D3DRMRenderGroup& g : groups) {
        unsigned base = unsigned(positions_.size());
        unsigned normalBase = unsigned(normals_.size());
        for (const D3DRMVERTEX& v : g.vertices) {
            AddPosition(transformPoint(v.position, m), v.tu, v.tv);
            const D3DVECTOR& n = v.normal;
            AddNormal(normalized({n.x * nm[0][0] + n.y * nm[1][0] + n.z * nm[2][0],
                                  n.x * nm[0][1] + n.y * nm[1][1] + n.z * nm[2][1],
                                  n.x * nm[0][2] + n.y * nm[1][2] + n.z * nm[2][2]}));
        }
        for (size_t i = 0; i + 2 < g.indices.size(); i += 3) {
            Face f;
            for (size_t k = 0; k < 3; ++k)
                f.vertices.push_back({base + g.indices[i + k], normalBase + g.indices[i + k]});
            f.color = g.color;
            f.material = g.material;
            f.texture = g.texture;
            AddFace(std::move(f));
        }
    }
}

HRESULT IDirect3DRMMeshBuilder::AddMesh(IDirect3DRMMesh* mesh) {
    if (!mesh) return D3DRMERR_BADOBJECT;
    D3DRMMATRIX4D id;
    setIdentity(id);
    AddGroups(mesh->RenderGroups(), id);
    return D3DRM_OK;
}

// Walks down the tree, carrying in toTop the transform from the frame's parent to the top; local
// is applied first, then toTop. If this builder itself hangs in the tree it is skipped, as adding
// its own groups would double its faces.
void IDirect3DRMMeshBuilder::AddFrameAt(IDirect3DRMFrame* frame, const D3DRMMATRIX4D toTop) {
    D3DRMMATRIX4D local, m;
    frame->GetTransform(local);
    multiply(m, local, toTop);
    for (IDirect3DRMVisual* v : frame->Visuals())
        if (v != this) AddGroups(v->RenderGroups(), m);
    for (IDirect3DRMFrame* child : frame->Children()) AddFrameAt(child, m);
}

HRESULT IDirect3DRMMeshBuilder::AddFrame(IDirect3DRMFrame* frame) {
    if (!frame) return D3DRMERR_BADOBJECT;
    D3DRMMATRIX4D id;
    setIdentity(id);
    AddFrameAt(frame, id);
    return D3DRM_OK;
}

// Each face adds a normal of length one, so a small face weighs as much as a large one. Normals of
// (0,0,1) and (1,0,0) sum to (1,0,1), which becomes about (0.71,0,0.71). Faces that use separate
// positions at the same place are not averaged together, so the edge between them stays hard.
HRESULT IDirect3DRMMeshBuilder::GenerateNormals() {
    std::vector<D3DVECTOR> sum(positions_.size());
    for (Face& f : faces_) {
        if (f.vertices.size() < 3) continue;
        const D3DVECTOR& a = positions_[f.vertices[0].position];
        const D3DVECTOR& b = positions_[f.vertices[1].position];
        const D3DVECTOR& c = positions_[f.vertices[2].position];
        D3DVECTOR n = normalized(cross(minus(b, a), minus(c, a)));
        for (const FaceVertex& fv : f.vertices) {
            sum[fv.position].x += n.x;
            sum[fv.position].y += n.y;
            sum[fv.position].z += n.z;
        }
    }
    normals_.clear();
    for (const D3DVECTOR& s : sum) normals_.push_back(normalized(s));
    // The old normal indices point into the list just dropped; there is now one normal per
    // position, in the same order.
    for (Face& f : faces_)
        for (FaceVertex& fv : f.vertices) fv.normal = fv.position;
    Changed();
    return D3DRM_OK;
}

const D3DRMRenderGroups& IDirect3DRMMeshBuilder::RenderGroups() {
    if (cacheVersion_ == Version()) return groupCache_;
    groupCache_.clear();
    using Key = std::tuple<D3DCOLOR, IDirect3DRMMaterial*, IDirect3DRMTexture*>;
    // Maps to an index, not a pointer, because groupCache_ may move its groups as it grows.
    std::map<Key, size_t> groupOf;
    for (const Face& f : faces_) {
        if (f.vertices.size() < 3) continue;
        auto [it, added] = groupOf.emplace(Key{f.color, f.material, f.texture}, groupCache_.size());
        if (added) {
            D3DRMRenderGroup g;
            g.color = f.color;
            // Borrowed from the face, with no AddRef: the faces hold the references for as long as
            // this cache is current.
            g.material = f.material;
            g.texture = f.texture;
            g.quality = quality_;
            groupCache_.push_back(std::move(g));
        }
        D3DRMRenderGroup& g = groupCache_[it->second];
        const D3DVECTOR& a = positions_[f.vertices[0].position];
        const D3DVECTOR& b = positions_[f.vertices[1].position];
        const D3DVECTOR& c = positions_[f.vertices[2].position];
        D3DVECTOR faceNormal = normalized(cross(minus(b, a), minus(c, a)));
        unsigned base = unsigned(g.vertices.size());
        for (const FaceVertex& fv : f.vertices) {
            D3DRMVERTEX v;
            v.position = positions_[fv.position];
            // A corner whose normal index is out of range gets the flat normal of its face, as
            // when no normals were added.
            v.normal = fv.normal < normals_.size() ? normals_[fv.normal] : faceNormal;
            v.tu = uvs_[fv.position].first;
            v.tv = uvs_[fv.position].second;
            v.color = f.color;
            g.vertices.push_back(v);
        }
        // A polygon as a fan.
        for (unsigned k = 1; k + 1 < f.vertices.size(); ++k) {
            // Five corners from base 8 give the triangles 8 9 10, 8 10 11 and 8 11 12.
            g.indices.push_back(base);
            g.indices.push_back(base + k);
            g.indices.push_back(base + k + 1);
        }
    }
    cacheVersion_ = Version();
    return groupCache_;
}

// The mesh gets copies of the vertices and its own references on materials and textures, so it may
// outlive the builder and does not follow later edits.
HRESULT IDirect3DRMMeshBuilder::CreateMesh(IDirect3DRMMesh** out) {
    if (!out) return D3DRMERR_BADVALUE;
    auto* mesh = new IDirect3DRMMesh();
    for (const D3DRMRenderGroup& g : RenderGroups()) {
        D3DRMGROUPINDEX gi = 0;
        mesh->AddGroup(unsigned(g.vertices.size()), unsigned(g.indices.size() / 3), 3,
                       g.indices.data(), &gi);
        mesh->SetVertices(gi, 0, unsigned(g.vertices.size()), g.vertices.data());
        mesh->SetGroupColor(gi, g.color);
        mesh->SetGroupMaterial(gi, g.material);
        mesh->SetGroupTexture(gi, g.texture);
        mesh->SetGroupQuality(gi, g.quality);
    }
    *out = mesh;
    return D3DRM_OK;
}

HRESULT IDirect3DRMMeshBuilder::GetBox(D3DRMBOX* box) const {
    if (!box) return D3DRMERR_BADVALUE;
    if (positions_.empty()) {
        *box = D3DRMBOX{};
        return D3DRM_OK;
    }
    constexpr float kBig = std::numeric_limits<float>::max();
    D3DRMBOX b{{kBig, kBig, kBig}, {-kBig, -kBig, -kBig}};
    for (const D3DVECTOR& p : positions_) mergePoint(b, p);
    *box = b;
    return D3DRM_OK;
}

HRESULT IDirect3DRMMeshBuilder::SetQuality(D3DRMRENDERQUALITY quality) {
    quality_ = quality;
    // The cached groups carry a copy of quality_, so they must be rebuilt.
    Changed();
    return D3DRM_OK;
}

HRESULT IDirect3DRMMeshBuilder::Load(const std::string& path, D3DRMLOADOPTIONS) {
    // Read into a scratch builder first, so that a damaged file changes nothing.
    IDirect3DRMMeshBuilder* scratch = new IDirect3DRMMeshBuilder();
    HRESULT r = XFileReader::Read(path, scratch);
    if (r == D3DRM_OK) {
        Clear();
        positions_ = std::move(scratch->positions_);
        uvs_ = std::move(scratch->uvs_);
        normals_ = std::move(scratch->normals_);
        faces_ = std::move(scratch->faces_);
        // The faces brought their references along. The scratch builder must be left without
        // faces, or its destructor would release the same references again; a moved-from vector is
        // not promised to be empty.
        scratch->faces_.clear();
        Changed();
    }
    scratch->Release();
    return r;
}

HRESULT IDirect3DRMMeshBuilder::Save(const std::string& path, D3DRMXOFFORMAT format,
                                     D3DRMSAVEOPTIONS save) const {
    if (format != D3DRMXOF_TEXT) return D3DRMERR_BADVALUE;
    return XFileWriter::Write(path, *this, save);
}
