#pragma once

#include <string>

#include "platform/d3drm/i_unknown.h"

class IDirectDrawClipper;
class VWindow;
class IDirect3DRMDevice;
class IDirect3DRMFrame;
class IDirect3DRMLight;
class IDirect3DRMMaterial;
class IDirect3DRMMesh;
class IDirect3DRMMeshBuilder;
class IDirect3DRMTexture;
class IDirect3DRMViewport;

// The factory of the retained 3D layer. Every object it makes starts with
// one reference, which the caller holds.
class IDirect3DRM : public IUnknown {
  public:
    // A frame; with a parent, added to it (the parent then holds a second
    // reference).
    HRESULT CreateFrame(IDirect3DRMFrame* parent, IDirect3DRMFrame** out);
    HRESULT CreateMesh(IDirect3DRMMesh** out);
    HRESULT CreateMeshBuilder(IDirect3DRMMeshBuilder** out);
    HRESULT CreateMaterial(D3DVALUE power, IDirect3DRMMaterial** out);
    HRESULT CreateLight(D3DRMLIGHTTYPE type, D3DCOLOR color, IDirect3DRMLight** out);
    HRESULT CreateLightRGB(D3DRMLIGHTTYPE type, D3DVALUE r, D3DVALUE g, D3DVALUE b,
                           IDirect3DRMLight** out);
    HRESULT LoadTexture(const std::string& path, IDirect3DRMTexture** out);
    // A device on the clipper's window, of the device kind (null: the
    // hardware device where there is one). A clipper bound to no window
    // gives a device that draws into memory only.
    HRESULT CreateDeviceFromClipper(IDirectDrawClipper* clipper, const GUID* device, int width,
                                    int height, IDirect3DRMDevice** out);
    HRESULT CreateViewport(IDirect3DRMDevice* device, IDirect3DRMFrame* camera, int x, int y,
                           int width, int height, IDirect3DRMViewport** out);
    // Gives a window the surface that hardware devices draw on, ahead of its
    // first paint: the windowing system composes such a window differently,
    // which cannot change in the middle of a paint. A device made during a
    // paint on a window without one draws in memory instead.
    static void PrepareWindow(VWindow* window);
    HRESULT SetDefaultTextureColors(unsigned long colors);
    HRESULT SetDefaultTextureShades(unsigned long shades);

  private:
    friend HRESULT Direct3DRMCreate(IDirect3DRM**);
    IDirect3DRM() = default;
    unsigned long textureColors_ = 0;
    unsigned long textureShades_ = 0;
};

HRESULT Direct3DRMCreate(IDirect3DRM** out);
