#pragma once

#include "platform/views/v_color.h"

// The overlay colours of section [Colors], read at each use.
VColor NormalColour();
VColor SelectionColour();
VColor ReferenceColour();
VColor ScaleColour();
