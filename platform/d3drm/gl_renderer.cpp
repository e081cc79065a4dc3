/*
 * Draws the tree under a root frame as a camera sees it. render brings the lights into camera
 * space, then takes each child of the root as a unit: it compares a signature with the stored one,
 * lets buildSubtree refill the buffers when they differ, and draws the batches with a program from
 * programFor and a texture from textureFor. Programs and textures are kept for the renderer's
 * lifetime, while subtrees not met in a render are dropped. The OpenGL context must be current
 * throughout, in the destructor too.
 */
#include "platform/d3drm/detail/gl_renderer.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cstring>

#include "platform/d3drm/detail/matrix_math.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_light.h"
#include "platform/d3drm/i_direct3drm_material.h"
#include "platform/d3drm/i_direct3drm_texture.h"

namespace vantrel::d3drm {

namespace {

// Sizes the light arrays and so limits the LIGHTS constant compiled into the shaders.
constexpr int kMaxLights = 8;

// Ambient, then each directional light on the (left-handed) camera-space
// normal, with the material's shine and glow.
const char* const kLighting = R"(
uniform vec3 uAmbient;
#if LIGHTS > 0
uniform vec3 uLightDir[LIGHTS];
uniform vec3 uLightColor[LIGHTS];
#endif
uniform vec3 uEmissive;
uniform vec3 uSpecular;
uniform float uPower;
vec3 lightColour(vec3 n, vec3 p, vec3 base) {
    vec3 c = uEmissive + uAmbient * base;
#if LIGHTS > 0
#ifdef SPECULAR
    vec3 v = normalize(-p);
#endif
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 l = -uLightDir[i];
        float d = max(dot(n, l), 0.0);
        c += base * uLightColor[i] * d;
#ifdef SPECULAR
        if (d > 0.0)
            c += uSpecular * uLightColor[i] * pow(max(dot(n, normalize(l + v)), 0.0), uPower);
#endif
    }
#endif
    return c;
}
)";

// Smooth lighting is worked out here, per vertex, and interpolated. For flat shading the
// camera-space position is passed on instead, and the fragment shader does the lighting.
const char* const kVertex = R"(
attribute vec3 aPos;
attribute vec3 aNormal;
attribute vec2 aUV;
attribute vec4 aColor;
uniform mat4 uModelView;
uniform mat3 uNormalMatrix;
uniform mat4 uProjection;
varying vec3 vColor;
#ifdef FLAT
varying vec3 vPos;
#endif
#ifdef TEXTURED
varying vec2 vUV;
#endif
void main() {
    vec4 p = uModelView * vec4(aPos, 1.0);
#ifdef FLAT
    vPos = p.xyz;
#endif
#ifdef TEXTURED
    vUV = aUV;
#endif
#if defined(LIT) && !defined(FLAT)
    vColor = lightColour(normalize(uNormalMatrix * aNormal), p.xyz, aColor.rgb);
#else
    vColor = aColor.rgb;
#endif
    // The camera looks along +z; OpenGL's eye looks along -z.
    gl_Position = uProjection * vec4(p.x, p.y, -p.z, 1.0);
}
)";

// Flat shading takes the face normal from the screen derivatives of the position, so the stored
// vertex normals play no part. vPos runs from the eye to the surface, so a normal with a positive
// dot product points away and is turned round; the order of the derivatives then does not matter.
// The light is clamped before the texture is multiplied in.
const char* const kFragment = R"(
uniform sampler2D uTexture;
varying vec3 vColor;
#ifdef FLAT
varying vec3 vPos;
#endif
#ifdef TEXTURED
varying vec2 vUV;
#endif
void main() {
    vec3 c = vColor;
#if defined(LIT) && defined(FLAT)
    vec3 n = normalize(cross(dFdx(vPos), dFdy(vPos)));
    if (dot(n, vPos) > 0.0) n = -n;
    c = lightColour(n, vPos, vColor);
#endif
    vec4 colour = vec4(clamp(c, 0.0, 1.0), 1.0);
#ifdef TEXTURED
    colour *= texture2D(uTexture, vUV);
#endif
    gl_FragColor = colour;
}
)";

