#pragma once

#include <memory>

#include "windows/oru_dialog.h"

class VButton;
class VGroupBox;
class VRadioGroup;

// Chooses the direction of a new camera placement restriction: one radio
// button per direction the planning window offers, those already in the
// layout disabled. Runs modally inside its constructor; the caller's index
// holds the choice afterwards, -1 when cancelled or nothing was chosen.
class AddRestriction : public OruDialog {
    VANTREL_CLASS(AddRestriction)

  public:
    static constexpr int kDirectionCount = 6;

    AddRestriction();
    AddRestriction(VWindow* planningView, const int enabled[kDirectionCount], int* choice);
    ~AddRestriction() override;

    int close() override;

  private:
    void Chosen();
    void Ok();
    void Cancel();
    void Help();

    std::unique_ptr<VButton> helpButton;
    int* choice = nullptr;
    std::unique_ptr<VButton> okButton;
    std::unique_ptr<VButton> cancelButton;
    std::unique_ptr<VGroupBox> groupBox;
    std::unique_ptr<VRadioGroup> directions;
};

VANTREL_CLASS_RECORD(AddRestriction);
