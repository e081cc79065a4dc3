/*
 * Asks for one of five sizes in a modal dialog and remembers the choice between calls.
 * GetResolution runs the dialog; the button handlers store the outcome in shared fields and stop
 * it, after which GetResolution reads them. Once OK was pressed with the box for all imports
 * checked, it answers from the stored choice without a dialog.
 */
#include "windows/choose_resolution.h"

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_check_box.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_group.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_ABSTRACT_CLASS(ChooseResolution, OruDialog)

const int ChooseResolution::kWidths[kNumSizes] = {192, 384, 768, 1536, 3072};
const int ChooseResolution::kHeights[kNumSizes] = {128, 256, 512, 1024, 2048};

// Creates no controls: sizes_ stays null, so GetResolution shows nothing and reports cancelled.
ChooseResolution::ChooseResolution() = default;

ChooseResolution::ChooseResolution(VWindow* parent) : OruDialog("CHOOSERESOLUTION", parent) {
    box_ = new VGroupBox(ids::kResolutionGroup, this);
    sizes_ = std::make_unique<VRadioGroup>(this, ids::kResolutionFirstSize, kNumSizes, box_);
    useForAll_ = new VCheckBox(ids::kResolutionForAll, this);
    ok_ = new VButton(ids::kResolutionOk, this);
    cancel_ = new VButton(ids::kResolutionCancel, this);
    help_ = new VButton(ids::kResolutionHelp, this);
    ok_->uponClick(this, &ChooseResolution::OkPressed);
    cancel_->uponClick(this, &ChooseResolution::CancelPressed);
    help_->uponClick(this, &ChooseResolution::HelpPressed);
    setHelpContext(ids::kHelpImageResolution);
    ApplyBackground();
}

ChooseResolution::~ChooseResolution() = default;

void ChooseResolution::GetResolution(int& width, int& height) {
    if (forAll_) {
        width = kWidths[chosen_];
        height = kHeights[chosen_];
        return;
    }
    // Assumed until OkPressed clears it, so closing the dialog without a button also counts as
    // cancelled.
    cancelled_ = 1;
    if (sizes_) {
        sizes_->select(chosen_);
        useForAll_->check(false);
        runModal();
    }
    if (cancelled_) return;
    width = kWidths[chosen_];
    height = kHeights[chosen_];
}

void ChooseResolution::OkPressed() {
    int k = sizes_->selection();
    // Without a valid selection the previous choice stays, which keeps chosen_ a valid table
    // index.
    if (k >= 0 && k < kNumSizes) chosen_ = k;
    forAll_ = useForAll_->isChecked() ? 1 : 0;
    cancelled_ = 0;
    stop();
}

void ChooseResolution::CancelPressed() {
    cancelled_ = 1;
    stop();
}

void ChooseResolution::HelpPressed() {
    ShowHelpKey(ids::kHelpImageResolution);
}
