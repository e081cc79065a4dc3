#pragma once

// The modeless three-point dialog: defines the project's three-point
// transform from three points picked in the photograph windows and the
// coordinates, typed in the project's units, each is to receive. Shares its
// type buttons with the Scale and Rotation dialog and hands over to it. The
// picked points are held by id and found again when used.

#include "windows/oru_dialog.h"

#include <memory>

class Affine3Point;
class Project;
class SelectionView;
class VButton;
class VCheckBox;
class VEditLine;
class VGroupBox;
class VRadioGroup;

class ThreePoint : public OruDialog {
    VANTREL_CLASS(ThreePoint)

  public:
    ThreePoint();
    explicit ThreePoint(SelectionView* mainView);
    ~ThreePoint() override;

    void SetProject(Project* project);
    Project* GetProject() const { return openProject; }
    void SetType(int t);
    void Show();
    int close() override;

  private:
    void Reload();
    void TypeChosen();
    void DefinePoint(int i);
    void ShowPressed(int i);
    void HighlightShown();
    void ClearHighlights();
    void Ok();
    int ReadTargets();
    void Cancel();

    int switchHeld = 1;
    SelectionView* view = nullptr;
    std::unique_ptr<Affine3Point> affineTransform;
    Project* openProject = nullptr;
    long pointIds[3] = {};
    std::unique_ptr<VGroupBox> typeBox;
    std::unique_ptr<VRadioGroup> typeGroup;
    std::unique_ptr<VCheckBox> showBoxes[3];
    std::unique_ptr<VButton> defineButtons[3];
    std::unique_ptr<VEditLine> targetFields[9];
    std::unique_ptr<VButton> okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(ThreePoint);
