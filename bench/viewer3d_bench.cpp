// A frame of 30,000 cubes (360,000 triangles, each cube a mesh in a frame of
// its own) at 1280 x 1024 through the retained 3D layer, against one bare
// OpenGL draw of the same triangles from a single vertex buffer, both on the
// same software rasteriser and both read back. The scene turns a little each
// frame, as while navigating. Ours is the iteration time; the reference
// measured in the same iterations is ref_ms, and ratio is ours / reference.
// Target: within 1.5.
//
// Then the frame of the BAL Ladybug project (7,776 points and 49 stations)
// as the project viewer builds and draws it, against one bare draw of the
// same triangles from one buffer (target: within 1.3); and a frame after
// one point moved, against the frame of the unchanged scene.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QMatrix4x4>
#include <QOffscreenSurface>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_device.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_light.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_viewport.h"
#include "platform/d3drm/i_direct_draw_clipper.h"
#include "platform/d3drm/testdata/unit_cube.h"
#include "processing/testdata/bal_project.h"
#include "viewer3d/x_scene_maker.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 1024, kSide = 30;  // 30 x 30 x ~34 cubes
constexpr int kCubes = 30000;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

D3DVECTOR cubeCentre(int i) {
    return {float(i % kSide) - kSide / 2.0f, float((i / kSide) % kSide) - kSide / 2.0f,
            float(i / (kSide * kSide)) - 17.0f};
}

// An ambient light and a headlight on a root.
void addLights(IDirect3DRM* rm, IDirect3DRMFrame* root) {
    IDirect3DRMLight* l = nullptr;
    rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 0.4f, 0.4f, 0.4f, &l);
    root->AddLight(l);
    l->Release();
    rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 0.6f, 0.6f, 0.6f, &l);
    root->AddLight(l);
    l->Release();
}

// A device in memory with a viewport through the camera.
void openView(IDirect3DRM* rm, IDirect3DRMFrame* camera, int width, int height, float back,
              IDirectDrawClipper*& clipper, IDirect3DRMDevice*& device,
              IDirect3DRMViewport*& viewport) {
    DirectDrawCreateClipper(0, &clipper, nullptr);
    rm->CreateDeviceFromClipper(clipper, nullptr, width, height, &device);
    device->SetQuality(D3DRMRENDER_GOURAUD);
    rm->CreateViewport(device, camera, 0, 0, width, height, &viewport);
    viewport->SetField(0.035f);
    viewport->SetFront(0.1f);
    viewport->SetBack(back);
}

struct Retained {
    IDirect3DRM* rm = nullptr;
    IDirect3DRMFrame* root = nullptr;
    IDirect3DRMFrame* camera = nullptr;
    IDirect3DRMFrame* scene = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    IDirect3DRMDevice* device = nullptr;
    IDirect3DRMViewport* viewport = nullptr;

    Retained() {
        Direct3DRMCreate(&rm);
        rm->CreateFrame(nullptr, &root);
        rm->CreateFrame(root, &camera);
        rm->CreateFrame(root, &scene);
        camera->AddTranslation(D3DRMCOMBINE_REPLACE, 0, 0, -60);
        for (int i = 0; i < kCubes; ++i) {
            IDirect3DRMFrame* f = nullptr;
            rm->CreateFrame(scene, &f);
            f->AddTranslation(D3DRMCOMBINE_REPLACE, cubeCentre(i).x, cubeCentre(i).y,
                              cubeCentre(i).z);
            IDirect3DRMMesh* m = nullptr;
            rm->CreateMesh(&m);
            vantrel::d3drm::testdata::addCube(m, {0, 0, 0}, 0.6f, 0xFFC08040);
            f->AddVisual(m);
            m->Release();
            f->Release();
        }
        addLights(rm, root);
        openView(rm, camera, kWidth, kHeight, 5000, clipper, device, viewport);
    }
    ~Retained() {
        viewport->Release();
        device->Release();
        clipper->Release();
        scene->Release();
        camera->Release();
        root->Release();
        rm->Release();
    }
    void frame() {
        scene->AddRotation(D3DRMCOMBINE_AFTER, 0, 1, 0, 0.01f);
        viewport->Clear();
        viewport->Render(root);
        device->Update();
    }
};

const char* const kVertex = R"(#version 120
attribute vec3 aPos;
attribute vec3 aNormal;
uniform mat4 uMvp;
uniform mat3 uNormalMatrix;
varying vec3 vColor;
void main() {
    vec3 n = normalize(uNormalMatrix * aNormal);
    vColor = vec3(0.75, 0.5, 0.25) * (0.4 + 0.6 * max(n.z, 0.0));
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";
const char* const kFragment = R"(#version 120
varying vec3 vColor;
void main() { gl_FragColor = vec4(vColor, 1.0); }
)";

