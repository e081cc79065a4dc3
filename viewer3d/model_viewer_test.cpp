#include "viewer3d/model_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_device.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_mesh.h"
#include "platform/d3drm/testdata/unit_cube.h"
#include "platform/testing/scripted_user.h"
#include "platform/views/gui/v_mouse_cursor.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"
#include "viewer3d/model_viewer_control.h"
#include "windows/resource_button.h"

namespace {

using vantrel::testing::drain;

// Counts the operations the strip reaches.
class TestViewer : public ModelViewer {
  public:
    using ModelViewer::ModelViewer;
    void ShowOptions(int first) override { ++options; }
    void ResetView(int keepRotation) override {
        ++resets;
        ModelViewer::ResetView(keepRotation);
    }
    int options = 0;
    int resets = 0;
};

class ViewerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("VANTREL_INI", ini.c_str(), 1);
        // The program takes mouse moves from start-up on.
        VNotifier::instance()->enableMouseMoves(1);
        host.show();
        drain();
    }
    void TearDown() override {
        std::remove(ini.c_str());
        VNotifier::instance()->enableMouseMoves(0);
        ::unsetenv("VANTREL_INI");
    }
    void Settings(const std::string& text) {
        std::ofstream(ini) << "[ProjectViewer(3D_Viewer)]\n" << text;
    }
    // A viewer over the host with a scene of cubes: the model's x, y and z
    // axes (scene z is the model's -z) each end in a cube of its own colour.
    TestViewer* MakeViewer(bool withCubes = true, int options = 0) {
        auto* v = new TestViewer(&host, options);
        v->Init3D();
        if (withCubes) Fill(v);
        v->ResetView(0);
        // A window system shows the window when it is ready, not at once.
        for (int i = 0; i < 200 && v->RenderCount() == 0; ++i) {
            drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return v;
    }
    static void Fill(ModelViewer* v, bool axes = true) {
        IDirect3DRM* rm = nullptr;
        Direct3DRMCreate(&rm);
        IDirect3DRMMesh* mesh = nullptr;
        rm->CreateMesh(&mesh);
        namespace td = vantrel::d3drm::testdata;
        td::addCube(mesh, {0, 0, 0}, 1.0f, 0xFFC0C0C0);
        if (axes) {
            td::addCube(mesh, {1.5f, 0, 0}, 0.6f, 0xFFE03020);
            td::addCube(mesh, {0, 1.5f, 0}, 0.6f, 0xFF30C040);
            td::addCube(mesh, {0, 0, -1.5f}, 0.6f, 0xFF3050E0);
        }
        v->NewScene();
        IDirect3DRMFrame* scene = nullptr;
        v->GetScene(&scene);
        scene->AddVisual(mesh);
        v->ReleaseScene(scene, 0);
        scene->Release();
        mesh->Release();
        rm->Release();
    }
    // Where the view sends a scene direction.
    static D3DVECTOR Turn(ModelViewer* v, D3DVECTOR d) {
        D3DRMMATRIX4D m;
        v->GetModelRotation(m);
        return {d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0],
                d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]};
    }
    static void ExpectNear(D3DVECTOR a, D3DVECTOR b, const std::string& what) {
        EXPECT_NEAR(a.x, b.x, 1e-5) << what;
        EXPECT_NEAR(a.y, b.y, 1e-5) << what;
        EXPECT_NEAR(a.z, b.z, 1e-5) << what;
    }
    static unsigned Pixel(ModelViewer* v, int x, int y) {
        v->GetDevice();
        std::vector<std::uint32_t> img = v->GetDevice()->GetImage();
        return img[size_t(y) * v->GetDevice()->GetWidth() + size_t(x)];
    }
    // A drag on a strip button by dx pixels, in steps of at most 10, as a
    // person moves the mouse.
    static void Drag(ModelViewer* v, int button, int dx, int dy) {
        ResourceButton* b = v->GetControl()->Button(button);
        vantrel::testing::mouseDown(b, 15, 15);
        drain();
        int steps = std::max(std::abs(dx), std::abs(dy)) / 10 + 1;
        for (int i = 1; i <= steps; ++i) {
            int x = 15 + dx * i / steps, y = 15 + dy * i / steps;
            vantrel::testing::mouseMove(b, x, y, true);
            drain();
        }
        vantrel::testing::mouseUp(b, 15 + dx, 15 + dy);
        drain();
    }

    // A settings file of the test's own (the runtime folder is private to
    // the test program).
    std::string ini = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/viewer3d_vtrl3.ini";
    VWindow host{VFrame(40, 40, 400, 200), nullptr};
};

