#pragma once

#include "platform/d3drm/d3drm_types.h"

class IDirect3DRMDevice;
class VPort;

// The window side of a device: shows the last frame in the window. A
// reference to it is a reference to its device.
class IDirect3DRMWinDevice {
  public:
    IDirect3DRMWinDevice(const IDirect3DRMWinDevice&) = delete;
    IDirect3DRMWinDevice& operator=(const IDirect3DRMWinDevice&) = delete;

    unsigned long AddRef();
    unsigned long Release();
    // Brings the last frame to the window that the port is open on.
    HRESULT HandlePaint(VPort* port);

  private:
    friend class IDirect3DRMDevice;
    explicit IDirect3DRMWinDevice(IDirect3DRMDevice* device) : device_(device) {}
    IDirect3DRMDevice* device_;
};
