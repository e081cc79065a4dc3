// Frames drawn by OpenGL: a known scene against its golden image, offscreen
// and in a window.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/d3drm/i_direct3d.h"
#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_device.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_light.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/i_direct3drm_texture.h"
#include "platform/d3drm/i_direct3drm_viewport.h"
#include "platform/d3drm/i_direct_draw_clipper.h"
#include "platform/d3drm/testdata/unit_cube.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_window.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;
const std::filesystem::path kGolden =
    std::filesystem::path(VANTREL_SOURCE_DIR) / "platform/d3drm/testdata/cube_frame.png";

unsigned channel(unsigned rgb, int shift) {
    return (rgb >> shift) & 0xFF;
}

int maxDifference(unsigned a, unsigned b) {
    int d = 0;
    for (int s : {0, 8, 16}) d = std::max(d, std::abs(int(channel(a, s)) - int(channel(b, s))));
    return d;
}

// One unit cube turned to show three faces, the headlight, ambient
// 100, 100, 100 and background 128, 64, 0, as the model viewer lights it;
// optionally a second cube flat on to the camera for the probes.
struct CubeScene {
    IDirect3DRM* rm = nullptr;
    IDirect3DRMFrame* root = nullptr;
    IDirect3DRMFrame* camera = nullptr;
    IDirect3DRMFrame* scene = nullptr;
    IDirect3DRMMesh* mesh = nullptr;
    IDirect3DRMLight* ambient = nullptr;
    IDirect3DRMLight* headlight = nullptr;

    CubeScene() {
        Direct3DRMCreate(&rm);
        rm->CreateFrame(nullptr, &root);
        rm->CreateFrame(root, &camera);
        rm->CreateFrame(root, &scene);
        camera->AddTranslation(D3DRMCOMBINE_REPLACE, 0, 0, -4);
        root->SetSceneBackgroundRGB(128 / 255.0f, 64 / 255.0f, 0);
        rm->CreateMesh(&mesh);
        vantrel::d3drm::testdata::addCube(mesh, {0, 0, 0}, 1);
        scene->AddVisual(mesh);
        scene->AddRotation(D3DRMCOMBINE_REPLACE, 0, 1, 0, 0.6f);
        scene->AddRotation(D3DRMCOMBINE_AFTER, 1, 0, 0, 0.4f);
        rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 100 / 255.0f, 100 / 255.0f, 100 / 255.0f, &ambient);
        rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 155 / 255.0f, 155 / 255.0f, 155 / 255.0f,
                           &headlight);
        root->AddLight(ambient);
        root->AddLight(headlight);
    }
    ~CubeScene() {
        ambient->Release();
        headlight->Release();
        mesh->Release();
        scene->Release();
        camera->Release();
        EXPECT_EQ(root->Release(), 0u);
        EXPECT_EQ(rm->Release(), 0u);
    }
    // Renders on the device as the model viewer does (lens 50, perspective).
    std::vector<unsigned> draw(IDirect3DRMDevice* device) {
        device->SetQuality(D3DRMRENDER_GOURAUD);
        IDirect3DRMViewport* vp = nullptr;
        EXPECT_EQ(rm->CreateViewport(device, camera, 0, 0, int(device->GetWidth()),
                                     int(device->GetHeight()), &vp),
                  D3DRM_OK);
        vp->SetField((100.0f / 50.0f) * 0.0175f);
        vp->SetFront(0.1f);
        vp->SetBack(5000);
        EXPECT_EQ(vp->Clear(), D3DRM_OK);
        EXPECT_EQ(vp->Render(root), D3DRM_OK);
        EXPECT_EQ(device->Update(), D3DRM_OK);
        EXPECT_EQ(vp->Release(), 0u);
        return device->GetImage();
    }
};