TEST_F(ViewerTest, SettingsAreReadByTheirExactTexts) {
    Settings(
        "UseSoftwareDriver(yes/no)=Yes\nNavigateWireframe(yes/no)=no\n"
        "TextureRenderQuality(0-5)=9\nBackgroundColor(RRRGGGBBB_0-255)=128064000\n");
    TestViewer* v = MakeViewer(false);
    EXPECT_EQ(v->UsesSoftwareDriver(), 0);  // "Yes" is not "yes"
    EXPECT_EQ(v->NavigatesWireframe(), 0);
    EXPECT_EQ(v->AmbientOnlyWhenTextured(), 1);
    EXPECT_EQ(v->GetTextureQuality(), 5);
    Settings("TextureRenderQuality(0-5)=-2\n");
    v->LoadSettings();
    EXPECT_EQ(v->GetTextureQuality(), 0);
    delete v;
}

TEST_F(ViewerTest, PaintsNothingBeforeItsSetUp) {
    auto* v = new TestViewer(&host, 0);
    drain();
    EXPECT_EQ(v->paint(), 1);
    EXPECT_EQ(v->RenderCount(), 0);
    EXPECT_EQ(v->GetDevice(), nullptr);
    delete v;
}

TEST_F(ViewerTest, EmptySceneShowsTheBackgroundOnly) {
    Settings("BackgroundColor(RRRGGGBBB_0-255)=128064000\n");
    TestViewer* v = MakeViewer(false);
    ASSERT_NE(v->GetDevice(), nullptr);
    EXPECT_EQ(v->IsSceneBoxValid(), 1);
    D3DRMBOX b = v->GetSceneBoxValue();
    EXPECT_EQ(b.max.x - b.min.x, 0);
    EXPECT_EQ(Pixel(v, 200, 100), 0x804000u);
    // A perspective reset of an empty scene stands just in front of it; an
    // orthographic one shows the least width.
    float tx, ty, tz;
    v->GetCameraTranslation(tx, ty, tz);
    EXPECT_FLOAT_EQ(tz, -0.1f);
    v->SetOrthographic(1);
    v->ResetView(0);
    EXPECT_FLOAT_EQ(v->GetLens(), 0.00001f);
    delete v;
}

TEST_F(ViewerTest, ResetFitsTheSceneToTheSmallerSide) {
    TestViewer* v = MakeViewer();
    int w, h;
    v->getClientSize(w, h);
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 200);
    v->ResetView(0);
    EXPECT_FLOAT_EQ(v->GetLens(), 25.0f);
    D3DRMBOX b = v->GetSceneBoxValue();
    float ex = b.max.x - b.min.x, ey = b.max.y - b.min.y, ez = b.max.z - b.min.z;
    float r = 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez);
    float tx, ty, tz;
    v->GetCameraTranslation(tx, ty, tz);
    EXPECT_NEAR(-tz, r / std::sin(std::atan(0.35f)), 1e-4);
    // Zoom never goes below a lens of 1; pan stops r from the centre.
    v->Zoom(0, -1000);
    EXPECT_FLOAT_EQ(v->GetLens(), 1.0f);
    v->Pan(-100000, 0);
    v->GetCameraTranslation(tx, ty, tz);
    EXPECT_NEAR(tx, r, 1e-4);
    EXPECT_NEAR(ty, 0, 1e-6);
    // Keeping the rotation keeps the pan and refits distance and lens.
    v->Rotate(30, 0);
    D3DRMMATRIX4D before, after;
    v->GetModelRotation(before);
    v->ResetView(1);
    v->GetModelRotation(after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i / 4][i % 4], after[i / 4][i % 4]);
    v->GetCameraTranslation(tx, ty, tz);
    EXPECT_NEAR(tx, r, 1e-4);
    EXPECT_FLOAT_EQ(v->GetLens(), 25.0f);
    // Orthographic: the view is as wide as the sphere across the larger side.
    v->SetOrthographic(1);
    v->ResetView(0);
    EXPECT_NEAR(v->GetLens(), 2 * 2 * r, 1e-4);
    v->GetCameraTranslation(tx, ty, tz);
    EXPECT_NEAR(tz, -(r + 0.1f), 1e-5);
    delete v;
}