// QMatrix4x4 reads its values row by row and multiplies column vectors, so the row-vector matrix
// is transposed: the translation in m[3][0] to m[3][2] ends up in the last column.
QMatrix4x4 toColumnForm(const D3DRMMATRIX4D m) {
    return QMatrix4x4(&m[0][0]).transposed();
}

// Packs sixteen floats into eight words by their bits. The comparison is thus exact, with no
// tolerance: the smallest change of a transform counts as a change.
void pushMatrix(std::vector<std::uint64_t>& sig, const D3DRMMATRIX4D m) {
    std::uint32_t bits[16];
    std::memcpy(bits, &m[0][0], sizeof bits);
    for (int i = 0; i < 16; i += 2) sig.push_back(std::uint64_t(bits[i]) << 32 | bits[i + 1]);
}

// What a subtree's batches depend on: its frames' transforms and visuals.
void signature(IDirect3DRMFrame* f, bool top, std::vector<std::uint64_t>& sig) {
    sig.push_back(f->Serial());
    // The top frame's own transform is left out because render applies it at draw time. Moving a
    // top frame keeps its buffers; moving a frame below it rebuilds them.
    if (!top) {
        D3DRMMATRIX4D m;
        f->GetTransform(m);
        pushMatrix(sig, m);
    }
    // The counts mark where each list ends, so that trees of different shape do not flatten to the
    // same sequence.
    sig.push_back(f->Visuals().size());
    for (IDirect3DRMVisual* v : f->Visuals()) {
        sig.push_back(v->Serial());
        sig.push_back(v->Version());
    }
    sig.push_back(f->Children().size());
    for (IDirect3DRMFrame* c : f->Children()) signature(c, false, sig);
}

// Swaps the order to red in the low byte and makes the colour opaque: 0xFF112233 becomes
// 0xFF332211, which lies in little-endian memory as 11 22 33 FF, the byte order OpenGL is told to
// read.
std::uint32_t packColor(D3DCOLOR c) {
    std::uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    return r | g << 8 | b << 16 | 0xFFu << 24;
}

// The lights of one render, with directions in camera space. Ambient light has no slot of its own
// and does not count towards the limit.
struct Lights {
    float ambient[3] = {0, 0, 0};
    int count = 0;
    QVector3D direction[kMaxLights];
    QVector3D color[kMaxLights];
};

// Walks the frame and its descendants, carrying the world matrix down. parentWorld must not
// contain the frame's own transform, since that is multiplied in here.
void gatherLights(IDirect3DRMFrame* f, const D3DRMMATRIX4D parentWorld, const D3DRMMATRIX4D view,
                  Lights& out) {
    D3DRMMATRIX4D local, world;
    f->GetTransform(local);
    multiply(world, local, parentWorld);
    for (IDirect3DRMLight* l : f->Lights()) {
        D3DCOLOR c = l->GetColor();
        float r = D3DRMColorGetRed(c), g = D3DRMColorGetGreen(c), b = D3DRMColorGetBlue(c);
        // Ambient lights add up without a limit on their number; the sum may exceed 1 and is
        // clamped in the fragment shader.
        if (l->GetType() == D3DRMLIGHT_AMBIENT) {
            out.ambient[0] += r;
            out.ambient[1] += g;
            out.ambient[2] += b;
        } else if (out.count < kMaxLights) {
            // A light shines along its frame's +z axis. Normalizing at the end removes any scale
            // in the frame or camera matrices.
            D3DVECTOR d =
                normalized(transformDirection(transformDirection({0, 0, 1}, world), view));
            out.direction[out.count] = QVector3D(d.x, d.y, d.z);
            out.color[out.count] = QVector3D(r, g, b);
            ++out.count;
        }
    }
    for (IDirect3DRMFrame* c : f->Children()) gatherLights(c, world, view, out);
}

