#pragma once

#include "platform/views/v_color.h"

// The overlay colours of section [Colors], read at each use, or once for the
// life of a ReadColoursOnce.
VColor NormalColour();
VColor SelectionColour();
VColor ReferenceColour();
VColor ScaleColour();

// While one lives (on this thread), the colours above are those read when
// it was made: a rebuild of a photograph's items reads the settings once,
// not once per item.
class ReadColoursOnce {
  public:
    ReadColoursOnce();
    ~ReadColoursOnce();
    ReadColoursOnce(const ReadColoursOnce&) = delete;
    ReadColoursOnce& operator=(const ReadColoursOnce&) = delete;

    VColor normal, selection, reference, scale;

  private:
    const ReadColoursOnce* outer_;
};
