#pragma once

#include "imaging/photo_cd_resolutions.h"

// The images' PhotoCD question, answered through the resolution dialog
// (windows/ChooseResolution). Installed once by the main function.
class ImageResolutions : public PhotoCDResolutions {
  public:
    std::unique_ptr<Question> NewQuestion(VWindow* parent) override;
};
