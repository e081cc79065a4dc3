#pragma once

#include <memory>

#include "marking/fiducial_marking_hooks.h"
#include "windows/oru_dialog.h"

class Camera;
class MarkingHost;
class PointManager;
class RegisteredChange;
class RegisteredObject;
class VCheckBox;
class VButton;
class VComboBox;
class VOrdCollect;
class VTextBox;

// The small dialog of the Mark Fiducials mode: the fiducials of the active
// photograph's camera, the one to be marked next (the point manager puts
// the active window in the mode that marks it), and the walk to the next
// unmarked one, after each mark with Auto-advance on, or past the one on
// offer with a right press.
class FiducialMarkingDlg : public OruDialog, public FiducialMarkingHooks {
    VANTREL_CLASS(FiducialMarkingDlg)

  public:
    FiducialMarkingDlg();
    FiducialMarkingDlg(PointManager* pm, MarkingHost* pv);
    ~FiducialMarkingDlg() override;

    void PhotographActivated(Photograph* photo) override;
    void SequenceEnded() override;
    void SelectNextUnmarked(int fromStart);

    // Its mode ended: it tells the point manager nothing more.
    void Detach();

    void ComboSelected();
    void AutoAdvanceClicked();
    void ClosePressed();
    int close() override;

    Photograph* GetPhotograph() const { return photograph; }
    int SelectedRow() const;

  private:
    void FillFiducials();
    void ResetControls();
    void FiducialMarksChanged(VObject* sender, RegisteredChange* change);
    void Offer(int row);

    VOrdCollect* currentFids = nullptr;
    std::unique_ptr<RegisteredObject> marksWatcher;
    Photograph* photograph = nullptr;
    int autoAdvance = 1;
    Camera* camera = nullptr;
    MarkingHost* mainView = nullptr;
    PointManager* pointManager = nullptr;
    std::unique_ptr<VComboBox> fiducialList;
    std::unique_ptr<VCheckBox> autoAdvanceBox;
    std::unique_ptr<VButton> closeButton, helpButton;
    std::unique_ptr<VTextBox> prompt;
};

VANTREL_CLASS_RECORD(FiducialMarkingDlg);
