/*
 * Draws a retained-mode 3D scene in a window and turns mouse drags into rotation, zoom and pan.
 * Init3D must run first: it makes the library object, the frames and the mouse control, and until
 * it finishes paint draws nothing. Scene builders borrow the scene with GetScene and hand it back
 * with ReleaseScene, which measures it and asks for a repaint. paint creates whichever device
 * objects are missing, and Render joins scene and camera under a root frame that lives for one
 * picture. The view itself is kept in modelRotation, cameraMatrix and lens, while the camera frame
 * also serves as scratch space for matrix work.
 */
#include "viewer3d/model_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3drm/i_direct3drm.h"
#include "platform/d3drm/i_direct3drm_device.h"
#include "platform/d3drm/i_direct3drm_frame.h"
#include "platform/d3drm/i_direct3drm_light.h"
#include "platform/d3drm/i_direct3drm_viewport.h"
#include "platform/d3drm/i_direct3drm_win_device.h"
#include "platform/d3drm/i_direct_draw.h"
#include "platform/d3drm/i_direct_draw_clipper.h"
#include "platform/mfc/c_exception.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_mouse_cursor.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "services/assertion.h"
#include "services/messages.h"
#include "services/preferences.h"
#include "viewer3d/dx_util.h"
#include "viewer3d/model_viewer_control.h"

VANTREL_DEFINE_CLASS(ModelViewer, VView)

// A holder that is the only owner releases to 0, or the program is broken.
#define RELEASE_OWNED(p)                     \
    do {                                     \
        VANTREL_ASSERT((p)->Release() == 0); \
        (p) = nullptr;                       \
    } while (0)

namespace {

constexpr float kPi = 3.14159265358979f;

void identity(D3DRMMATRIX4D m) {
    std::memset(m, 0, sizeof(D3DRMMATRIX4D));
    for (int i = 0; i < 4; ++i) m[i][i] = 1;
}

// Any value other than yes counts as no.
int yesNo(const char* key, const char* defaultValue) {
    return Preferences::Global().GetString(key, defaultValue, ModelViewer::kSection) == "yes";
}

Colour colour(const char* key, const Colour& fallback) {
    VColor c = Preferences::Global().GetColor(
        key, VColor(fallback.Red(), fallback.Green(), fallback.Blue()), ModelViewer::kSection);
    return Colour(static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                  static_cast<unsigned char>(c.blue()));
}

// A colour component of 0..255 as 0.0..1.0.
float unit(unsigned char v) {
    return float(v) / 255.0f;
}

D3DCOLOR packed(const Colour& c) {
    return D3DRMCreateColorRGB(unit(c.Red()), unit(c.Green()), unit(c.Blue()));
}

}  // namespace

ModelViewer::ModelViewer() {
    identity(modelRotation);
    identity(cameraMatrix);
}

ModelViewer::ModelViewer(VWindow* parent, int withOptions)
    : VView(VFrame::proportional(0, 0, 1.0, 1.0), parent),
      background(std::make_unique<VBrush>(VColor(0, 0, 0))),
      withOptionsButton(withOptions) {
    identity(modelRotation);
    identity(cameraMatrix);
    // The view is given a plain pointer while the brush stays owned here, so the destructor has to
    // detach it before freeing it.
    setBackground(background.get());
}

ModelViewer::ModelViewer(VFrame* frame, VWindow* parent, int withOptions)
    : ModelViewer(frame, parent, 0, withOptions) {}

ModelViewer::ModelViewer(VFrame* frame, VWindow* parent, int style, int withOptions)
    : VView(frame ? *frame : VFrame::proportional(0, 0, 1.0, 1.0), parent, style),
      background(std::make_unique<VBrush>(VColor(0, 0, 0))),
      withOptionsButton(withOptions) {
    identity(modelRotation);
    identity(cameraMatrix);
    setBackground(background.get());
}

