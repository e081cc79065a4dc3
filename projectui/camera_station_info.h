#pragma once

#include <memory>

#include "windows/oru_dialog.h"

class CameraStation;
class Project;
class VButton;
class VEditLine;
class VTextBox;

// The Camera Station dialog: description, image file, oriented state,
// position in the project unit and orientation angles in degrees of one
// camera station. Runs modally inside its constructor.
class CameraStationInfo : public OruDialog {
    VANTREL_CLASS(CameraStationInfo)

  public:
    CameraStationInfo();
    CameraStationInfo(VWindow* parent, CameraStation* cameraStation, Project* project);
    ~CameraStationInfo() override;

    // The text of a position or angle field.
    static std::string FormatNumber(double value);

  private:
    void Ok();
    void Cancel();
    void Help();

    Project* project = nullptr;
    CameraStation* cameraStation = nullptr;
    std::unique_ptr<VEditLine> description;
    std::unique_ptr<VEditLine> position[3];
    std::unique_ptr<VEditLine> angles[3];
    std::unique_ptr<VTextBox> imageFile, oriented, unitText;
    std::unique_ptr<VButton> okButton, cancelButton, helpButton;
    std::string shown[7];  // the texts as filled, to see what was edited
};

VANTREL_CLASS_RECORD(CameraStationInfo);
