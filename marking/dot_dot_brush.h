#pragma once

#include "platform/views/gui/v_brush.h"

// The dotted tint of surface elements: an 8 x 8 pattern of the colour on
// black whose density the user sets ([General] SelPatternOpacity).
class DotDotBrush : public VBrush {
  public:
    // A negative opacity reads the setting (default 2). Opacity 1 is solid,
    // 2 one pixel in four, 3 one in sixteen, larger one in sixty-four; below
    // 1 a diagonal cross hatch.
    DotDotBrush(int opacity, const VColor& colour);

    static VBitMap Pattern(int opacity, const VColor& colour);

  private:
    int opacity;
};