// Brush and cursor are detached from the view before they are freed. The viewport was made from
// the device and the camera, so it goes before both. Viewport, device, lpDD and camera must drop
// to a count of 0 here; the clipper, scene and library are released without that check.
ModelViewer::~ModelViewer() {
    setBackground(nullptr);
    setCursor(nullptr);
    background.reset();
    cursor.reset();
    if (viewport) RELEASE_OWNED(viewport);
    if (device) RELEASE_OWNED(device);
    ReleaseAndClear(clipper);
    if (lpDD) RELEASE_OWNED(lpDD);
    if (camera) RELEASE_OWNED(camera);
    ReleaseAndClear(scene);
    ReleaseAndClear(lpD3DRM);
}

// Runs at Init3D and again at each NewScene, so edited settings take hold with the next scene. A
// changed driver choice waits longer, until a device is next created.
void ModelViewer::LoadSettings() {
    useSoftwareDriver = yesNo("UseSoftwareDriver(yes/no)", "no");
    navigateWireframe = yesNo("NavigateWireframe(yes/no)", "yes");
    ambientOnlyWhenTextured = yesNo("AmbientOnlyWhenTextured(yes/no)", "yes");
    ambientOnlyColor = colour("AmbientOnlyColor(RRRGGGBBB_0-255)", Colour(255, 255, 255));
    ambientNormalColor = colour("AmbientNormalColor(RRRGGGBBB_0-255)", Colour(100, 100, 100));
    headlightColor = colour("HeadlightColor(RRRGGGBBB_0-255)", Colour(155, 155, 155));
    backgroundColor = colour("BackgroundColor(RRRGGGBBB_0-255)", Colour(0, 0, 0));
    // Clamped because the number is later cast straight to a texture quality: a setting of 9
    // becomes 5.
    textureQuality =
        std::clamp(Preferences::Global().GetInt("TextureRenderQuality(0-5)", 1, kSection), 0, 5);
}

void ModelViewer::Init3D() {
    LoadSettings();
    sceneBox = D3DRMBOX{};
    // The zero box is right for a scene with nothing in it, so ResetView below need not measure.
    sceneBoxValid = 1;
    identity(modelRotation);
    identity(cameraMatrix);
    checkD3DResult(Direct3DRMCreate(&lpD3DRM), __FILE__, __LINE__);
    checkD3DResult(lpD3DRM->SetDefaultTextureColors(16777216), __FILE__, __LINE__);
    checkD3DResult(lpD3DRM->SetDefaultTextureShades(256), __FILE__, __LINE__);
    checkD3DResult(lpD3DRM->CreateFrame(nullptr, &scene), __FILE__, __LINE__);
    checkD3DResult(lpD3DRM->CreateFrame(nullptr, &camera), __FILE__, __LINE__);
    // Comes before any device exists on the window, and is left out when the software driver is
    // asked for.
    if (!useSoftwareDriver) IDirect3DRM::PrepareWindow(this);
    CreateControl();
    ResetView(0);
    // Set last: if a step above throws, paint keeps returning without touching objects that were
    // never made.
    initialized = 1;
}

void ModelViewer::CreateControl() {
    int w = 0, h = 0;
    getClientSize(w, h);
    control = new ModelViewerControl(this, w, h, withOptionsButton ? 5 : 4);
    control->SetRotateCallback(this, &ModelViewer::Rotate);
    control->SetZoomCallback(this, &ModelViewer::Zoom);
    control->SetPanCallback(this, &ModelViewer::Pan);
    control->SetResetCallback(this, &ModelViewer::ResetRequested);
    if (withOptionsButton) control->SetOptionsCallback(this, &ModelViewer::OptionsRequested);
    control->SetRedrawCallback(this, &ModelViewer::Redraw);
}

// Replaces the scene with an empty one, and must not be called between GetScene and ReleaseScene.
// Nothing is repainted here; that follows when the filled scene is handed back.
void ModelViewer::NewScene() {
    VANTREL_ASSERT(!inGetScene);
    IDirect3DRMFrame* fresh = nullptr;
    // Made before the old scene is given up, so a failure leaves the viewer with the scene it had.
    checkD3DResult(lpD3DRM->CreateFrame(nullptr, &fresh), __FILE__, __LINE__);
    // Asserts that the viewer is the only owner, so borrowers must have dropped their references
    // by now.
    if (scene) RELEASE_OWNED(scene);
    scene = fresh;
    sceneBoxValid = 0;
    LoadSettings();
}

