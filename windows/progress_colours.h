#pragma once

// The colours shared by the progress dialog and the processing bar graph:
// grey panels with sunken borders and dark blue bars.

#include "platform/views/v_color.h"

namespace progress_colours {

inline const VColor kLightGrey(192, 192, 192);
inline const VColor kDarkGrey(127, 127, 127);
inline const VColor kWhite(255, 255, 255);
inline const VColor kBarFace(0, 0, 128);
inline const VColor kBarLight(0, 0, 255);
inline const VColor kBarShadow(0, 0, 64);

}  // namespace progress_colours
