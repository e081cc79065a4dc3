/*
 * Carries a window pointer from SetHWnd() to whoever asks GetHWnd(), in a reference-counted object
 * made through DirectDrawCreateClipper().
 */
#pragma once

#include "platform/d3drm/i_unknown.h"

class VWindow;

// Binds a device to the window it draws on.
class IDirectDrawClipper : public IUnknown {
  public:
    HRESULT SetHWnd(unsigned long flags, VWindow* window);
    VWindow* GetHWnd() const { return window_; }

  private:
    friend HRESULT DirectDrawCreateClipper(unsigned long, IDirectDrawClipper**, void*);
    IDirectDrawClipper() = default;
    // Null until SetHWnd() is called.
    VWindow* window_ = nullptr;
};

HRESULT DirectDrawCreateClipper(unsigned long flags, IDirectDrawClipper** out, void* outer);