// Lends the scene for building. The added reference belongs to the caller: ReleaseScene ends the
// loan but does not drop it.
void ModelViewer::GetScene(IDirect3DRMFrame** out) {
    VANTREL_ASSERT(!inGetScene);
    inGetScene = 1;
    scene->AddRef();
    *out = scene;
}

void ModelViewer::ReleaseScene(IDirect3DRMFrame* _scene, int textured) {
    VANTREL_ASSERT(inGetScene);
    VANTREL_ASSERT(_scene);
    inGetScene = 0;
    sceneTextured = textured;
    // The caller may hand back a different frame, which then becomes the scene with a reference of
    // the viewer's own.
    if (_scene != scene) {
        scene->Release();
        _scene->AddRef();
        scene = _scene;
    }
    ComputeSceneBox();
    renderNeeded = 1;
    invalidate();
}

// When memory runs out, the old box values stay in use but are marked invalid, so the next paint
// or reset measures again. Other failures pass on to the caller.
void ModelViewer::ComputeSceneBox() {
    try {
        sceneBox = GetSceneBox(scene);
        sceneBoxValid = 1;
    } catch (const CMemoryException&) {
        ShowLowMemory();
        sceneBoxValid = 0;
    }
}

// Leaves lens alone, although its meaning depends on the projection: the width shown when
// orthographic, a focal length in perspective. ResetView gives it a fitting value for the new
// projection.
void ModelViewer::SetOrthographic(int on) {
    orthographic = on;
    renderNeeded = 1;
}

void ModelViewer::GetModelRotation(D3DRMMATRIX4D out) const {
    std::memcpy(out, modelRotation, sizeof(D3DRMMATRIX4D));
}

void ModelViewer::GetCameraTranslation(float& tx, float& ty, float& tz) const {
    tx = cameraMatrix[3][0];
    ty = cameraMatrix[3][1];
    tz = cameraMatrix[3][2];
}

// --- painting

int ModelViewer::erase() {
    // The frame covers the whole window once the view draws.
    return initialized ? 1 : VView::erase();
}

// Makes only what is missing. The first paint creates everything, while a paint after a size
// change remakes just the device and the viewport.
void ModelViewer::CreateDeviceObjects() {
    if (!lpDD) {
        checkDDResult(DirectDrawCreate(nullptr, &lpDD, nullptr), __FILE__, __LINE__);
        HRESULT r = lpDD->SetCooperativeLevel(this, DDSCL_NORMAL);
        if (r != DD_OK) {
            // Dropped before the check throws; otherwise the next paint would find lpDD set and go
            // on without the cooperative level.
            RELEASE_OWNED(lpDD);
            checkDDResult(r, __FILE__, __LINE__);
        }
    }
    if (!clipper) {
        checkDDResult(DirectDrawCreateClipper(0, &clipper, nullptr), __FILE__, __LINE__);
        HRESULT r = clipper->SetHWnd(0, this);
        if (r != DD_OK) {
            // As above: a clipper without its window must not be left for the next paint to find.
            ReleaseAndClear(clipper);
            checkDDResult(r, __FILE__, __LINE__);
        }
    }
    if (!device) {
        // The pointer is valid only until the next search, so it is used at once and not stored.
        const GUID* guid = FindD3DDevice(lpDD, useSoftwareDriver);
        int w = 0, h = 0;
        getClientSize(w, h);
        checkDDResult(lpD3DRM->CreateDeviceFromClipper(clipper, guid, w, h, &device), __FILE__,
                      __LINE__);
        checkD3DResult(device->SetShades(256), __FILE__, __LINE__);
    }
    if (!viewport) {
        // Sized from the device and not from the window, so the two agree even if the device came
        // out with another size.
        checkDDResult(lpD3DRM->CreateViewport(device, camera, 0, 0, int(device->GetWidth()),
                                              int(device->GetHeight()), &viewport),
                      __FILE__, __LINE__);
    }
}

