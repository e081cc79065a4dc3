#pragma once

#include <memory>

#include "services/units.h"
#include "windows/oru_dialog.h"

class Camera;
class Project;
class VButton;
class VComboBox;
class VEditLine;

// The Project Information dialog: description, length unit, approximate
// size and default camera of a project, with the project cameras dialog and
// a short-cut to the photo import. Runs modally inside its constructor.
class NewProject : public OruDialog {
    VANTREL_CLASS(NewProject)

  public:
    // What the caller reads after the dialog.
    enum Outcome { kOk = 0, kPhotoImport = 2, kCancelled = 3 };

    NewProject();
    // result receives 0 after OK, 2 after Photo Import, 3 after Cancel or
    // the close box; the project has been changed only for 0 and 2.
    NewProject(VWindow* parent, Project* project, int* result, Camera* defaultCamera = nullptr);
    ~NewProject() override;

    int close() override;

    // Tests: the next validation meets a memory failure while storing.
    static void InjectMemoryFailure(int on);

  private:
    int Validate();
    void FillCameras();
    void SelectCameraByName(Camera* camera);
    int ReadSize(const Units& unit, double& size, int showMessage);
    void ShowSize();
    void UnitChanged();
    void CameraChanged();
    void Ok();
    void PhotoImport();
    void Cancel();
    void CamerasPressed();
    void Help();

    int cameraChanged = 0;
    double size = 1.0;
    Camera* chosenCamera = nullptr;
    Project* project = nullptr;
    Units unit;
    int* result = nullptr;
    int filling = 0;
    int sizeEdited = 0;
    int descriptionEdited = 0;
    std::unique_ptr<VEditLine> description, sizeEdit;
    std::unique_ptr<VComboBox> unitCombo, cameraCombo;
    std::unique_ptr<VButton> camerasButton, importButton, okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(NewProject);
