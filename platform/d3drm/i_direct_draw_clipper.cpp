/*
 * Makes clippers with one reference, owned by the caller, and stores the window set on them.
 */
#include "platform/d3drm/i_direct_draw_clipper.h"

#include <new>

HRESULT IDirectDrawClipper::SetHWnd(unsigned long, VWindow* window) {
    // A plain pointer: the clipper does not keep the window alive.
    window_ = window;
    return DD_OK;
}

HRESULT DirectDrawCreateClipper(unsigned long flags, IDirectDrawClipper** out, void*) {
    if (!out) return DDERR_INVALIDPARAMS;
    if (flags != 0) return DDERR_INVALIDPARAMS;
    *out = new (std::nothrow) IDirectDrawClipper();
    return *out ? DD_OK : E_OUTOFMEMORY;
}
