#pragma once

// The modeless Scale and Rotation dialog: defines the project's axes
// transform (none, scale only, scale and rotate) from two scale points and
// their distance, an origin point, an axis pair and its two axis points,
// picked in the photograph windows. It edits a working copy and stores it
// in the project on OK. The picked points are held by id: a point deleted
// while the dialog is open is reported on OK and never used.

#include "windows/oru_dialog.h"

#include <memory>

class Affine;
class Project;
class SelectionView;
class VButton;
class VCheckBox;
class VEditLine;
class VGroupBox;
class VRadioGroup;
class VTextBox;

class Affinedlg : public OruDialog {
    VANTREL_CLASS(Affinedlg)

  public:
    // The definition slots, in the transform's order.
    enum Slot { kScale1 = 0, kScale2 = 1, kOrigin = 2, kX = 3, kY = 4, kZ = 5, kSlots = 6 };

    Affinedlg();
    explicit Affinedlg(SelectionView* mainView);
    ~Affinedlg() override;

    void SetProject(Project* project);
    Project* GetProject() const { return openProject; }
    void SetType(int t);
    void Show();
    int close() override;

    int GetStdHeight() const { return stdHeight; }

  private:
    void Reload();
    void SetPair(int p);
    void TypeChosen();
    void NoneChosen();
    void ScaleOnlyChosen();
    void ScaleRotateChosen();
    void ThreePointChosen();
    void PairChosen();
    void DefineScale();
    void DefineOrigin();
    void DefineAxis(int slot);
    int PickOnePoint(int slot, int whatId);
    void RefreshHighlights();
    void ClearHighlights();
    void Ok();
    int ReadFields();
    void Cancel();
    void Help();
    int StoredPair() const;
    VCheckBox* AxisBox(int slot) const;

    int stdWidth = 0;
    int stdHeight = 0;
    std::unique_ptr<Affine> affineTransform;
    SelectionView* view = nullptr;
    Project* openProject = nullptr;
    long pointIds[kSlots] = {};
    std::unique_ptr<VGroupBox> typeBox, pairBox;
    std::unique_ptr<VRadioGroup> typeGroup, pairGroup;
    std::unique_ptr<VCheckBox> showScale, showOrigin, showX, showY, showZ;
    std::unique_ptr<VButton> defineScale, defineOrigin, defineX, defineY, defineZ;
    std::unique_ptr<VTextBox> xText, yText, zText;
    std::unique_ptr<VEditLine> distanceField;
    std::unique_ptr<VButton> okButton, cancelButton, helpButton;
};

VANTREL_CLASS_RECORD(Affinedlg);
