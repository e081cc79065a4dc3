#pragma once

#include <memory>

#include "windows/oru_dialog.h"

class VButton;
class VCheckBox;
class VGroupBox;
class VRadioGroup;

// The PhotoCD resolution dialog. The photograph chooser keeps one and asks
// it for the size of every PhotoCD photograph it adds; once its box "Use
// this resolution for all imports" has been checked, it answers at once
// with the previous choice.
class ChooseResolution : public OruDialog {
    VANTREL_CLASS(ChooseResolution)

  public:
    static constexpr int kNumSizes = 5;
    // The sizes in the dialog's order.
    static const int kWidths[kNumSizes];
    static const int kHeights[kNumSizes];

    ChooseResolution();
    explicit ChooseResolution(VWindow* parent);
    ~ChooseResolution() override;

    // The chosen size; untouched when the user cancelled (IsCancelled).
    void GetResolution(int& width, int& height);
    int IsCancelled() const { return cancelled_; }

  private:
    void OkPressed();
    void CancelPressed();
    void HelpPressed();

    int chosen_ = 2;  // 768 x 512
    int forAll_ = 0;
    int cancelled_ = 0;
    VGroupBox* box_ = nullptr;
    std::unique_ptr<VRadioGroup> sizes_;
    VCheckBox* useForAll_ = nullptr;
    VButton* ok_ = nullptr;
    VButton* cancel_ = nullptr;
    VButton* help_ = nullptr;
};

VANTREL_CLASS_RECORD(ChooseResolution);
