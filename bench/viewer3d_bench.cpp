// A frame of 30,000 cubes (360,000 triangles, each cube a mesh in a frame of
// its own) at 1280 x 1024 through the retained 3D layer, against one bare
// OpenGL draw of the same triangles from a single vertex buffer, both on the
// same software rasteriser and both read back. The scene turns a little each
// frame, as while navigating. Ours is the iteration time; the reference
// measured in the same iterations is ref_ms, and ratio is ours / reference.
// Target: within 1.5.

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

#include <chrono>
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
        IDirect3DRMLight* l = nullptr;
        rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 0.4f, 0.4f, 0.4f, &l);
        root->AddLight(l);
        l->Release();
        rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 0.6f, 0.6f, 0.6f, &l);
        root->AddLight(l);
        l->Release();
        DirectDrawCreateClipper(0, &clipper, nullptr);
        rm->CreateDeviceFromClipper(clipper, nullptr, kWidth, kHeight, &device);
        device->SetQuality(D3DRMRENDER_GOURAUD);
        rm->CreateViewport(device, camera, 0, 0, kWidth, kHeight, &viewport);
        viewport->SetField(0.035f);
        viewport->SetFront(0.1f);
        viewport->SetBack(5000);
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

// The same triangles, in one buffer, drawn by one call.
struct Bare {
    QOpenGLContext context;
    QOffscreenSurface surface;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    QOpenGLShaderProgram program;
    QOpenGLBuffer vbo;
    int vertexCount = 0;
    float angle = 0;

    Bare() {
        QSurfaceFormat format;
        format.setDepthBufferSize(24);
        context.setFormat(format);
        context.create();
        surface.setFormat(context.format());
        surface.create();
        context.makeCurrent(&surface);
        QOpenGLFramebufferObjectFormat f;
        f.setAttachment(QOpenGLFramebufferObject::Depth);
        fbo = std::make_unique<QOpenGLFramebufferObject>(QSize(kWidth, kHeight), f);
        program.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertex);
        program.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragment);
        program.bindAttributeLocation("aPos", 0);
        program.bindAttributeLocation("aNormal", 1);
        program.link();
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
        context.makeCurrent(&surface);
        fbo->bind();
        auto* gl = context.functions();
        gl->glViewport(0, 0, kWidth, kHeight);
        gl->glEnable(GL_DEPTH_TEST);
        gl->glEnable(GL_CULL_FACE);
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
        QImage image = fbo->toImage(true);
        benchmark::DoNotOptimize(image.constBits());
        fbo->release();
        context.doneCurrent();
    }
};

void BM_Frame30000Cubes(benchmark::State& state) {
    Retained ours;
    Bare bare;
    ours.frame();  // builds the buffers once, as the first paint does
    bare.frame();
    double refTotal = 0;
    double oursTotal = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ours.frame();
        double o = since(t0);
        auto r0 = Clock::now();
        bare.frame();
        double r = since(r0);
        state.SetIterationTime(o);
        oursTotal += o;
        refTotal += r;
    }
    double n = double(state.iterations());
    state.counters["ref_ms"] = refTotal / n * 1000;
    state.counters["ratio"] = oursTotal / refTotal;
}
BENCHMARK(BM_Frame30000Cubes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
