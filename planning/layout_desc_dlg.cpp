/*
 * Asks for one line of text in a modal dialog that runs to its end inside the constructor. Ok and
 * Cancel both end it through stop, Ok after storing the text, and the caller reads the result from
 * the finished object.
 */
#include "planning/layout_desc_dlg.h"

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_text_box.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_CLASS(LayoutDescDlg, OruDialog)

LayoutDescDlg::LayoutDescDlg() = default;

LayoutDescDlg::LayoutDescDlg(VWindow* parent) : OruDialog("LayoutDescDlg", parent) {
    frameText = std::make_unique<VTextBox>(201, this);
    prompt = std::make_unique<VTextBox>(101, this);
    edit = std::make_unique<VEditLine>(ids::kLayoutDescriptionEdit, this);
    okButton = std::make_unique<VButton>(ids::kLayoutDescriptionOk, this);
    cancelButton = std::make_unique<VButton>(ids::kLayoutDescriptionCancel, this);
    helpButton = std::make_unique<VButton>(ids::kLayoutDescriptionHelp, this);
    okButton->uponClick(this, &LayoutDescDlg::Ok);
    cancelButton->uponClick(this, &LayoutDescDlg::Cancel);
    helpButton->uponClick(this, &LayoutDescDlg::Help);
    // F1 opens the topic of the Help button.
    setHelpContext(ids::kHelpLayoutDescription);
    ApplyBackground();
    SetShades(201, 1);
    // Controls, handlers and help context must be in place before this call, since the constructor
    // does nothing after it.
    runModal();
}

LayoutDescDlg::~LayoutDescDlg() = default;

void LayoutDescDlg::Ok() {
    // The flag starts at 1, so only Ok marks the text as accepted.
    cancelled = 0;
    description = VString(edit->getText().c_str());
    stop();
}

void LayoutDescDlg::Cancel() {
    cancelled = 1;
    stop();
}

// Closing the window counts as Cancel and leaves description untouched.
int LayoutDescDlg::close() {
    Cancel();
    return 1;
}

void LayoutDescDlg::Help() {
    ShowHelpKey(ids::kHelpLayoutDescription);
}