// A context of its own with an image to draw on and one program, current
// once opened.
struct BareContext {
    QOpenGLContext context;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    QOpenGLShaderProgram program;

    void open(int width, int height, const char* vertex) {
        QSurfaceFormat format;
        format.setDepthBufferSize(24);
        context.setFormat(format);
        context.create();
        surface.setFormat(context.format());
        surface.create();
        context.makeCurrent(&surface);
        QOpenGLFramebufferObjectFormat f;
        f.setAttachment(QOpenGLFramebufferObject::Depth);
        fbo = std::make_unique<QOpenGLFramebufferObject>(QSize(width, height), f);
        program.addShaderFromSourceCode(QOpenGLShader::Vertex, vertex);
        program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
        program.bindAttributeLocation("aPos", 0);
        program.bindAttributeLocation("aNormal", 1);
        program.bindAttributeLocation("aColor", 2);
        program.link();
    }
    // Starts a frame with depth test and back faces culled.
    QOpenGLFunctions* begin(int width, int height) {
        context.makeCurrent(&surface);
        fbo->bind();
        QOpenGLFunctions* gl = context.functions();
        gl->glViewport(0, 0, width, height);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glEnable(GL_CULL_FACE);
        return gl;
    }
    // Ends it, read back as the retained layer's frames are.
    void finish() {
        QImage image = fbo->toImage(true);
        benchmark::DoNotOptimize(image.constBits());
        fbo->release();
        context.doneCurrent();
    }
};

// The same triangles, in one buffer, drawn by one call.
struct Bare : BareContext {
    QOpenGLBuffer vbo;
    int vertexCount = 0;
    float angle = 0;

    Bare() {
        open(kWidth, kHeight, kVertex);
        std::vector<float> data;
        for (int i = 0; i < kCubes; ++i) {
            std::vector<D3DRMVERTEX> v;
            std::vector<unsigned> idx;
            vantrel::d3drm::testdata::cubeGeometry(cubeCentre(i), 0.6f, v, idx);
            for (unsigned k : idx) {
                const D3DRMVERTEX& p = v[k];
                data.insert(data.end(), {p.position.x, p.position.y, -p.position.z, p.normal.x,
                                         p.normal.y, -p.normal.z});
            }
        }
        vertexCount = int(data.size() / 6);
        vbo.create();
        vbo.bind();
        vbo.allocate(data.data(), int(data.size() * sizeof(float)));
        context.doneCurrent();
    }
    ~Bare() {
        context.makeCurrent(&surface);
        vbo.destroy();
        fbo.reset();
        context.doneCurrent();
    }
    void frame() {
        QOpenGLFunctions* gl = begin(kWidth, kHeight);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        angle += 0.01f;
        QMatrix4x4 model, view, projection;
        model.rotate(angle * 57.29578f, 0, 1, 0);
        view.translate(0, 0, -60);
        float right = 0.035f, top = 0.035f * kHeight / kWidth;
        projection.frustum(-right, right, -top, top, 0.1f, 5000);
        program.bind();
        program.setUniformValue("uMvp", projection * view * model);
        program.setUniformValue("uNormalMatrix", (view * model).normalMatrix());
        vbo.bind();
        program.enableAttributeArray(0);
        program.enableAttributeArray(1);
        program.setAttributeBuffer(0, GL_FLOAT, 0, 3, 6 * sizeof(float));
        program.setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(float), 3, 6 * sizeof(float));
        gl->glDrawArrays(GL_TRIANGLES, 0, vertexCount);
        finish();
    }
};

// Times `ours` and then `reference` in each iteration; the iteration time is
// ours. Prints the reference's median (ref_ms) and ours / reference over
// the totals (ratio), the medians and the minima.
template <class Ours, class Reference>
void Compare(benchmark::State& state, Ours ours, Reference reference) {
    std::vector<double> o, r;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours();
        o.push_back(since(t0));
        auto r0 = Clock::now();
        reference();
        r.push_back(since(r0));
        state.SetIterationTime(o.back());
    }
    double oursTotal = 0, refTotal = 0;
    for (size_t i = 0; i < o.size(); ++i) oursTotal += o[i], refTotal += r[i];
    std::sort(o.begin(), o.end());
    std::sort(r.begin(), r.end());
    state.counters["ref_ms"] = r[r.size() / 2] * 1000;
    state.counters["ratio"] = oursTotal / refTotal;
    state.counters["ratio_median"] = o[o.size() / 2] / r[r.size() / 2];
    state.counters["ratio_min"] = o.front() / r.front();
}

