/*
 * Draws an image file, scaled to the tile's box, into a new bitmap that the caller owns.
 */
#include "app/image_thumbnails.h"

#include <algorithm>
#include <cmath>

#include "imaging/image.h"
#include "platform/mfc/c_file_exception.h"
#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_port.h"
#include "windows/draw_image.h"

std::unique_ptr<VBitMap> ImageThumbnails::SmallCopy(const std::string& path) {
    Image image(VString(path.c_str()), 0);
    int w = 0, h = 0;
    image.GetSize(w, h);
    if (w <= 0 || h <= 0 || image.GetHandle() < 0)
        AfxThrowFileException(CFileException::invalidFile, -1, path.c_str());
    // The smaller ratio lets both sides fit: 40 by 20 gives min(2.4, 3.6) = 2.4, so 96 by 48.
    // Small images are enlarged.
    const double scale = std::min(double(kWidth) / w, double(kHeight) / h);
    // A very long image would otherwise round to a side of 0.
    const int tw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int th = std::max(1, static_cast<int>(std::lround(h * scale)));
    auto copy = std::make_unique<VBitMap>(tw, th);
    VPort port(copy.get());
    if (port.open()) {
        DrawImage(image, port, 0, 0, tw, th);
        port.close();
    }
    return copy;
}