TEST_F(ViewerTest, SixResetsLookAlongTheirAxes) {
    TestViewer* v = MakeViewer();
    // Scene directions of the model's axes: x, y and up (model z = scene -z).
    const D3DVECTOR x{1, 0, 0}, y{0, 1, 0}, up{0, 0, -1};
    const D3DVECTOR into{0, 0, 1}, screenUp{0, 1, 0}, out{0, 0, -1};
    struct Case {
        int direction;
        const char* name;
        D3DVECTOR alongView;  // the model direction that points into the screen
        D3DVECTOR shownUp;    // the model direction shown upwards
    };
    const Case cases[] = {
        {0, "front", y, up},
        {1, "back", D3DVECTOR{0, -1, 0}, up},
        {2, "top", D3DVECTOR{0, 0, 1}, y},
        {3, "bottom", up, D3DVECTOR{0, -1, 0}},
        {4, "left", x, up},
        {5, "right", D3DVECTOR{-1, 0, 0}, up},
    };
    (void)out;
    for (const Case& c : cases) {
        v->SetResetDirection(c.direction);
        v->ResetView(0);
        v->Redraw();
        ExpectNear(Turn(v, c.alongView), into, std::string(c.name) + " view axis");
        ExpectNear(Turn(v, c.shownUp), screenUp, std::string(c.name) + " up");
        vantrel::testing::saveWindowPng(&host, std::string("viewer_reset_") + c.name);
    }
    delete v;
}

TEST_F(ViewerTest, DraggingTheRotateButtonNinetyPixelsIsAQuarterTurn) {
    TestViewer* v = MakeViewer();
    v->SetResetDirection(2);
    v->ResetView(0);
    int rendersBefore = v->RenderCount();
    Drag(v, 0, 90, 0);
    // The front of the model (scene -z) turns to the right; +x goes away.
    ExpectNear(Turn(v, {0, 0, -1}), {1, 0, 0}, "front");
    ExpectNear(Turn(v, {1, 0, 0}), {0, 0, 1}, "x");
    EXPECT_GT(v->RenderCount(), rendersBefore + 5);  // each step draws at once
    EXPECT_FALSE(v->GetControl()->IsDragging());
    // Zoom: dragging down lengthens the lens.
    float lens = v->GetLens();
    Drag(v, 1, 0, 40);
    EXPECT_NEAR(v->GetLens(), lens + 4.0f, 1e-4);
    delete v;
}

