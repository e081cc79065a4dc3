#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3drm/i_direct3drm_object.h"

// An image laid on faces by their texture coordinates (0,0 the top left).
class IDirect3DRMTexture : public IDirect3DRMObject {
  public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Rows from the top, 0xRRGGBB.
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    // The file it was loaded from, as given, unless named since; a saved
    // mesh file names its textures by it.
    const std::string& Name() const { return name_; }
    HRESULT SetName(const std::string& name) {
        name_ = name;
        return D3DRM_OK;
    }

    // Reads a binary (P6) or text (P3) PPM file of at most 8192 pixels a
    // side; D3DRMERR_FILENOTFOUND or D3DRMERR_BADFILE when it cannot.
    static HRESULT ReadPpm(const std::string& path, int& width, int& height,
                           std::vector<std::uint32_t>& pixels);

  private:
    friend class IDirect3DRM;
    IDirect3DRMTexture(std::string name, int w, int h, std::vector<std::uint32_t> pixels)
        : name_(std::move(name)), width_(w), height_(h), pixels_(std::move(pixels)) {}
    std::string name_;
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};
