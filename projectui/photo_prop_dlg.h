#pragma once

#include <memory>
#include <vector>

#include "windows/oru_dialog.h"

class Photograph;
class PhotoWindowsOwner;
class Project;
class ThumbWheel;
class VButton;
class VCheckBox;
class VComboBox;
class VListBox;
class VGroupBox;
class VRadioGroup;
class VTextBox;

// The Photograph Properties dialog: a table of the project's photographs
// and, photograph by photograph, its camera, its use in processing, the
// camera parameters solved from it and its photo quality. Changes are
// collected and applied together on OK. Runs modally inside its
// constructor.
class PhotoPropDlg : public OruDialog {
    VANTREL_CLASS(PhotoPropDlg)

  public:
    struct Record {
        int changed = 0;
        Photograph* photograph = nullptr;
        int number = 0;
        int cameraIndex = -1;
        int quality = 0;
        int use = 0;
        int inverseFlags = 0;
    };

    PhotoPropDlg();
    // owner may be null (no photo windows to hold).
    PhotoPropDlg(PhotoWindowsOwner* owner, Project* project, Photograph* current, VWindow* parent);
    ~PhotoPropDlg() override;

  private:
    void BuildTable();
    void ShowRecord();
    void Changed();
    void ListSelected();
    void CamerasPressed();
    void Ok();
    void Cancel();
    void Help();
    int CameraChange(Record& record, int apply);
    // The use the dialog offers for the record: "Use but no adjustment"
    // needs an oriented station.
    int ShownUse(const Record& record) const;
    void FillCameras();

    int updating = 0;
    PhotoWindowsOwner* owner = nullptr;
    Project* project = nullptr;
    int selected = -1;
    std::vector<Record> records;
    std::unique_ptr<VListBox> table;
    std::unique_ptr<VTextBox> numberText;
    std::unique_ptr<VComboBox> cameraCombo;
    std::unique_ptr<VGroupBox> useBox;
    std::unique_ptr<VRadioGroup> useRadio;
    std::unique_ptr<VCheckBox> solveFor[3];
    std::unique_ptr<ThumbWheel> quality;
    std::unique_ptr<VButton> camerasButton, okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(PhotoPropDlg);
