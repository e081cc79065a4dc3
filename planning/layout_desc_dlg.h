#pragma once

#include <memory>

#include "platform/views/v_string.h"
#include "windows/oru_dialog.h"

class VButton;
class VEditLine;
class VTextBox;

// Enters a one-line description of a camera layout template. Runs modally
// inside its constructor; afterwards GetDescription holds the text and
// WasCancelled whether the user cancelled.
class LayoutDescDlg : public OruDialog {
    VANTREL_CLASS(LayoutDescDlg)

  public:
    LayoutDescDlg();
    explicit LayoutDescDlg(VWindow* parent);
    ~LayoutDescDlg() override;

    VString GetDescription() const { return description; }
    int WasCancelled() const { return cancelled; }

    int close() override;

  private:
    void Ok();
    void Cancel();
    void Help();

    VString description;
    int cancelled = 1;
    std::unique_ptr<VTextBox> frameText;
    std::unique_ptr<VTextBox> prompt;
    std::unique_ptr<VEditLine> edit;
    std::unique_ptr<VButton> okButton;
    std::unique_ptr<VButton> cancelButton;
    std::unique_ptr<VButton> helpButton;
};

VANTREL_CLASS_RECORD(LayoutDescDlg);
