#pragma once

#include "platform/views/gui/v_window.h"

// A child window the program draws into: the base of status bars, bitmap
// views and thumbnail strips. Its erase fills with the background brush.
class VView : public VWindow {
    VANTREL_CLASS(VView)

  public:
    VView() = default;
    VView(const VFrame& frame, VWindow* parent, int style = 0) : VWindow(frame, parent, style) {}
};

VANTREL_CLASS_RECORD(VView);
