/*
 * Builds a brush from a dotted bitmap or, below opacity 1, from a hatch. Resolve replaces a
 * negative opacity by the user's setting before Make chooses between them.
 */
#include "marking/dot_dot_brush.h"

#include "services/preferences.h"

namespace {
int Resolve(int opacity) {
    return opacity < 0 ? Preferences::Global().GetInt("SelPatternOpacity", 2, "General") : opacity;
}

VBrush Make(int opacity, const VColor& colour) {
    if (opacity < 1) return VBrush(colour, VBrush::diagonalCross);
    return VBrush(DotDotBrush::Pattern(opacity, colour));
}
}  // namespace

DotDotBrush::DotDotBrush(int opacity_, const VColor& colour)
    : VBrush(Make(Resolve(opacity_), colour)), opacity(Resolve(opacity_)) {}

VBitMap DotDotBrush::Pattern(int opacity, const VColor& colour) {
    VBitMap bitmap(8, 8, VColor(0, 0, 0));
    // Opacity 3 gives step 4: x and y take 0 and 4, so four of the 64 pixels are coloured.
    int step = opacity <= 1 ? 1 : opacity == 2 ? 2 : opacity == 3 ? 4 : 8;
    for (int y = 0; y < 8; y += step)
        for (int x = 0; x < 8; x += step) bitmap.setPixel(x, y, colour);
    return bitmap;
}