// Draws one picture. Camera and scene hang under a temporary root only for the length of this
// call, and both the normal and the failing path take them off again.
void ModelViewer::Render() {
    checkD3DResult(camera->AddTransform(D3DRMCOMBINE_REPLACE, cameraMatrix), __FILE__, __LINE__);
    if (orthographic) {
        // In orthographic mode lens is the full width shown across the larger side, and the field
        // is half of it.
        checkD3DResult(viewport->SetField(lens / 2), __FILE__, __LINE__);
    } else {
        // tan(half opening across the larger side) = 17.5 / lens.
        checkD3DResult(viewport->SetField((100.0f / lens) * 0.175f * 0.1f), __FILE__, __LINE__);
    }
    checkD3DResult(viewport->SetFront(kFront), __FILE__, __LINE__);
    checkD3DResult(viewport->SetBack(kBack), __FILE__, __LINE__);
    checkD3DResult(viewport->SetProjection(orthographic ? D3DRMPROJECT_ORTHOGRAPHIC
                                                        : D3DRMPROJECT_PERSPECTIVE),
                   __FILE__, __LINE__);

    IDirect3DRMFrame* parent = nullptr;
    IDirect3DRMLight* ambient = nullptr;
    IDirect3DRMLight* directional = nullptr;
    // Each flag is set only after its step succeeded, so dismantle undoes exactly what was done.
    bool cameraAdded = false, sceneAdded = false, transformSaved = false;
    D3DRMMATRIX4D saved;
    // Undoes what was done, in reverse order, when a later step fails.
    auto dismantle = [&]() {
        if (directional) {
            // The light leaves the frame first, since the release that follows asserts that no
            // other owner remains.
            parent->DeleteLight(directional);
            RELEASE_OWNED(directional);
        }
        if (ambient) {
            parent->DeleteLight(ambient);
            RELEASE_OWNED(ambient);
        }
        // Puts back the scene's own transform. Without this the centring and rotation below would
        // add up from one picture to the next.
        if (transformSaved) scene->AddTransform(D3DRMCOMBINE_REPLACE, saved);
        if (sceneAdded) parent->DeleteChild(scene);
        if (cameraAdded) parent->DeleteChild(camera);
        if (parent) RELEASE_OWNED(parent);
    };
    try {
        checkD3DResult(lpD3DRM->CreateFrame(nullptr, &parent), __FILE__, __LINE__);
        checkD3DResult(parent->SetSceneBackgroundRGB(unit(backgroundColor.Red()),
                                                     unit(backgroundColor.Green()),
                                                     unit(backgroundColor.Blue())),
                       __FILE__, __LINE__);
        checkD3DResult(parent->AddChild(camera), __FILE__, __LINE__);
        cameraAdded = true;
        checkD3DResult(parent->AddChild(scene), __FILE__, __LINE__);
        sceneAdded = true;
        checkD3DResult(scene->GetTransform(saved), __FILE__, __LINE__);
        transformSaved = true;
        // The model turns about the centre of its box.
        checkD3DResult(
            scene->AddTranslation(D3DRMCOMBINE_AFTER, -(sceneBox.min.x + sceneBox.max.x) / 2,
                                  -(sceneBox.min.y + sceneBox.max.y) / 2,
                                  -(sceneBox.min.z + sceneBox.max.z) / 2),
            __FILE__, __LINE__);
        // Must follow the centring, because it turns about the origin. With a box from 1 to 3 on
        // each axis the scene is first moved by -2, which puts its centre there.
        checkD3DResult(scene->AddTransform(D3DRMCOMBINE_AFTER, modelRotation), __FILE__, __LINE__);

        // A textured scene can be lit by ambient light alone, so that shading does not darken the
        // textures; the headlight is then still added, but black.
        bool ambientOnly = sceneTextured && ambientOnlyWhenTextured;
        lastAmbient = packed(ambientOnly ? ambientOnlyColor : ambientNormalColor);
        checkD3DResult(lpD3DRM->CreateLight(D3DRMLIGHT_AMBIENT, lastAmbient, &ambient), __FILE__,
                       __LINE__);
        checkD3DResult(parent->AddLight(ambient), __FILE__, __LINE__);
        // On the unturned root the headlight shines along the view.
        lastDirectional = ambientOnly ? D3DRMCreateColorRGB(0, 0, 0) : packed(headlightColor);
        checkD3DResult(lpD3DRM->CreateLight(D3DRMLIGHT_DIRECTIONAL, lastDirectional, &directional),
                       __FILE__, __LINE__);
        checkD3DResult(parent->AddLight(directional), __FILE__, __LINE__);

        // While a textured model is being dragged it is drawn with flat shading and nearest-texel
        // textures, despite the setting's name; scenes without textures keep full quality.
        bool navigating = control && control->IsDragging() && navigateWireframe && sceneTextured;
        lastQuality = navigating ? D3DRMRENDER_FLAT : D3DRMRENDER_GOURAUD;
        checkD3DResult(device->SetQuality(lastQuality), __FILE__, __LINE__);
        checkD3DResult(device->SetTextureQuality(navigating ? D3DRMTEXTURE_NEAREST
                                                            : D3DRMTEXTUREQUALITY(textureQuality)),
                       __FILE__, __LINE__);

        checkD3DResult(viewport->Clear(), __FILE__, __LINE__);
        checkD3DResult(viewport->Render(parent), __FILE__, __LINE__);
        checkD3DResult(device->Update(), __FILE__, __LINE__);
    } catch (...) {
        dismantle();
        throw;
    }
    dismantle();
    // Reached only when the picture was drawn; after a failure the flag still asks for a new one.
    renderNeeded = 0;
    ++renders;
}

