#pragma once

#include <memory>
#include <string>
#include <vector>

#include "windows/oru_dialog.h"

class VButton;
class VListBox;

// The Camera Templates chooser: the names of the user's camera templates of
// the settings. Runs modally inside its constructor.
class CameraTypeDlg : public OruDialog {
    VANTREL_CLASS(CameraTypeDlg)

  public:
    CameraTypeDlg();
    // index: in, the entry to select; out, the chosen entry or -1.
    CameraTypeDlg(VWindow* parent, int* index);
    ~CameraTypeDlg() override;

    // The texts of the user's camera templates in the settings, in order; an
    // entry missing there is empty. A count past kMostUserTemplates (a damaged
    // settings file) lists that many, never billions of empty entries.
    static std::vector<std::string> UserTemplates();
    static constexpr int kMostUserTemplates = 1000;

  private:
    void Ok();
    void Cancel();
    void Help();

    int* index = nullptr;
    std::unique_ptr<VListBox> list;
    std::unique_ptr<VButton> okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(CameraTypeDlg);
