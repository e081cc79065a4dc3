#include "app/image_resolutions.h"

#include "windows/choose_resolution.h"

namespace {
// Keeps one dialog so that its "for all imports" box holds for the
// question's life.
class DialogQuestion : public PhotoCDResolutions::Question {
  public:
    explicit DialogQuestion(VWindow* parent) : dialog(parent) {}
    bool Ask(int& width, int& height) override {
        dialog.GetResolution(width, height);
        return !dialog.IsCancelled();
    }

  private:
    ChooseResolution dialog;
};
}  // namespace

std::unique_ptr<PhotoCDResolutions::Question> ImageResolutions::NewQuestion(VWindow* parent) {
    return std::make_unique<DialogQuestion>(parent);
}
