#pragma once

#include "windows/thumbnail_source.h"

// The small copies of image files that the photograph tiles show, read
// through the image library: the image scaled to fit 96 by 72 pixels with
// its proportions kept. Installed by the main function.
class ImageThumbnails : public ThumbnailSource {
  public:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 72;

    std::unique_ptr<VBitMap> SmallCopy(const std::string& path) override;
};
