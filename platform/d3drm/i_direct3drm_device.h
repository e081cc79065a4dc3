#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3drm/i_direct3drm_object.h"
#include "platform/d3drm/i_direct3drm_win_device.h"

class IDirectDrawClipper;
class IDirect3DRMFrame;
class IDirect3DRMViewport;

namespace vantrel::d3drm {
class RenderTarget;
}

// What frames are drawn on: a window, through its clipper, or an image in
// memory. Its quality is an upper bound: a group asking for more is drawn
// at the device's quality.
class IDirect3DRMDevice : public IDirect3DRMObject {
  public:
    HRESULT SetShades(unsigned long shades);
    HRESULT SetQuality(D3DRMRENDERQUALITY quality);
    HRESULT SetTextureQuality(D3DRMTEXTUREQUALITY quality);
    D3DRMRENDERQUALITY GetQuality() const { return quality_; }
    D3DRMTEXTUREQUALITY GetTextureQuality() const { return textureQuality_; }
    unsigned long GetWidth() const { return width_; }
    unsigned long GetHeight() const { return height_; }
    // Finishes the frame: the window shows it, the image holds it.
    HRESULT Update();

    // The last finished frame, rows from the top, 0xRRGGBB.
    std::vector<std::uint32_t> GetImage() const;
    // True for a device drawn by the window itself (an OpenGL widget);
    // false for one that draws in memory and copies into the window.
    bool IsWindowDrawn() const;

    // The target, for viewports.
    vantrel::d3drm::RenderTarget& Target() { return *target_; }

  private:
    friend class IDirect3DRM;
    friend class IDirect3DRMWinDevice;
    IDirect3DRMDevice(std::unique_ptr<vantrel::d3drm::RenderTarget> target,
                      IDirectDrawClipper* clipper, unsigned long w, unsigned long h);
    ~IDirect3DRMDevice() override;
    void* Interface(REFIID iid) override;

    std::unique_ptr<vantrel::d3drm::RenderTarget> target_;
    IDirectDrawClipper* clipper_;
    IDirect3DRMWinDevice winDevice_{this};
    unsigned long width_, height_;
    unsigned long shades_ = 32;
    D3DRMRENDERQUALITY quality_ = D3DRMRENDER_FLAT;
    D3DRMTEXTUREQUALITY textureQuality_ = D3DRMTEXTURE_NEAREST;
};
