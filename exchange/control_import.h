#pragma once

// The Control Import dialog: loads the reference shape of the control points
// (a DXF, PLG or text control file, or a generated cube) into the camera
// layout's world object, in a chosen unit and default precision, and ties
// the existing control points to the new shape by name or position.

#include "services/units.h"
#include "windows/oru_dialog.h"

#include <memory>
#include <string>

class Project;
class ThreeDShape;
class VButton;
class VComboBox;
class VEditLine;
class VRadioButton;
class VWindow;

class ControlImport : public OruDialog {
    VANTREL_CLASS(ControlImport)
  public:
    static constexpr int kDxfType = 0;
    static constexpr int kTextType = 1;
    static constexpr int kCubeType = 2;

    ControlImport();
    // Runs modally.
    ControlImport(Project* project, VWindow* parent);
    ~ControlImport() override;
    int close() override;

    // Twelve edges of the box about the centre; its eight corners named
    // "flb" .. "blt" (front/back along y, left/right along x, bottom/top
    // along z).
    static void BuildCube(ThreeDShape& shape, double x, double y, double z, double width,
                          double height, double depth);
    // Ties every control point of the project to the point of the new shape
    // of the same name (a generated "_" name: of the same position), or to a
    // copy of its old point added to the shape.
    static void RetieControlPoints(Project& project, ThreeDShape& newShape);

  private:
    int SelectedType() const;
    void OnTypeChanged();
    void OnUnitChanged();
    void OnBrowse();
    void OnOK();
    void OnCancel();
    void OnHelp();
    bool ReadPrecision(double& metres);
    bool Import();

    Project* project = nullptr;
    Units importUnits;
    std::unique_ptr<VRadioButton> dxfButton, textButton, cubeButton;
    std::unique_ptr<VComboBox> unitCombo;
    std::unique_ptr<VEditLine> precisionEdit, fileEdit, cubeEdits[6];
    std::unique_ptr<VButton> browseButton, okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(ControlImport);
