#pragma once

#include "platform/views/v_object.h"

class VPort;

// A bit-block transfer from one port's picture to another's.
class VBitBltr : public VObject {
    VANTREL_CLASS(VBitBltr)

  public:
    VBitBltr() = default;
    VBitBltr(VPort* source, VPort* destination) : source_(source), destination_(destination) {}

    VPort* source() const { return source_; }
    VPort* destination() const { return destination_; }

    // Copies the source rectangle onto the destination rectangle, stretched
    // by taking the nearest pixel (colour on colour), replacing what was
    // there. Ports that are not open are opened for the copy and closed
    // again. False, with nothing drawn, when either port cannot be opened.
    bool stretch(int xSrc, int ySrc, int wSrc, int hSrc, int xDest, int yDest, int wDest,
                 int hDest);

  private:
    VPort* source_ = nullptr;
    VPort* destination_ = nullptr;
};

VANTREL_CLASS_RECORD(VBitBltr);
