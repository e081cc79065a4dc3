/*
 * Binds the controls of the VantrelApex template and runs the dialog until OK stops it.
 */
#include "app/vantrel_apex_dlg.h"

#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_text_box.h"

VANTREL_DEFINE_CLASS(VantrelApexDlg, OruDialog)

VantrelApexDlg::VantrelApexDlg() = default;

VantrelApexDlg::VantrelApexDlg(VWindow* parent) : OruDialog("VantrelApex", parent) {
    for (int i = 0; i < 14; ++i) texts[i] = std::make_unique<VTextBox>(i + 1, this);
    okButton = std::make_unique<VButton>(101, this);
    // Hooked up before runModal, which holds the constructor until the dialog ends.
    okButton->uponClick([this] { stop(); });
    SetShades(201, 2);
    ApplyBackground();
    CenterOnParent();
    runModal();
}

VantrelApexDlg::~VantrelApexDlg() = default;