int ModelViewer::paint() {
    if (!initialized) return 1;
    // A minimised window has nothing to draw on; the next size brings the
    // device back.
    float aspect = 1;
    if (!Aspect(aspect)) return 1;
    try {
        // Every paint draws the scene afresh and does not reuse the last picture.
        renderNeeded = 1;
        // Has to come before Render, which centres the model with this box.
        if (!sceneBoxValid) ComputeSceneBox();
        CreateDeviceObjects();
        if (renderNeeded) Render();
        if (device) {
            VPort port(this);
            if (port.open()) {
                IDirect3DRMWinDevice* win = nullptr;
                checkD3DResult(device->QueryInterface(IID_IDirect3DRMWinDevice,
                                                      reinterpret_cast<void**>(&win)),
                               __FILE__, __LINE__);
                win->HandlePaint(&port);
                win->Release();
                port.close();
            }
        }
    } catch (const CException&) {
        // The checks have shown their message; the window keeps the last frame.
    }
    return 1;
}

int ModelViewer::resized(int w, int h) {
    renderNeeded = 1;
    // Device and viewport have fixed sizes, so they are dropped here and the next paint makes them
    // in the new size. The viewport goes first because it was made on the device.
    if (viewport) RELEASE_OWNED(viewport);
    if (device) RELEASE_OWNED(device);
    CheckFitAfterResize(1);
    if (control) {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        control->getRel(cx, cy, cw, ch);
        // Keeps the control in the bottom right corner: a 100 by 40 control in a 400 by 300 window
        // goes to (300, 260).
        control->move(w - cw, h - ch);
    }
    return 1;
}

// --- navigation

float ModelViewer::HalfDiagonal() const {
    float ex = sceneBox.max.x - sceneBox.min.x;
    float ey = sceneBox.max.y - sceneBox.min.y;
    float ez = sceneBox.max.z - sceneBox.min.z;
    return 0.5f * std::sqrt(ex * ex + ey * ey + ez * ez);
}

// Larger side over smaller, so never below 1: 640 by 480 and 480 by 640 both give 1.33. Returns
// false and leaves a untouched when the window has no area, which also avoids a division by zero.
bool ModelViewer::Aspect(float& a) const {
    int w = 0, h = 0;
    getClientSize(w, h);
    if (w <= 0 || h <= 0) return false;
    a = float(std::max(w, h)) / float(std::min(w, h));
    return true;
}

