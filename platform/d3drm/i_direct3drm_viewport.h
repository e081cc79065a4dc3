#pragma once

#include "platform/d3drm/i_direct3drm_object.h"

class IDirect3DRMDevice;
class IDirect3DRMFrame;

// A rectangle of a device seen through a camera frame. Holds a reference
// on its device and its camera.
class IDirect3DRMViewport : public IDirect3DRMObject {
  public:
    // Perspective: half the larger side of the view at the front plane's
    // distance. Orthographic: half the larger side of the view in scene
    // units.
    HRESULT SetField(D3DVALUE field);
    HRESULT SetFront(D3DVALUE front);
    HRESULT SetBack(D3DVALUE back);
    HRESULT SetProjection(D3DRMPROJECTIONTYPE projection);
    D3DVALUE GetField() const { return field_; }
    D3DVALUE GetFront() const { return front_; }
    D3DVALUE GetBack() const { return back_; }
    D3DRMPROJECTIONTYPE GetProjection() const { return projection_; }
    IDirect3DRMFrame* GetCamera() const { return camera_; }
    unsigned long GetWidth() const { return width_; }
    unsigned long GetHeight() const { return height_; }

    // Fills the viewport with the background of the camera's scene and
    // clears its depth.
    HRESULT Clear();
    // Draws every visual under the frame, lit by the lights under it.
    HRESULT Render(IDirect3DRMFrame* frame);

  private:
    friend class IDirect3DRM;
    IDirect3DRMViewport(IDirect3DRMDevice* device, IDirect3DRMFrame* camera, int x, int y,
                        unsigned long w, unsigned long h);
    ~IDirect3DRMViewport() override;

    IDirect3DRMDevice* device_;
    IDirect3DRMFrame* camera_;
    int x_, y_;
    unsigned long width_, height_;
    D3DVALUE field_ = 0.5f;
    D3DVALUE front_ = 1.0f;
    D3DVALUE back_ = 100.0f;
    D3DRMPROJECTIONTYPE projection_ = D3DRMPROJECT_PERSPECTIVE;
};
