/*
 * Asks for one of six directions in a modal dialog and reports the answer through the caller's
 * int. The constructor builds the controls, connects them and runs the dialog, so the answer is
 * ready when it returns. Chosen writes each selection at once, Ok just stops, and Cancel puts -1
 * back.
 */
#include "planning/add_restriction.h"

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_group.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_CLASS(AddRestriction, OruDialog)

AddRestriction::AddRestriction() = default;

AddRestriction::AddRestriction(VWindow* planningView, const int enabled[kDirectionCount],
                               int* result)
    : OruDialog("AddRestriction", planningView), choice(result) {
    // Set before the dialog runs, so that Ok without a selection also yields -1.
    if (choice) *choice = -1;
    helpButton = std::make_unique<VButton>(ids::kRestrictionHelp, this);
    okButton = std::make_unique<VButton>(ids::kRestrictionOk, this);
    cancelButton = std::make_unique<VButton>(ids::kRestrictionCancel, this);
    groupBox = std::make_unique<VGroupBox>(ids::kRestrictionGroup, this);
    directions = std::make_unique<VRadioGroup>(this, ids::kRestrictionFirst, kDirectionCount);
    for (int k = 0; k < kDirectionCount; ++k) directions->enableItem(k, enabled[k] != 0);
    directions->uponChange(this, &AddRestriction::Chosen);
    okButton->uponClick(this, &AddRestriction::Ok);
    cancelButton->uponClick(this, &AddRestriction::Cancel);
    helpButton->uponClick(this, &AddRestriction::Help);
    // F1 opens the topic of the Help button.
    setHelpContext(ids::kHelpAddRestriction);
    ApplyBackground();
    // Has to stay last: it returns when the dialog has ended, so controls or handlers added after
    // it would come too late.
    runModal();
}

AddRestriction::~AddRestriction() = default;

void AddRestriction::Chosen() {
    if (choice) *choice = directions->selection();
}

void AddRestriction::Ok() {
    stop();
}

void AddRestriction::Cancel() {
    if (choice) *choice = -1;
    stop();
}

int AddRestriction::close() {
    // Closing the window counts as Cancel and discards a direction already chosen.
    Cancel();
    return 1;
}

void AddRestriction::Help() {
    ShowHelpKey(ids::kHelpAddRestriction);
}
