#pragma once

#include <string>

#include "windows/ext_file_selector.h"

// The image-file selector: an Open dialog over every readable image type.
// The directory of the chosen file becomes the current directory.
class DirSelector : public ExtFileSelector {
    VANTREL_CLASS(DirSelector)

  public:
    DirSelector() = default;
    DirSelector(const char* title, VString** result, const char* filter, VWindow* parent);

    // The image file patterns ("*.tga;*.tif;...") of the files Image reads.
    static std::string ImagePatterns();
};

VANTREL_CLASS_RECORD(DirSelector);

// 1 when an image file was chosen (path holds it, and its directory becomes
// the current directory), 0 when cancelled. With the
// image-filter flag the filter is "Image Files|" and the image patterns;
// without it the path's text is the filter.
int ChooseImageFile(VString& path, const char* title, VWindow* parent, int imageFilter);