// Adds a turn after those already in the camera frame; callers load the frame first and read the
// result back.
void ModelViewer::CombineRotation(D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta) {
    checkD3DResult(camera->AddRotation(D3DRMCOMBINE_AFTER, x, y, z, theta), __FILE__, __LINE__);
}

void ModelViewer::ResetRotation() {
    // The camera frame is scratch: the next render gives it cameraMatrix back.
    D3DRMMATRIX4D id;
    identity(id);
    checkD3DResult(camera->AddTransform(D3DRMCOMBINE_REPLACE, id), __FILE__, __LINE__);
    switch (resetDirection) {
        case 0:  // front
            CombineRotation(1, 0, 0, kPi / 2);
            break;
        case 1:  // back
            CombineRotation(1, 0, 0, -kPi / 2);
            CombineRotation(0, 0, 1, kPi);
            break;
        // The top view is the unturned model, and the other directions are turns from it.
        case 2:  // top
            break;
        case 3:  // bottom
            CombineRotation(1, 0, 0, kPi);
            break;
        case 4:  // left
            CombineRotation(0, 1, 0, -kPi / 2);
            CombineRotation(0, 0, 1, kPi / 2);
            break;
        case 5:  // right
            CombineRotation(0, 1, 0, kPi / 2);
            CombineRotation(0, 0, 1, -kPi / 2);
            break;
        default:
            VANTREL_ASSERT(0);
    }
    checkD3DResult(camera->GetTransform(modelRotation), __FILE__, __LINE__);
}

// Fits the whole model into the window. With keepRotation both the rotation and the sideways pan
// stay, and only the camera distance and lens are worked out again.
void ModelViewer::ResetView(int keepRotation) {
    try {
        renderNeeded = 1;
        if (!sceneBoxValid) ComputeSceneBox();
        if (!keepRotation) {
            identity(cameraMatrix);
            ResetRotation();
        }
        float a = 1;
        // A minimised window has nothing to fit; the next size refits.
        if (Aspect(a)) {
            float r = HalfDiagonal();
            if (orthographic) {
                cameraMatrix[3][2] = -(r + 0.1f);
                // The smaller side then shows exactly the diameter: in a 400 by 200 window with r
                // = 3, lens is 12 across and 6 down. The lower bound keeps the field above zero
                // for an empty scene.
                lens = std::max(a * 2 * r, 0.00001f);
            } else {
                // Distance at which a sphere of radius r just touches a view cone whose half
                // opening has the tangent 0.35, about 3.03 r. For very small models r + 0.1 is
                // larger and keeps the camera outside the sphere.
                float d = std::max(r / std::sin(std::atan(0.35f)), r + 0.1f);
                cameraMatrix[3][2] = -d;
                // Makes the tangent 0.35 across the smaller side whatever the window's shape,
                // matching the distance above.
                lens = 50.0f / a;
            }
        }
        invalidate();
    } catch (const CMemoryException&) {
        ShowLowMemory();
    } catch (const CException&) {
        VANTREL_ASSERT(0);
    }
}

void ModelViewer::Redraw() {
    // At once: a window composed with OpenGL may put a requested repaint off
    // to its next frame.
    renderNeeded = 1;
    paint();
}

// One unit of drag turns the model by one degree, so 90 across is a quarter turn. The turns are
// added after the existing rotation, so they go about the screen's axes and not the model's own.
void ModelViewer::Rotate(int dx, int dy) {
    checkD3DResult(camera->AddTransform(D3DRMCOMBINE_REPLACE, modelRotation), __FILE__, __LINE__);
    CombineRotation(0, 1, 0, -float(dx) * kPi / 180.0f);
    CombineRotation(1, 0, 0, -float(dy) * kPi / 180.0f);
    checkD3DResult(camera->GetTransform(modelRotation), __FILE__, __LINE__);
    Redraw();
}

void ModelViewer::Zoom(int, int dy) {
    // Ten units of drag change lens by 1. The floor of 1 keeps the divisions by lens valid; in
    // perspective, going from 50 to 100 halves the tangent of the opening from 0.35 to 0.175.
    lens = std::max(lens + float(dy) / 10.0f, 1.0f);
    Redraw();
}