void BM_Frame30000Cubes(benchmark::State& state) {
    Retained ours;
    Bare bare;
    ours.frame();  // builds the buffers once, as the first paint does
    bare.frame();
    Compare(
        state, [&] { ours.frame(); }, [&] { bare.frame(); });
}
BENCHMARK(BM_Frame30000Cubes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

constexpr int kViewWidth = 1000, kViewHeight = 800;

// The Ladybug scene as the project viewer holds it: a root made for each
// frame with the camera, the scene centred on its box, an ambient light and
// a headlight.
struct LadybugViewer {
    std::unique_ptr<Project> project = bal_project::LoadLadybug();
    XSceneMaker maker{project.get()};
    IDirect3DRMFrame* scene = nullptr;
    IDirect3DRMFrame* camera = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    IDirect3DRMDevice* device = nullptr;
    IDirect3DRMViewport* viewport = nullptr;
    D3DVECTOR centre{0, 0, 0};
    float extent = 1;

    LadybugViewer() {
        maker.export_ = 0;
        maker.showStations = 1;
        IDirect3DRM* rm = maker.lpD3DRM;
        rm->CreateFrame(nullptr, &scene);
        maker.BuildScene(scene);
        rm->CreateFrame(nullptr, &camera);
        openView(rm, camera, kViewWidth, kViewHeight, 1e5f, clipper, device, viewport);
    }
    ~LadybugViewer() {
        viewport->Release();
        device->Release();
        clipper->Release();
        camera->Release();
        scene->Release();
    }
    void place(D3DVECTOR c, float e) {
        centre = c;
        extent = e;
        camera->AddTranslation(D3DRMCOMBINE_REPLACE, 0, 0, -2.0f * extent);
    }
    void frame(float angle) {
        IDirect3DRM* rm = maker.lpD3DRM;
        IDirect3DRMFrame* root = nullptr;
        rm->CreateFrame(nullptr, &root);
        root->AddChild(camera);
        root->AddChild(scene);
        scene->AddTranslation(D3DRMCOMBINE_REPLACE, -centre.x, -centre.y, -centre.z);
        scene->AddRotation(D3DRMCOMBINE_AFTER, 0, 1, 0, angle);
        addLights(rm, root);
        viewport->Clear();
        viewport->Render(root);
        device->Update();
        root->DeleteChild(scene);
        root->DeleteChild(camera);
        root->Release();
    }
};

const char* const kLitVertex = R"(#version 120
attribute vec3 aPos;
attribute vec3 aNormal;
attribute vec4 aColor;
uniform mat4 uMvp;
uniform mat3 uNormalMatrix;
varying vec3 vColor;
void main() {
    vec3 n = normalize(uNormalMatrix * aNormal);
    vColor = aColor.rgb * (0.4 + 0.6 * max(n.z, 0.0));
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// Every triangle of a scene, in the scene's coordinates, in one buffer with
// one index buffer, drawn by one call.
struct BareScene : BareContext {
    struct Vertex {
        float position[3];
        float normal[3];
        std::uint32_t color;
    };
    QOpenGLBuffer vbo{QOpenGLBuffer::VertexBuffer}, ibo{QOpenGLBuffer::IndexBuffer};
    int indexCount = 0;
    D3DVECTOR middle{0, 0, 0};
    float size = 1;

    static void gather(IDirect3DRMFrame* f, const QMatrix4x4& toScene, std::vector<Vertex>& v,
                       std::vector<std::uint32_t>& idx) {
        for (IDirect3DRMVisual* visual : f->Visuals())
            for (const D3DRMRenderGroup& g : visual->RenderGroups()) {
                auto base = std::uint32_t(v.size());
                std::uint32_t c = ((g.color >> 16) & 0xFF) | (g.color & 0xFF00) |
                                  (g.color & 0xFF) << 16 | 0xFF000000u;
                for (const D3DRMVERTEX& p : g.vertices) {
                    QVector3D at = toScene.map(QVector3D(p.position.x, p.position.y, p.position.z));
                    QVector3D n = toScene.mapVector(QVector3D(p.normal.x, p.normal.y, p.normal.z));
                    v.push_back({{at.x(), at.y(), at.z()}, {n.x(), n.y(), n.z()}, c});
                }
                for (unsigned i : g.indices) idx.push_back(base + i);
            }
        for (IDirect3DRMFrame* c : f->Children()) {
            D3DRMMATRIX4D m;
            c->GetTransform(m);
            gather(c, toScene * QMatrix4x4(&m[0][0]).transposed(), v, idx);
        }
    }

    explicit BareScene(IDirect3DRMFrame* scene) {
        open(kViewWidth, kViewHeight, kLitVertex);
        std::vector<Vertex> v;
        std::vector<std::uint32_t> idx;
        gather(scene, QMatrix4x4(), v, idx);
        // Framed on the scene's box, as the viewer first shows it.
        D3DVECTOR low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
        for (const Vertex& p : v) {
            low = {std::min(low.x, p.position[0]), std::min(low.y, p.position[1]),
                   std::min(low.z, p.position[2])};
            high = {std::max(high.x, p.position[0]), std::max(high.y, p.position[1]),
                    std::max(high.z, p.position[2])};
        }
        middle = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
        size = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
        // The camera looks along +z in the scene; OpenGL's along -z.
        for (Vertex& p : v) p.position[2] = -p.position[2], p.normal[2] = -p.normal[2];
        indexCount = int(idx.size());
        vbo.create();
        vbo.bind();
        vbo.allocate(v.data(), int(v.size() * sizeof(Vertex)));
        ibo.create();
        ibo.bind();
        ibo.allocate(idx.data(), int(idx.size() * sizeof(std::uint32_t)));
        context.doneCurrent();
    }
    ~BareScene() {
        context.makeCurrent(&surface);
        vbo.destroy();
        ibo.destroy();
        fbo.reset();
        context.doneCurrent();
    }
    D3DVECTOR centre() const { return middle; }
    float extent() const { return size; }
    void frame(float angle, float distance) {
        QOpenGLFunctions* gl = begin(kViewWidth, kViewHeight);
        gl->glFrontFace(GL_CW);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        D3DVECTOR c = centre();
        QMatrix4x4 model, view, projection;
        model.rotate(-angle * 57.29578f, 0, 1, 0);
        model.translate(-c.x, -c.y, c.z);
        view.translate(0, 0, -distance);
        float right = 0.035f, top = 0.035f * kViewHeight / kViewWidth;
        projection.frustum(-right, right, -top, top, 0.1f, 1e5f);
        program.bind();
        program.setUniformValue("uMvp", projection * view * model);
        program.setUniformValue("uNormalMatrix", (view * model).normalMatrix());
        vbo.bind();
        ibo.bind();
        program.enableAttributeArray(0);
        program.enableAttributeArray(1);
        program.enableAttributeArray(2);
        program.setAttributeBuffer(0, GL_FLOAT, offsetof(Vertex, position), 3, sizeof(Vertex));
        program.setAttributeBuffer(1, GL_FLOAT, offsetof(Vertex, normal), 3, sizeof(Vertex));
        gl->glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                  reinterpret_cast<const void*>(offsetof(Vertex, color)));
        gl->glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
        finish();
    }
};

void BM_FrameLadybug(benchmark::State& state) {
    LadybugViewer ours;
    BareScene bare(ours.scene);
    ours.place(bare.centre(), bare.extent());
    float angle = 0;
    ours.frame(angle);  // builds the buffers once, as the first paint does
    bare.frame(angle, 2.0f * bare.extent());
    Compare(
        state,
        [&] {
            angle += 0.01f;
            ours.frame(angle);
        },
        [&] { bare.frame(angle, 2.0f * bare.extent()); });
}
BENCHMARK(BM_FrameLadybug)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// A frame after one point moved, against a frame of the unchanged scene
// (the reference).
void BM_FrameLadybugMovePoint(benchmark::State& state) {
    LadybugViewer ours;
    {
        BareScene bare(ours.scene);
        ours.place(bare.centre(), bare.extent());
    }
    auto* point = static_cast<ObjectPoint*>(ours.project->GetObjectPoints()->idAt(100));
    Point3DRandom at;
    point->GetApproximation(at);
    float angle = 0;
    ours.frame(angle);
    int i = 0;
    Compare(
        state,
        [&] {
            double d = 0.001 * (++i % 10);
            point->SetApproximation(Point3DRandom(RandomVariable(at.x().Value() + d),
                                                  RandomVariable(at.y().Value()),
                                                  RandomVariable(at.z().Value())));
            ours.maker.AddPoint(point, ours.scene);
            ours.frame(angle);
        },
        [&] { ours.frame(angle); });
}
BENCHMARK(BM_FrameLadybugMovePoint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The station symbol of the source tree unless one is named.
    setenv("VANTREL_DATA_PATH", VANTREL_VIEWER_DATA, 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