// A drag carried across the whole screen with the real mouse keeps
// turning: the pointer wraps inside its rectangle instead of stopping at
// the screen's edge, the wrap itself is no movement, and the pointer ends
// where the drag began.
TEST_F(ViewerTest, ADragAcrossTheScreenKeepsTurningAndEndsWhereItBegan) {
    namespace mouse = vantrel::testing::realmouse;
    if (!mouse::available()) GTEST_SKIP() << "no real mouse on this platform";
    struct Client {
        int dx = 0, dy = 0, steps = 0;
        void Rotate(int x, int y) {
            dx += x;
            dy += y;
            ++steps;
        }
    } client;
    auto* strip = new ModelViewerControl(&host, 400, 200, 4);
    strip->SetRotateCallback(&client, &Client::Rotate);
    ASSERT_TRUE(vantrel::testing::waitShown(strip));
    ResourceButton* b = strip->Button(0);
    VNotifier* n = VNotifier::instance();
    int startX = 15, startY = 15;
    b->mapToScreen(startX, startY);
    mouse::moveTo(startX, startY);
    const int shown = n->cursorShowCount();
    mouse::press();
    ASSERT_TRUE(strip->IsDragging());
    EXPECT_EQ(n->cursorShowCount(), shown - 1);  // hidden while dragging
    int screenW = 0, screenH = 0;
    n->screenSize(screenW, screenH);
    const int steps = (2 * screenW) / 40;
    for (int i = 0; i < steps; ++i) {
        mouse::moveBy(40, i % 2 ? 3 : -3);
        int x = 0, y = 0;
        strip->LastPosition(x, y);
        EXPECT_GE(x, ModelViewerControl::kWrapLeft);
        EXPECT_LE(x, ModelViewerControl::kWrapRight);
    }
    // Twice the screen's width, every step whole.
    EXPECT_EQ(client.dx, steps * 40);
    EXPECT_GT(client.dx, screenW);
    EXPECT_EQ(client.dy, 0);
    mouse::release();
    EXPECT_EQ(strip->IsDragging(), 0);
    EXPECT_EQ(n->cursorShowCount(), shown);
    int px = 0, py = 0;
    n->getCursorPos(px, py);
    EXPECT_EQ(px, startX);
    EXPECT_EQ(py, startY);
    delete strip;
}

TEST_F(ViewerTest, OptionsAndResetActOncePerClick) {
    TestViewer* v = MakeViewer(true, 1);
    ModelViewerControl* strip = v->GetControl();
    EXPECT_EQ(strip->ButtonCount(), 5);
    int fx, fy, fw, fh;
    strip->getRel(fx, fy, fw, fh);
    EXPECT_EQ(fw, 150);
    EXPECT_EQ(fx, 400 - 150);
    EXPECT_EQ(fy, 200 - 30);
    int resets = v->resets;
    vantrel::testing::click(strip->Button(3), 15, 15);
    drain();
    EXPECT_EQ(v->resets, resets + 1);
    vantrel::testing::click(strip->Button(4), 15, 15);
    drain();
    EXPECT_EQ(v->options, 1);
    delete v;

    TestViewer* four = MakeViewer(false, 0);
    four->GetControl()->getRel(fx, fy, fw, fh);
    EXPECT_EQ(fw, 120);
    EXPECT_EQ(four->GetControl()->Button(4), nullptr);
    delete four;
}

