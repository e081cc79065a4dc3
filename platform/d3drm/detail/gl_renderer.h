#pragma once

// Private: draws a frame tree with OpenGL. Everything under each child of
// the root is gathered into a few vertex buffers (by texture, material and
// quality) in the child's own coordinates and kept until that subtree
// changes, so that turning or moving a whole scene redraws without rebuilding.

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/d3drm/d3drm_types.h"

class IDirect3DRMFrame;
class IDirect3DRMMaterial;
class IDirect3DRMTexture;

namespace vantrel::d3drm {

struct ViewSetup {
    int x = 0, y = 0, width = 0, height = 0;  // in the target, y from the top
    int targetHeight = 0;
    float field = 0.5f, front = 1, back = 100;
    bool orthographic = false;
    D3DRMRENDERQUALITY deviceQuality = D3DRMRENDER_GOURAUD;
    D3DRMTEXTUREQUALITY textureQuality = D3DRMTEXTURE_NEAREST;
};

class GLRenderer : protected QOpenGLFunctions {
  public:
    GLRenderer();
    ~GLRenderer();
    void clear(const ViewSetup& view, D3DCOLOR background);
    void render(IDirect3DRMFrame* root, IDirect3DRMFrame* camera, const ViewSetup& view);

  private:
    struct Vertex {
        float position[3];
        float normal[3];
        float uv[2];
        std::uint32_t color;  // bytes r, g, b, a
    };
    struct BatchKey {
        std::uint64_t texture = 0;
        float emissive[3] = {0, 0, 0};
        float specular[3] = {0, 0, 0};
        float power = 0;
        D3DRMRENDERQUALITY quality = 0;
        auto tie() const {
            return std::make_tuple(texture, emissive[0], emissive[1], emissive[2], specular[0],
                                   specular[1], specular[2], power, quality);
        }
        bool operator<(const BatchKey& o) const { return tie() < o.tie(); }
    };
    struct Batch {
        BatchKey key;
        IDirect3DRMTexture* texture = nullptr;  // valid while the subtree is unchanged
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices;
        std::unique_ptr<QOpenGLBuffer> vbo, ibo;
        int indexCount = 0;
    };
    struct Subtree {
        std::vector<std::uint64_t> signature;
        std::vector<std::unique_ptr<Batch>> batches;
        bool used = false;
    };
    struct GpuTexture {
        unsigned id = 0;
        bool mipmapped = false;
        int filter = -1;
    };

    void buildSubtree(IDirect3DRMFrame* top, Subtree& s, bool withChildren);
    unsigned textureFor(IDirect3DRMTexture* t, D3DRMTEXTUREQUALITY q);

    QOpenGLShaderProgram* programFor(bool lit, bool flat, bool textured, bool specular, int lights);

    std::map<int, std::unique_ptr<QOpenGLShaderProgram>> programs_;
    std::map<std::uint64_t, Subtree> subtrees_;
    std::map<std::uint64_t, GpuTexture> textures_;
};

}  // namespace vantrel::d3drm
