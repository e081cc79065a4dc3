#pragma once

#include <string>
#include <vector>

#include "platform/d3drm/i_direct3drm_visual.h"

class IDirect3DRMFrame;
class IDirect3DRMMesh;

// Faces over shared vertex positions and normals, each face with its own
// colour, material and texture: the form meshes are merged, given normals
// and read from and written to mesh files in. A face holds a reference on
// its material and texture.
class IDirect3DRMMeshBuilder : public IDirect3DRMVisual {
  public:
    struct FaceVertex {
        unsigned position = 0;
        unsigned normal = 0;
    };
    struct Face {
        std::vector<FaceVertex> vertices;  // clockwise seen from the front
        D3DCOLOR color = 0xFFFFFFFF;
        IDirect3DRMMaterial* material = nullptr;
        IDirect3DRMTexture* texture = nullptr;
    };

    // Adds every group of the mesh as faces.
    HRESULT AddMesh(IDirect3DRMMesh* mesh);
    // Adds every visual of the frame and its descendants, placed by their
    // frames' transforms relative to the frame's parent.
    HRESULT AddFrame(IDirect3DRMFrame* frame);
    // Gives every position the average of the normals of the faces on it.
    HRESULT GenerateNormals();
    HRESULT CreateMesh(IDirect3DRMMesh** out);
    HRESULT GetBox(D3DRMBOX* box) const;
    HRESULT SetQuality(D3DRMRENDERQUALITY quality);
    D3DRMRENDERQUALITY GetQuality() const { return quality_; }

    // Reads a text mesh file (the first mesh builder's worth of it: every
    // mesh in it, placed by its frames), replacing the contents.
    HRESULT Load(const std::string& path, D3DRMLOADOPTIONS options);
    // Writes a text mesh file; only D3DRMXOF_TEXT is supported.
    HRESULT Save(const std::string& path, D3DRMXOFFORMAT format, D3DRMSAVEOPTIONS save) const;

    // --- building
    unsigned AddPosition(D3DVECTOR p, D3DVALUE tu = 0, D3DVALUE tv = 0);
    unsigned AddNormal(D3DVECTOR n);
    // Takes references on the face's material and texture.
    void AddFace(Face face);

    const std::vector<D3DVECTOR>& Positions() const { return positions_; }
    const std::vector<D3DVECTOR>& Normals() const { return normals_; }
    // Texture coordinates, one pair per position.
    const std::vector<std::pair<D3DVALUE, D3DVALUE>>& TextureCoordinates() const { return uvs_; }
    const std::vector<Face>& Faces() const { return faces_; }

    const D3DRMRenderGroups& RenderGroups() override;

  private:
    friend class IDirect3DRM;
    IDirect3DRMMeshBuilder() = default;
    ~IDirect3DRMMeshBuilder() override;
    void* Interface(REFIID iid) override;
    void Clear();
    void AddFrameAt(IDirect3DRMFrame* frame, const D3DRMMATRIX4D toTop);
    void AddGroups(const D3DRMRenderGroups& groups, const D3DRMMATRIX4D m);

    std::vector<D3DVECTOR> positions_;
    std::vector<std::pair<D3DVALUE, D3DVALUE>> uvs_;
    std::vector<D3DVECTOR> normals_;
    std::vector<Face> faces_;
    D3DRMRENDERQUALITY quality_ = D3DRMRENDER_GOURAUD;
    D3DRMRenderGroups groupCache_;
    std::uint64_t cacheVersion_ = 0;
};
