#pragma once

#include <memory>

#include "features/colour.h"
#include "platform/d3drm/d3drm_types.h"
#include "platform/views/gui/v_view.h"

class IDirect3DRM;
class IDirect3DRMDevice;
class IDirect3DRMFrame;
class IDirect3DRMViewport;
class IDirectDraw;
class IDirectDrawClipper;
class ModelViewerControl;
class VBrush;
class VMouseCursor;

// A view that shows a retained 3D scene on its own window: it owns the
// device, a scene frame that a subclass fills, a camera frame, the lights
// and the viewing state (model rotation, camera position, lens,
// projection), and the navigation strip in its lower right corner. It never
// changes the model; it only lends its scene frame to whoever fills it.
class ModelViewer : public VView {
    VANTREL_CLASS(ModelViewer)

  public:
    static constexpr const char* kSection = "ProjectViewer(3D_Viewer)";
    static constexpr float kFront = 0.1f;
    static constexpr float kBack = 5.0f * 1000.0f;

    ModelViewer();
    ModelViewer(VWindow* parent, int withOptionsButton);
    ModelViewer(VFrame* frame, VWindow* parent, int withOptionsButton);
    ModelViewer(VFrame* frame, VWindow* parent, int style, int withOptionsButton);
    ~ModelViewer() override;

    void Init3D();
    void LoadSettings();

    virtual void NewScene();
    // Lends the scene frame with one added reference, which the taker
    // releases.
    virtual void GetScene(IDirect3DRMFrame** out);
    virtual void ReleaseScene(IDirect3DRMFrame* _scene, int textured);
    virtual void ResetView(int keepRotation);
    virtual void ShowOptions(int first) {}

    void SetResetDirection(int direction) { resetDirection = direction; }
    void SetOrthographic(int on);

    // --- navigation
    void Redraw();
    void Rotate(int dx, int dy);
    void Zoom(int dx, int dy);
    void Pan(int dx, int dy);
    void ResetRequested() { ResetView(0); }
    void OptionsRequested() { ShowOptions(0); }
    void CheckFitAfterResize(int check);

    // --- mouse mode and cursor
    void SetMouseMode(int mode);
    // The mode the main view reads back: mode 1 (the measuring cursor) is
    // reported as 0, so that activating the viewer never switches the main
    // view into a mode of its own.
    int GetMouseMode() const { return mouseMode == 1 ? 0 : mouseMode; }
    // The mode last set, which chooses the cursor.
    int MouseModeSet() const { return mouseMode; }
    void ApplyCursor();
    void SetCursorByName(const char* resource);
    void SetStandardCursor(int id);
    ModelViewer* ContainsScreenPoint(int x, int y);

    int mouseDown(int x, int y) override { return 1; }
    int erase() override;
    int mouseEnter(int buttonDown) override;
    int mouseExit(int buttonDown) override;
    int paint() override;
    int resized(int w, int h) override;

    // --- state, for the owner and tests
    float GetLens() const { return lens; }
    int IsOrthographic() const { return orthographic; }
    int GetResetDirection() const { return resetDirection; }
    const D3DRMBOX& GetSceneBoxValue() const { return sceneBox; }
    int IsSceneBoxValid() const { return sceneBoxValid; }
    void GetModelRotation(D3DRMMATRIX4D out) const;
    void GetCameraTranslation(float& tx, float& ty, float& tz) const;
    ModelViewerControl* GetControl() const { return control; }
    IDirect3DRMDevice* GetDevice() const { return device; }
    IDirect3DRMViewport* GetViewport() const { return viewport; }
    IDirectDraw* GetDirectDraw() const { return lpDD; }
    int GetTextureQuality() const { return textureQuality; }
    int UsesSoftwareDriver() const { return useSoftwareDriver; }
    int NavigatesWireframe() const { return navigateWireframe; }
    int AmbientOnlyWhenTextured() const { return ambientOnlyWhenTextured; }
    // The colours the last render lit the scene with and cleared to.
    D3DCOLOR LastAmbient() const { return lastAmbient; }
    D3DCOLOR LastDirectional() const { return lastDirectional; }
    D3DRMRENDERQUALITY LastQuality() const { return lastQuality; }
    int RenderCount() const { return renders; }

  private:
    void CreateControl();
    void ComputeSceneBox();
    void CreateDeviceObjects();
    void Render();
    float HalfDiagonal() const;
    // The larger side over the smaller; false for a zero side.
    bool Aspect(float& a) const;
    // The rotation of the reset direction into modelRotation.
    void ResetRotation();
    void CombineRotation(D3DVALUE x, D3DVALUE y, D3DVALUE z, D3DVALUE theta);

    int initialized = 0;
    std::unique_ptr<VBrush> background;
    int inGetScene = 0;
    int withOptionsButton = 0;
    int mouseMode = 0;
    int renderNeeded = 1;
    std::unique_ptr<VMouseCursor> cursor;
    ModelViewerControl* control = nullptr;
    IDirect3DRMFrame* scene = nullptr;
    int sceneTextured = 0;
    IDirect3DRMFrame* camera = nullptr;
    float lens = 50.0f;
    int orthographic = 0;
    int resetDirection = 0;
    IDirectDraw* lpDD = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    IDirect3DRMDevice* device = nullptr;
    IDirect3DRMViewport* viewport = nullptr;
    D3DRMBOX sceneBox;
    int sceneBoxValid = 0;
    D3DRMMATRIX4D modelRotation;
    D3DRMMATRIX4D cameraMatrix;
    int useSoftwareDriver = 0;
    int navigateWireframe = 1;
    int ambientOnlyWhenTextured = 1;
    Colour ambientOnlyColor{255, 255, 255};
    Colour ambientNormalColor{100, 100, 100};
    Colour headlightColor{155, 155, 155};
    Colour backgroundColor{0, 0, 0};
    int textureQuality = 1;
    IDirect3DRM* lpD3DRM = nullptr;
    D3DCOLOR lastAmbient = 0;
    D3DCOLOR lastDirectional = 0;
    D3DRMRENDERQUALITY lastQuality = 0;
    int renders = 0;
};

VANTREL_CLASS_RECORD(ModelViewer);
