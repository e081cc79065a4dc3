#pragma once

#include "platform/views/gui/v_bit_bltr.h"

class Palette;
class VPort;

// A stretched copy of one port's picture into another, with a palette
// selected into both for the copy.
class ScaleBlt : public VBitBltr {
    VANTREL_CLASS(ScaleBlt)

  public:
    ScaleBlt() = default;
    ScaleBlt(VPort* source, VPort* destination, Palette* palette);

    // Copies the source rectangle onto the destination rectangle with the
    // colour-on-colour stretch and a plain copy; nothing unless both ports
    // can be drawn with.
    void Stretch(int xSrc, int ySrc, int wSrc, int hSrc, int xDest, int yDest, int wDest,
                 int hDest);

  private:
    Palette* palette_ = nullptr;
};

VANTREL_CLASS_RECORD(ScaleBlt);
