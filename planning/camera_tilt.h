#pragma once

#include <memory>
#include <vector>

#include "windows/oru_dialog.h"

class Image;
class ImageView;
class VButton;
class VEditLine;
class VTextBox;

// Enters the tilt of a camera station about its line of sight, in degrees:
// typed, or one of three presets, with a picture of the chosen tilt. The
// caller's tilt follows every change; WasCancelled says whether the user
// confirmed it. Runs modally inside its constructor.
class CameraTilt : public OruDialog {
    VANTREL_CLASS(CameraTilt)

  public:
    CameraTilt();
    CameraTilt(VWindow* parent, double* tilt);
    ~CameraTilt() override;

    int WasCancelled() const { return cancelled; }
    // The picture shown for a tilt: 0 none, 1 clockwise, 2 counter-clockwise,
    // -1 when no picture fits.
    static int PictureFor(double tilt);
    int ShownPicture() const;

    int close() override;

  private:
    void ShowTilt();
    void ShowPicture();
    void SetPreset(double value);
    void TextChanged();
    void Ok();
    void Cancel();
    void Help();

    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::unique_ptr<ImageView>> pictures;
    int cancelled = 1;
    double* tilt = nullptr;
    std::unique_ptr<VTextBox> prompt;
    std::unique_ptr<VButton> okButton;
    std::unique_ptr<VButton> cancelButton;
    std::unique_ptr<VButton> helpButton;
    std::unique_ptr<VTextBox> unitText;
    std::unique_ptr<VEditLine> edit;
    std::unique_ptr<VTextBox> frameText;
    std::unique_ptr<VButton> counterButton;
    std::unique_ptr<VButton> noneButton;
    std::unique_ptr<VButton> clockwiseButton;
};

VANTREL_CLASS_RECORD(CameraTilt);
