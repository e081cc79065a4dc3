#pragma once

#include <cstdint>

#include "platform/d3drm/i_unknown.h"

class IDirectDraw;

// The devices: a window drawn by OpenGL itself (hardware), and OpenGL in
// memory copied into the window (the software RGB device).
extern const GUID IID_IDirect3DHALDevice;
extern const GUID IID_IDirect3DRGBDevice;

inline constexpr std::uint32_t D3DFDS_COLORMODEL = 1;
inline constexpr std::uint32_t D3DFDS_GUID = 2;
inline constexpr std::uint32_t D3DFDS_HARDWARE = 4;
inline constexpr std::uint32_t D3DCOLOR_MONO = 1;
inline constexpr std::uint32_t D3DCOLOR_RGB = 2;

struct D3DDEVICEDESC {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dcmColorModel = 0;
    std::uint32_t dwDeviceRenderBitDepth = 0;
};

struct D3DFINDDEVICESEARCH {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    int bHardware = 0;
    std::uint32_t dcmColorModel = 0;
    GUID guid;
};

struct D3DFINDDEVICERESULT {
    std::uint32_t dwSize = 0;
    GUID guid;
    D3DDEVICEDESC ddHwDesc;
    D3DDEVICEDESC ddSwDesc;
};

// The 3D side of a display. Holds a reference on its display.
class IDirect3D : public IUnknown {
  public:
    // The first device that matches the search: the hardware device where
    // the platform has one, else the software device.
    HRESULT FindDevice(const D3DFINDDEVICESEARCH* search, D3DFINDDEVICERESULT* result);

    // Whether windows here can be drawn by OpenGL themselves.
    static bool HasHardwareDevice();

  private:
    friend class IDirectDraw;
    explicit IDirect3D(IDirectDraw* dd);
    ~IDirect3D() override;
    void* Interface(REFIID iid) override;
    IDirectDraw* dd_;
};
