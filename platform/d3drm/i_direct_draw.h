#pragma once

#include "platform/d3drm/i_unknown.h"

class VWindow;

// The display: its cooperative level and its 3D devices (IID_IDirect3D).
class IDirectDraw : public IUnknown {
  public:
    HRESULT SetCooperativeLevel(VWindow* window, unsigned long flags);
    // IID_IDirect3D gives a new 3D interface, an object of its own that
    // holds the display.
    HRESULT QueryInterface(REFIID iid, void** out) override;

  private:
    friend HRESULT DirectDrawCreate(const GUID*, IDirectDraw**, void*);
    IDirectDraw() = default;
};

// The default display when driver is null.
HRESULT DirectDrawCreate(const GUID* driver, IDirectDraw** out, void* outer);

// Bits per pixel of the screen.
int GetScreenBitsPerPixel();
