/*
 * Stretches a rectangle of one port onto another, with the palette, if there is one, selected into
 * both ports just for the copy.
 */
#include "windows/scale_blt.h"

#include "windows/palette.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(ScaleBlt, VBitBltr)

ScaleBlt::ScaleBlt(VPort* source, VPort* destination, Palette* palette)
    : VBitBltr(source, destination), palette_(palette) {}

void ScaleBlt::Stretch(int xs, int ys, int ws, int hs, int xd, int yd, int wd, int hd) {
    if (!source() || !destination()) return;
    int realized = 0;
    const LogicalPalette* previousSource = nullptr;
    const LogicalPalette* previousDestination = nullptr;
    if (palette_) {
        // Each port's earlier palette is kept so that it can be put back after the copy.
        previousSource = palette_->Select(realized, source());
        previousDestination = palette_->Select(realized, destination());
    }
    stretch(xs, ys, ws, hs, xd, yd, wd, hd);
    if (palette_) {
        palette_->Restore(source(), previousSource);
        palette_->Restore(destination(), previousDestination);
    }
}