// The effective quality: the lesser shading and the device's lighting.
D3DRMRENDERQUALITY effective(D3DRMRENDERQUALITY group, D3DRMRENDERQUALITY device) {
    // A phong group on a gouraud device gives min(2, 1) = 1, gouraud.
    D3DRMRENDERQUALITY shade = std::min(group & D3DRMSHADE_MASK, device & D3DRMSHADE_MASK);
    // Lighting needs both sides to have it on, and any set bit of the mask counts as on.
    D3DRMRENDERQUALITY light =
        (group & D3DRMLIGHT_MASK) && (device & D3DRMLIGHT_MASK) ? D3DRMLIGHT_ON : D3DRMLIGHT_OFF;
    // The fill mode comes from the device alone; the group's is dropped.
    return shade | light | (device & D3DRMFILL_MASK);
}

}  // namespace

GLRenderer::GLRenderer() {
    initializeOpenGLFunctions();
}

// The shaders of one kind of batch, compiled on first use: a software
// rasteriser runs every branch of a shader, so each kind gets only its own.
QOpenGLShaderProgram* GLRenderer::programFor(bool lit, bool flat, bool textured, bool specular,
                                             int lights) {
    // The four flags take bits 0 to 3 and the light count the bits above: lit and textured with
    // two lights is 1 + 4 + 32 = 37.
    int kind =
        (lit ? 1 : 0) | (flat ? 2 : 0) | (textured ? 4 : 0) | (specular ? 8 : 0) | lights << 4;
    std::unique_ptr<QOpenGLShaderProgram>& p = programs_[kind];
    // A program that failed to link stays in the map, so the failure is remembered and not
    // compiled again for each batch.
    if (p) return p->isLinked() ? p.get() : nullptr;
    p = std::make_unique<QOpenGLShaderProgram>();
    // The version line has to come before any other shader code, so the head is put in front of
    // both sources.
    std::string head = "#version 120\n";
    if (lit) head += "#define LIT\n";
    if (flat) head += "#define FLAT\n";
    if (textured) head += "#define TEXTURED\n";
    if (specular) head += "#define SPECULAR\n";
    head += "#define LIGHTS " + std::to_string(lights) + "\n";
    p->addShaderFromSourceCode(QOpenGLShader::Vertex, (head + kLighting + kVertex).c_str());
    p->addShaderFromSourceCode(QOpenGLShader::Fragment, (head + kLighting + kFragment).c_str());
    // Locations take effect at the next link, so they are bound before it. The numbers must match
    // the attribute arrays set up in render.
    p->bindAttributeLocation("aPos", 0);
    p->bindAttributeLocation("aNormal", 1);
    p->bindAttributeLocation("aUV", 2);
    p->bindAttributeLocation("aColor", 3);
    return p->link() ? p.get() : nullptr;
}

GLRenderer::~GLRenderer() {
    // Texture names are plain numbers that nothing else frees; deleting them needs the context
    // current.
    for (auto& [serial, t] : textures_) glDeleteTextures(1, &t.id);
}

