#pragma once

// Expanding rows of 24-bit pixels (blue, green, red) and of grey levels into
// opaque 32-bit pixels, with the widest vector instructions the processor
// has: at 1:1 a photograph's redraw is mostly this.

#include <cstdint>

namespace imagelib {

// The instructions that expand a row, narrowest first.
enum class RowKit { plain, ssse3, avx2 };

// The widest kit this processor runs.
RowKit widestRowKit();

// Expands count pixels from p into dst with the kit (one the processor
// runs). Reads no byte past the count pixels. ahead, when given, is the
// start of the next row to be expanded: its bytes are asked for in step
// with the reading of this one, a line for each 48 bytes read.
void expandRow24(const unsigned char* p, int count, std::uint32_t* dst, const unsigned char* ahead,
                 RowKit kit);

// The same for count grey levels (one byte each), as the grey ramp shows
// them: level v is the pixel of red, green and blue v.
void expandGreyRow(const unsigned char* p, int count, std::uint32_t* dst,
                   const unsigned char* ahead, RowKit kit);

}  // namespace imagelib
