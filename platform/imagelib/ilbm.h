#pragma once

// Private to platform/imagelib: the reader of interleaved bitmaps (IFF ILBM).

#include <memory>
#include <string>

#include "platform/imagelib/imagelib.h"
#include "platform/imagelib/lib_image.h"

namespace imagelib::detail {

// The image of an ILBM file, made by `make` (width, height, bits); with
// `header` only its header is read (and an empty image returned). Null when
// the file is not a well-formed ILBM file of a kind this reader knows.
std::unique_ptr<LibImage> readIlbm(const std::string& path, imagelib::BitmapInfoHeader* header,
                                   std::unique_ptr<LibImage> (*make)(int, int, int));

}  // namespace imagelib::detail