void GLRenderer::clear(const ViewSetup& view, D3DCOLOR background) {
    // The view counts y from the top and OpenGL from the bottom: with a target 600 high, y = 100
    // and height 200 start at 300.
    glViewport(view.x, view.targetHeight - view.y - view.height, view.width, view.height);
    // glClear ignores the viewport, so without the scissor it would wipe the whole target.
    glEnable(GL_SCISSOR_TEST);
    glScissor(view.x, view.targetHeight - view.y - view.height, view.width, view.height);
    glClearColor(D3DRMColorGetRed(background), D3DRMColorGetGreen(background),
                 D3DRMColorGetBlue(background), 1.0f);
    // Clearing the depth buffer obeys the depth mask, so writing must be on.
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// Merges the geometry of the frame, and of its descendants if asked, into one batch per distinct
// key. Vertices are stored in the top frame's coordinates, so that a single model-view matrix
// serves them all.
void GLRenderer::buildSubtree(IDirect3DRMFrame* top, Subtree& s, bool withChildren) {
    s.batches.clear();
    // The raw pointers stay good while the vector grows, because the batches themselves are held
    // by unique_ptr.
    std::map<BatchKey, Batch*> byKey;
    struct Item {
        IDirect3DRMFrame* frame;
        bool top;
        // The parent's transform into the top frame's coordinates; the frame's own is multiplied
        // in when the item is taken off the stack.
        D3DRMMATRIX4D toTop;
    };
    std::vector<Item> stack;
    Item first{top, true, {}};
    setIdentity(first.toTop);
    stack.push_back(first);
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        D3DRMMATRIX4D m;
        if (it.top) {
            // The top frame's own transform is left out here as it is in the signature.
            setIdentity(m);
        } else {
            D3DRMMATRIX4D local;
            it.frame->GetTransform(local);
            multiply(m, local, it.toTop);
        }
        float nm[3][3];
        // Normals need the inverse transpose: under an uneven scale the plain matrix would tilt
        // them off the surface.
        normalMatrix(nm, m);
        for (IDirect3DRMVisual* v : it.frame->Visuals()) {
            for (const D3DRMRenderGroup& g : v->RenderGroups()) {
                if (g.indices.empty()) continue;
                BatchKey key;
                key.texture = g.texture ? g.texture->Serial() : 0;
                if (g.material) {
                    D3DVECTOR e = g.material->GetEmissive(), sp = g.material->GetSpecular();
                    key.emissive[0] = e.x, key.emissive[1] = e.y, key.emissive[2] = e.z;
                    key.specular[0] = sp.x, key.specular[1] = sp.y, key.specular[2] = sp.z;
                    key.power = g.material->GetPower();
                }
                // The group's own quality, not yet combined with the device's, so a change of
                // device quality needs no rebuild.
                key.quality = g.quality;
                Batch*& b = byKey[key];
                if (!b) {
                    s.batches.push_back(std::make_unique<Batch>());
                    b = s.batches.back().get();
                    b->key = key;
                    b->texture = g.texture;
                }
                // Group indices count from the group's own first vertex. If the batch already
                // holds 4 vertices, indices 0, 1, 2 become 4, 5, 6.
                auto base = std::uint32_t(b->vertices.size());
                std::uint32_t groupColor = packColor(g.color);
                for (const D3DRMVERTEX& src : g.vertices) {
                    Vertex out;
                    D3DVECTOR p = transformPoint(src.position, m);
                    const D3DVECTOR& n = src.normal;
                    out.position[0] = p.x, out.position[1] = p.y, out.position[2] = p.z;
                    out.normal[0] = n.x * nm[0][0] + n.y * nm[1][0] + n.z * nm[2][0];
                    out.normal[1] = n.x * nm[0][1] + n.y * nm[1][1] + n.z * nm[2][1];
                    out.normal[2] = n.x * nm[0][2] + n.y * nm[1][2] + n.z * nm[2][2];
                    out.uv[0] = src.tu, out.uv[1] = src.tv;
                    out.color = groupColor;
                    b->vertices.push_back(out);
                }
                for (unsigned i : g.indices) b->indices.push_back(base + i);
            }
        }
        if (!withChildren) break;
        for (IDirect3DRMFrame* c : it.frame->Children()) {
            Item child{c, false, {}};
            // Hands this frame's finished matrix down as the child's starting point.
            copyMatrix(child.toTop, m);
            stack.push_back(child);
        }
    }
    for (auto& b : s.batches) {
        b->vbo = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::VertexBuffer);
        b->ibo = std::make_unique<QOpenGLBuffer>(QOpenGLBuffer::IndexBuffer);
        b->vbo->create();
        b->vbo->bind();
        b->vbo->allocate(b->vertices.data(), int(b->vertices.size() * sizeof(Vertex)));
        b->ibo->create();
        b->ibo->bind();
        b->ibo->allocate(b->indices.data(), int(b->indices.size() * sizeof(std::uint32_t)));
        // Kept apart because the index vector is emptied below, while drawing still needs the
        // count.
        b->indexCount = int(b->indices.size());
        b->vertices = {};
        b->indices = {};
    }
}

