#pragma once

#include <memory>
#include <string>
#include <vector>

#include "windows/oru_dialog.h"

class Camera;
class Fiducial;
class VButton;
class VCheckBox;
class VEditLine;
class VListBox;

// The Fiducials dialog: names and calibrated positions of a camera's
// fiducials and its pixel aspect, edited on copies and written back on OK.
// Runs modally inside its constructor.
class FiducialsDlg : public OruDialog {
    VANTREL_CLASS(FiducialsDlg)

  public:
    FiducialsDlg();
    FiducialsDlg(VWindow* parent, Camera* camera);
    ~FiducialsDlg() override;

    int WasCancelled() const { return cancelled; }

    // The list entry of a fiducial: name, x and y in millimetres.
    static std::string EntryText(const Fiducial* fiducial);
    // A length whose bare number means millimetres (a unit abbreviation
    // after it converts), in millimetres; false when it is none.
    static bool ReadMillimetres(const std::string& text, double& mm);

  private:
    struct Working;
    void AddToList(Fiducial* fiducial, int isNew);
    void ShowSelection();
    int ApplyEdits();
    void Add();
    void Delete();
    void Ok();
    void Cancel();
    void Help();
    void FieldChanged();

    Camera* camera = nullptr;
    // Working copies in list order, each with the camera fiducial it was
    // copied from (null for one added here).
    std::vector<std::unique_ptr<Working>> ourFids;
    std::vector<std::unique_ptr<Working>> removedFids;
    int currentIndex = -1;
    int fieldsModified = 0;
    int deleteAllowed = 1;
    int cancelled = 1;
    int loading = 0;
    std::unique_ptr<VListBox> list;
    std::unique_ptr<VEditLine> nameEdit, xEdit, yEdit, aspectEdit;
    std::unique_ptr<VCheckBox> calibrate;
    std::unique_ptr<VButton> addButton, deleteButton, okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(FiducialsDlg);
