#pragma once

// The Processing Steps dialog: how many photographs will be processed and
// how many are oriented already, and the steps to run (orientation of the
// unoriented or of all photographs, global optimization, self-calibration),
// written into the processing control on Proceed. Runs modally inside its
// constructor.

#include "windows/oru_dialog.h"

#include <memory>

class BundleControl;
class Project;
class VButton;
class VCheckBox;
class VRadioButton;
class VTextBox;

class ProcessingOptions : public OruDialog {
    VANTREL_CLASS(ProcessingOptions)

  public:
    struct PhotoCounts {
        int toProcess = 0;
        int oriented = 0;
        int cannotProcess = 0;
        int doNotUse = 0;
        int useAndAdjust = 0;
        int useNoAdjust = 0;
    };

    ProcessingOptions();
    ProcessingOptions(VWindow* parent, BundleControl* control, Project* project);
    ~ProcessingOptions() override;

    int IsCancelled() const { return cancelled; }
    int close() override;
    static PhotoCounts CountPhotos(Project* project);

  private:
    void OrientationLine();
    void OptimizationLine();
    void SelfCalibrationLine();
    void Layout();
    void ToggleOptions();
    void Proceed();
    void Cancel();

    BundleControl* control = nullptr;
    PhotoCounts counts;
    int expanded = 0;
    int cancelled = 0;
    int fullWidth = 0;
    int fullHeight = 0;
    std::unique_ptr<VCheckBox> orientation, optimization, selfCalibration;
    std::unique_ptr<VRadioButton> unorientedOnly, orientAll;
    std::unique_ptr<VTextBox> orientationLine, optimizationLine, selfCalibrationLine;
    std::unique_ptr<VTextBox> toProcessText, orientedText, requiredText, cannotText, doNotUseText,
        adjustText, noAdjustText;
    std::unique_ptr<VButton> proceedButton, cancelButton, helpButton, optionsButton;
};

VANTREL_CLASS_RECORD(ProcessingOptions);