TEST_F(ViewerTest, TexturedSceneIsLitByAmbientOnly) {
    TestViewer* v = MakeViewer(false);
    Fill(v, false);
    EXPECT_EQ(v->LastAmbient() & 0xFFFFFF, 0x646464u);
    EXPECT_EQ(v->LastDirectional() & 0xFFFFFF, 0x9B9B9Bu);
    // Face on from the top, the big cube is lit by both: 100 + 155.
    v->SetResetDirection(2);
    v->ResetView(0);
    v->Redraw();
    unsigned centre = Pixel(v, 200, 100);
    EXPECT_NEAR(int(centre & 0xFF), 0xC0, 2);
    IDirect3DRMFrame* scene = nullptr;
    v->GetScene(&scene);
    v->ReleaseScene(scene, 1);
    scene->Release();
    v->Redraw();
    EXPECT_EQ(v->LastAmbient() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(v->LastDirectional() & 0xFFFFFF, 0u);
    delete v;
}

TEST_F(ViewerTest, NavigatingATexturedSceneDrawsFlatAndNearest) {
    TestViewer* v = MakeViewer();
    IDirect3DRMFrame* scene = nullptr;
    v->GetScene(&scene);
    v->ReleaseScene(scene, 1);
    scene->Release();
    ResourceButton* rotate = v->GetControl()->Button(0);
    vantrel::testing::mouseDown(rotate, 15, 15);
    vantrel::testing::mouseMove(rotate, 25, 15, true);
    drain();
    EXPECT_TRUE(v->GetControl()->IsDragging());
    EXPECT_EQ(v->LastQuality(), D3DRMRENDER_FLAT);
    vantrel::testing::mouseUp(rotate, 25, 15);
    drain();
    EXPECT_EQ(v->LastQuality(), D3DRMRENDER_GOURAUD);
    delete v;
}

TEST_F(ViewerTest, MouseModeChoosesTheCursor) {
    TestViewer* v = MakeViewer(false);
    v->SetMouseMode(1);
    v->mouseEnter(0);
    ASSERT_NE(v->getCursor(), nullptr);
    EXPECT_TRUE(v->getCursor()->isCustom());  // "UC_None"
    EXPECT_EQ(v->MouseModeSet(), 1);
    EXPECT_EQ(v->GetMouseMode(), 0);
    v->mouseExit(0);
    EXPECT_FALSE(v->getCursor()->isCustom());
    EXPECT_EQ(v->getCursor()->kind(), VNotifier::arrow);
    v->SetMouseMode(0);
    v->mouseEnter(0);
    EXPECT_FALSE(v->getCursor()->isCustom());
    delete v;
}

TEST_F(ViewerTest, ResizeRecreatesTheDeviceAndKeepsTheDisplay) {
    TestViewer* v = MakeViewer();
    IDirectDraw* dd = v->GetDirectDraw();
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(v->GetDevice()->GetWidth(), 400u);
    v->Pan(50, 0);
    float tx, ty, tz;
    v->GetCameraTranslation(tx, ty, tz);
    EXPECT_LT(tx, 0);
    host.resize(300, 240);
    drain();
    v->Redraw();
    ASSERT_NE(v->GetDevice(), nullptr);
    EXPECT_EQ(v->GetDevice()->GetWidth(), 300u);
    EXPECT_EQ(v->GetDevice()->GetHeight(), 240u);
    EXPECT_EQ(v->GetDirectDraw(), dd);
    // The whole model still fits, so the pan went back to the centre.
    v->GetCameraTranslation(tx, ty, tz);
    EXPECT_EQ(tx, 0);
    int sx, sy, sw, sh;
    v->GetControl()->getRel(sx, sy, sw, sh);
    EXPECT_EQ(sx, 300 - 120);
    EXPECT_EQ(sy, 240 - 30);
    // A window with no height is neither fitted nor drawn, and nothing fails.
    vantrel::testing::ScriptedUser user;
    float lens = v->GetLens();
    host.resize(300, 0);
    drain();
    v->ResetView(0);
    v->Redraw();
    drain();
    EXPECT_EQ(v->GetLens(), lens);
    EXPECT_EQ(v->GetDevice(), nullptr);
    EXPECT_TRUE(user.boxes().shown().empty());
    host.resize(300, 240);
    drain();
    v->Redraw();
    EXPECT_NE(v->GetDevice(), nullptr);
    delete v;
}

TEST_F(ViewerTest, EveryObjectIsGoneWithTheViewer) {
    long live = IUnknown::LiveObjects();
    TestViewer* v = MakeViewer();
    v->Redraw();
    EXPECT_GT(IUnknown::LiveObjects(), live);
    delete v;  // asserts each owner-only release reaches 0
    EXPECT_EQ(IUnknown::LiveObjects(), live);
}

TEST_F(ViewerTest, LentSceneMisuseIsAnInternalFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestViewer* v = MakeViewer(false);
    IDirect3DRMFrame* s = nullptr;
    v->GetScene(&s);
    EXPECT_DEATH(v->GetScene(&s), "inGetScene");
    EXPECT_DEATH(v->NewScene(), "inGetScene");
    EXPECT_DEATH(v->ReleaseScene(nullptr, 0), "_scene");
    v->ReleaseScene(s, 0);
    s->Release();
    EXPECT_DEATH(v->ReleaseScene(s, 0), "inGetScene");
    delete v;
}

}  // namespace
