#pragma once

#include <memory>

#include "windows/oru_dialog.h"

class VButton;
class VTextBox;

// The product's box: fourteen texts of its template in two shaded frames
// and OK, centred over its parent. Runs modally inside its constructor; no
// command opens it.
class VantrelApexDlg : public OruDialog {
    VANTREL_CLASS(VantrelApexDlg)

  public:
    VantrelApexDlg();
    explicit VantrelApexDlg(VWindow* parent);
    ~VantrelApexDlg() override;

  private:
    std::unique_ptr<VTextBox> texts[14];
    std::unique_ptr<VButton> okButton;
};

VANTREL_CLASS_RECORD(VantrelApexDlg);
