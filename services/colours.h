#pragma once

// The colour numbers of the settings (section "Colors").

#include "platform/views/v_color.h"

// 1 yellow, 2 grey 127, 3 grey 110, 4 blue, 5 green, 6 cyan, 7 red,
// 8 magenta, 15 white, any other number black.
VColor ColourFromIndex(int number);