// Uploads a texture on first use, brings its filters up to date and leaves it bound. render relies
// on that binding and does not use the returned name.
unsigned GLRenderer::textureFor(IDirect3DRMTexture* t, D3DRMTEXTUREQUALITY q) {
    GpuTexture& g = textures_[t->Serial()];
    bool mip = q >= D3DRMTEXTURE_MIPNEAREST;
    if (!g.id) {
        glGenTextures(1, &g.id);
        glBindTexture(GL_TEXTURE_2D, g.id);
        std::vector<std::uint32_t> rgba(t->Pixels().size());
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = packColor(t->Pixels()[i]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Rows from the top: texture coordinate v = 0 is the top row.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->Width(), t->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else {
        glBindTexture(GL_TEXTURE_2D, g.id);
    }
    // The mipmap chain is made when a quality first needs it; without one, a mipmap filter leaves
    // the texture incomplete. The texture must already be bound.
    if (mip && !g.mipmapped) {
        glGenerateMipmap(GL_TEXTURE_2D);
        g.mipmapped = true;
    }
    // The filter starts at -1, so the first call sets it in any case. That matters because
    // OpenGL's default minifying filter expects mipmaps.
    if (g.filter != int(q)) {
        static const GLint minFilter[] = {GL_NEAREST,
                                          GL_LINEAR,
                                          GL_NEAREST_MIPMAP_NEAREST,
                                          GL_NEAREST_MIPMAP_LINEAR,
                                          GL_LINEAR_MIPMAP_NEAREST,
                                          GL_LINEAR_MIPMAP_LINEAR};
        // Magnifying has no mipmap modes, so each quality maps to its filter within a level.
        static const GLint magFilter[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST,
                                          GL_NEAREST, GL_LINEAR, GL_LINEAR};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter[q]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter[q]);
        g.filter = int(q);
    }
    return g.id;
}

void GLRenderer::render(IDirect3DRMFrame* root, IDirect3DRMFrame* camera, const ViewSetup& v) {
    if (!root || !camera || v.width <= 0 || v.height <= 0) return;
    D3DRMMATRIX4D cameraWorld, view, rootWorld;
    camera->WorldTransform(cameraWorld);
    // Nothing is drawn if the camera's matrix cannot be inverted, for example when it is scaled to
    // zero on one axis.
    if (!invertAffine(view, cameraWorld)) return;
    root->WorldTransform(rootWorld);
    D3DRMMATRIX4D rootParent;
    // gatherLights multiplies in the root's own transform, so it is given the parent's world
    // matrix, or identity when there is no parent.
    setIdentity(rootParent);
    if (root->Parent()) root->Parent()->WorldTransform(rootParent);

    Lights lights;
    gatherLights(root, rootParent, view, lights);

    glViewport(v.x, v.targetHeight - v.y - v.height, v.width, v.height);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Front faces are clockwise on the screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    // The field applies to the longer side, at the front plane. A view of 800 x 600 with field 0.5
    // gives right = 0.5 and top = 0.375, which keeps pixels square.
    float s = float(std::max(v.width, v.height));
    float right = v.field * float(v.width) / s, top = v.field * float(v.height) / s;
    QMatrix4x4 projection;
    if (v.orthographic)
        projection.ortho(-right, right, -top, top, v.front, v.back);
    else
        projection.frustum(-right, right, -top, top, v.front, v.back);

    for (int i = 0; i < 4; ++i) glEnableVertexAttribArray(GLuint(i));
    QOpenGLShaderProgram* bound = nullptr;

    // Marks for the sweep at the end: entries not met below belong to frames that have left the
    // tree or have nothing to draw.
    for (auto& [serial, st] : subtrees_) st.used = false;
    std::vector<IDirect3DRMFrame*> tops(root->Children().begin(), root->Children().end());
    // The root goes last, as a unit of its own.
    tops.push_back(root);
    for (IDirect3DRMFrame* top : tops) {
        bool isRoot = top == root;
        std::vector<std::uint64_t> sig;
        if (isRoot) {
            // The root's own visuals only; its children are drawn as tops.
            if (root->Visuals().empty()) continue;
            // Covers just what is built for the root. Its children have entries of their own, so
            // changes in them leave this one alone.
            sig.push_back(root->Serial());
            for (IDirect3DRMVisual* vis : root->Visuals()) {
                sig.push_back(vis->Serial());
                sig.push_back(vis->Version());
            }
        } else {
            signature(top, true, sig);
        }
        Subtree& st = subtrees_[top->Serial()];
        st.used = true;
        // A new entry has an empty signature, which never equals a computed one, so it is built
        // the first time.
        if (st.signature != sig) {
            buildSubtree(top, st, !isRoot);
            st.signature = std::move(sig);
        }
        D3DRMMATRIX4D topWorld, modelView;
        if (isRoot)
            copyMatrix(topWorld, rootWorld);
        else
            top->WorldTransform(topWorld);
        // Row vectors read left to right: first to the world, then to the camera.
        multiply(modelView, topWorld, view);
        QMatrix4x4 mv = toColumnForm(modelView);
        for (auto& b : st.batches) {
            D3DRMRENDERQUALITY q = effective(b->key.quality, v.deviceQuality);
            bool lit = (q & D3DRMLIGHT_MASK) != 0;
            bool flat = (q & D3DRMSHADE_MASK) == D3DRMSHADE_FLAT;
            bool textured = b->texture != nullptr;
            // The shine is compiled in just where it could show, as it costs a pow for each light.
            bool specular =
                lit && b->key.power > 0 &&
                (b->key.specular[0] > 0 || b->key.specular[1] > 0 || b->key.specular[2] > 0);
            QOpenGLShaderProgram* program =
                programFor(lit, flat, textured, specular, lit ? lights.count : 0);
            // A batch without a usable program is left out and the rest are still drawn.
            if (!program) continue;
            // Uniform values belong to a program. Those set here stay the same for the whole
            // render and are needed once after each switch; those below change with the subtree or
            // batch.
            if (program != bound) {
                program->bind();
                bound = program;
                program->setUniformValue("uProjection", projection);
                program->setUniformValue(
                    "uAmbient", QVector3D(lights.ambient[0], lights.ambient[1], lights.ambient[2]));
                // An unlit program lacks these uniforms, and setting a name that is not there has
                // no effect.
                if (lights.count > 0) {
                    program->setUniformValueArray("uLightDir", lights.direction, lights.count);
                    program->setUniformValueArray("uLightColor", lights.color, lights.count);
                }
                program->setUniformValue("uTexture", 0);
            }
            program->setUniformValue("uModelView", mv);
            program->setUniformValue("uNormalMatrix", mv.normalMatrix());
            program->setUniformValue(
                "uEmissive", QVector3D(b->key.emissive[0], b->key.emissive[1], b->key.emissive[2]));
            program->setUniformValue(
                "uSpecular", QVector3D(b->key.specular[0], b->key.specular[1], b->key.specular[2]));
            program->setUniformValue("uPower", b->key.power);
            if (textured) {
                // Unit 0 is the one uTexture was set to.
                glActiveTexture(GL_TEXTURE0);
                textureFor(b->texture, v.textureQuality);
            }
            // The attribute calls below take their data from the buffer bound at that moment, so
            // binding comes first; their last values are offsets and strides within Vertex.
            b->vbo->bind();
            b->ibo->bind();
            program->setAttributeBuffer(0, GL_FLOAT, offsetof(Vertex, position), 3, sizeof(Vertex));
            program->setAttributeBuffer(1, GL_FLOAT, offsetof(Vertex, normal), 3, sizeof(Vertex));
            program->setAttributeBuffer(2, GL_FLOAT, offsetof(Vertex, uv), 2, sizeof(Vertex));
            // GL_TRUE maps the bytes 0 to 255 onto 0.0 to 1.0, so 128 arrives as about 0.502.
            glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, color)));
            glDrawElements(GL_TRIANGLES, b->indexCount, GL_UNSIGNED_INT, nullptr);
        }
    }
    // Leaves no arrays, program or buffers of this renderer bound for whatever draws next in the
    // same context.
    for (int i = 0; i < 4; ++i) glDisableVertexAttribArray(GLuint(i));
    if (bound) bound->release();
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
    QOpenGLBuffer::release(QOpenGLBuffer::IndexBuffer);
    for (auto it = subtrees_.begin(); it != subtrees_.end();)
        it = it->second.used ? std::next(it) : subtrees_.erase(it);
}

}  // namespace vantrel::d3drm