void compareWithGolden(const std::vector<unsigned>& frame, const std::string& name) {
    ASSERT_EQ(frame.size(), size_t(kWidth * kHeight));
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) img.setPixel(x, y, 0xFF000000u | frame[y * kWidth + x]);
    const char* out = std::getenv("VANTREL_TEST_OUTPUT");
    std::filesystem::path dir = out && *out ? out : ".";
    std::filesystem::create_directories(dir);
    img.save(QString::fromStdString((dir / (name + ".png")).string()));
    if (std::getenv("VANTREL_UPDATE_GOLDEN")) img.save(QString::fromStdString(kGolden.string()));

    auto golden = vantrel::testing::readPng(kGolden.string());
    ASSERT_EQ(golden.width, kWidth) << kGolden;
    ASSERT_EQ(golden.height, kHeight);
    // Rasterisers may differ on edge pixels; the body of the frame may not.
    int off = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (maxDifference(frame[y * kWidth + x], golden.at(x, y)) > 6) ++off;
    EXPECT_LE(off, kWidth * kHeight / 200) << "pixels off the golden frame";

    // The background, and the lit faces: ambient plus headlight times the
    // cosine to the viewing direction, never brighter than white.
    EXPECT_EQ(frame[0], 0x804000u);
    EXPECT_EQ(frame[kWidth * kHeight - 1], 0x804000u);
    unsigned centre = frame[(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_EQ(channel(centre, 0), channel(centre, 8));
    EXPECT_GT(channel(centre, 0), 100u);
    EXPECT_LE(channel(centre, 0), 255u);
}

TEST(Render, OffscreenFrameMatchesGolden) {
    CubeScene s;
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(DirectDrawCreateClipper(0, &clipper, nullptr), DD_OK);
    IDirect3DRMDevice* device = nullptr;
    ASSERT_EQ(s.rm->CreateDeviceFromClipper(clipper, nullptr, kWidth, kHeight, &device), D3DRM_OK);
    EXPECT_FALSE(device->IsWindowDrawn());
    compareWithGolden(s.draw(device), "render_offscreen");
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(clipper->Release(), 0u);
}

TEST(Render, FaceOnCubeIsLitByAmbientAndHeadlight) {
    CubeScene s;
    D3DRMMATRIX4D id = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    s.scene->AddTransform(D3DRMCOMBINE_REPLACE, id);
    IDirectDrawClipper* clipper = nullptr;
    DirectDrawCreateClipper(0, &clipper, nullptr);
    IDirect3DRMDevice* device = nullptr;
    ASSERT_EQ(s.rm->CreateDeviceFromClipper(clipper, nullptr, kWidth, kHeight, &device), D3DRM_OK);
    // 100 + 155 on a face square to the light; half the headlight at 60
    // degrees.
    std::vector<unsigned> f = s.draw(device);
    EXPECT_LE(maxDifference(f[(kHeight / 2) * kWidth + kWidth / 2], 0xFFFFFFu), 1);
    s.scene->AddRotation(D3DRMCOMBINE_REPLACE, 0, 1, 0, float(M_PI / 3));
    f = s.draw(device);
    // The front face now looks left, at 60 degrees to the light; the right
    // face at 30 degrees.
    unsigned c = f[(kHeight / 2) * kWidth + kWidth / 2 - 30];
    EXPECT_NEAR(int(channel(c, 0)), 100 + 155 / 2.0, 2);
    EXPECT_NEAR(int(channel(f[(kHeight / 2) * kWidth + kWidth / 2 + 30], 0)), 100 + 134, 2);
    // Flat shading gives the same on a flat face.
    D3DRMRENDERQUALITY flat = D3DRMRENDER_FLAT;
    s.mesh->SetGroupQuality(0, flat);
    f = s.draw(device);
    EXPECT_LE(maxDifference(f[(kHeight / 2) * kWidth + kWidth / 2 - 30], c), 1);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(clipper->Release(), 0u);
}

// A 2 x 2 texture on a square facing the camera, unlit by anything but a
// white ambient: its top row is the image's first row, nearest filtering
// keeps the texels sharp.
TEST(Render, TextureLiesTopRowUp) {
    std::string ppm = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/render_texture.ppm";
    {
        std::ofstream f(ppm, std::ios::binary);
        f << "P6 2 2 255\n";
        const unsigned char px[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
        f.write(reinterpret_cast<const char*>(px), sizeof px);
    }
    CubeScene s;
    s.root->DeleteLight(s.headlight);
    s.ambient->SetColor(0xFFFFFFFF);
    D3DRMMATRIX4D id = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    s.scene->AddTransform(D3DRMCOMBINE_REPLACE, id);
    IDirect3DRMTexture* texture = nullptr;
    ASSERT_EQ(s.rm->LoadTexture(ppm, &texture), D3DRM_OK);
    s.mesh->SetGroupTexture(0, texture);
    IDirectDrawClipper* clipper = nullptr;
    DirectDrawCreateClipper(0, &clipper, nullptr);
    IDirect3DRMDevice* device = nullptr;
    ASSERT_EQ(s.rm->CreateDeviceFromClipper(clipper, nullptr, kWidth, kHeight, &device), D3DRM_OK);
    device->SetTextureQuality(D3DRMTEXTURE_NEAREST);
    std::vector<unsigned> f = s.draw(device);
    // The cube's face towards the camera spans about +-20 pixels here.
    auto at = [&](int dx, int dy) { return f[(kHeight / 2 + dy) * kWidth + kWidth / 2 + dx]; };
    EXPECT_EQ(at(-8, -8), 0xFF0000u);  // top left
    EXPECT_EQ(at(8, -8), 0x00FF00u);   // top right
    EXPECT_EQ(at(-8, 8), 0x0000FFu);   // bottom left
    EXPECT_EQ(at(8, 8), 0xFFFF00u);    // bottom right
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(clipper->Release(), 0u);
    EXPECT_EQ(texture->Release(), 1u);  // the mesh holds it still
    std::remove(ppm.c_str());
}

TEST(Render, WindowFrameMatchesGolden) {
    CubeScene s;
    VWindow window(VFrame(0, 0, kWidth, kHeight), nullptr);
    IDirect3DRM::PrepareWindow(&window);
    window.show();
    vantrel::testing::drain();
    IDirectDrawClipper* clipper = nullptr;
    DirectDrawCreateClipper(0, &clipper, nullptr);
    clipper->SetHWnd(0, &window);
    int w = 0, h = 0;
    window.getClientSize(w, h);
    ASSERT_EQ(w, kWidth);
    IDirect3DRMDevice* device = nullptr;
    ASSERT_EQ(s.rm->CreateDeviceFromClipper(clipper, nullptr, w, h, &device), D3DRM_OK);
    // On a windowing system the window draws itself; elsewhere the frame is
    // made in memory and copied in.
    EXPECT_EQ(device->IsWindowDrawn(), IDirect3D::HasHardwareDevice());
    compareWithGolden(s.draw(device),
                      device->IsWindowDrawn() ? "render_window_gl" : "render_window_copy");
    vantrel::testing::saveWindowPng(&window, "render_window");
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(clipper->Release(), 0u);
}

}  // namespace
