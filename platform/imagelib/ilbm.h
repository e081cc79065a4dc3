#pragma once

// Private to platform/imagelib: the readers of the formats ImageMagick does
// not read, interleaved bitmaps (IFF ILBM) and bare packed bitmaps.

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

// A file holding a bare packed bitmap (a bitmap file without its file
// header, which ImageMagick does not recognise). With `header` only the
// header is read. Null when the file is not such a bitmap.
std::unique_ptr<LibImage> readPackedBitmap(const std::string& path,
                                           imagelib::BitmapInfoHeader* header);

}  // namespace imagelib::detail
