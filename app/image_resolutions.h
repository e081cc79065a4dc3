#pragma once

#include "imaging/photo_cd_resolutions.h"

// Photo Import's PhotoCD question, answered through the resolution dialog.
// Installed by the main function.
class ImageResolutions : public PhotoCDResolutions {
  public:
    std::unique_ptr<Question> NewQuestion(VWindow* parent) override;
};