void ModelViewer::Pan(int dx, int dy) {
    // Without a valid box there is no model size to scale the movement by.
    if (!sceneBoxValid) return;
    float r = HalfDiagonal();
    // The camera moves against the drag so that the model follows the mouse, and 300 units move it
    // by r. The sign of y differs because window coordinates grow downwards.
    float x = cameraMatrix[3][0] - float(dx) * r / 300.0f;
    float y = cameraMatrix[3][1] + float(dy) * r / 300.0f;
    float len = std::sqrt(x * x + y * y);
    // Limits the pan to a circle of radius r, keeping its direction: with r = 10, (12, 16) has
    // length 20 and becomes (6, 8).
    if (len > r) {
        x = len > 0 ? x * r / len : 0;
        y = len > 0 ? y * r / len : 0;
    }
    cameraMatrix[3][0] = x;
    cameraMatrix[3][1] = y;
    Redraw();
}

// Drops the pan when the whole model would fit in the resized window, and always when check is 0.
// Rotation, distance and lens are left as they are.
void ModelViewer::CheckFitAfterResize(int check) {
    auto recentre = [this] {
        cameraMatrix[3][0] = 0;
        cameraMatrix[3][1] = 0;
        invalidate();
    };
    if (!check) {
        recentre();
        return;
    }
    float a = 1;
    if (!Aspect(a)) return;  // minimised: nothing to fit
    float r = HalfDiagonal();
    if (orthographic) {
        if (a * 2 * r <= lens) recentre();
    } else {
        // Distance needed to fit the sphere across the smaller side. In a square window with r = 1
        // and the camera at 3.03, lens 50 needs 3.03 and is recentred; zoomed in to lens 100 it
        // needs 5.80, so the pan stays.
        float n = r / std::sin(std::atan(17.5f / (lens * a)));
        if (n <= -cameraMatrix[3][2]) recentre();
    }
}

// --- mouse mode and cursor

void ModelViewer::SetMouseMode(int mode) {
    mouseMode = mode;
    int x = 0, y = 0;
    VNotifier::instance()->getCursorPos(x, y);
    // If the pointer is elsewhere, the cursor for the new mode is set by mouseEnter when it
    // arrives.
    if (ContainsScreenPoint(x, y)) ApplyCursor();
}

void ModelViewer::ApplyCursor() {
    if (mouseMode == 1)
        SetCursorByName("UC_None");
    else
        SetStandardCursor(VNotifier::arrow);
}

void ModelViewer::SetCursorByName(const char* resource) {
    auto made = std::make_unique<VMouseCursor>(std::string(resource));
    // A cursor that did not load is reported as low memory, but is installed all the same.
    if (!made->isCustom()) ShowLowMemory();
    setCursor(made.get());
    // Only now is the previous cursor freed, after the view has been switched to the new one.
    cursor = std::move(made);
    VNotifier::instance()->nudgeCursorOver(this);
}

void ModelViewer::SetStandardCursor(int id) {
    auto made = std::make_unique<VMouseCursor>(id);
    // The same order as for a named cursor: the view is switched before the assignment frees the
    // old one.
    setCursor(made.get());
    cursor = std::move(made);
    VNotifier::instance()->nudgeCursorOver(this);
}

ModelViewer* ModelViewer::ContainsScreenPoint(int x, int y) {
    int w = 0, h = 0;
    getClientSize(w, h);
    // Turns the local copies of x and y into window coordinates. The right and bottom edges are
    // outside: at a width of 400, 399 is a hit and 400 is not.
    mapFromScreen(x, y);
    return x >= 0 && y >= 0 && x < w && y < h ? this : nullptr;
}

int ModelViewer::mouseEnter(int) {
    ApplyCursor();
    return 1;
}

int ModelViewer::mouseExit(int) {
    // mouseMode is untouched, so the mode's own cursor comes back when the pointer returns.
    SetStandardCursor(VNotifier::arrow);
    return 1;
}
