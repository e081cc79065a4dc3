#pragma once

// The table viewer's fit options: how Fit to Line and Fit to Plane fit and
// the grid size Fit to Grid snaps to (project unit). The panel keeps one
// and runs it modally on every Options... click, so it remembers the last
// settings; Cancel puts them back into the controls.

#include <memory>

#include "windows/oru_dialog.h"

class ThumbWheel;
class Units;
class VButton;
class VGroupBox;
class VRadioButton;
class VTextBox;

class TableViewOptions : public OruDialog {
    VANTREL_CLASS(TableViewOptions)
  public:
    TableViewOptions();
    TableViewOptions(VWindow* panel, double gridSize);
    ~TableViewOptions() override;

    void SetUnits(const Units& units);
    void GetSettings(int& lineMode, int& planeMode, double& size) const;
    int WasCancelled() const { return cancelled; }
    void SetLineFitMode(int mode);
    void SetPlaneFitMode(int mode);
    void SetGridSize(double size);
    void ShowSettings();
    void Run() { runModal(); }

    int close() override;

  private:
    void Ok();
    void Cancel();

    int lineFitMode = 0;
    int planeFitMode = 0;
    double gridSize = 1.0;
    int cancelled = 1;
    std::unique_ptr<VGroupBox> lineGroup;
    std::unique_ptr<VGroupBox> planeGroup;
    std::unique_ptr<VRadioButton> lineRadios[3];
    std::unique_ptr<VRadioButton> planeRadios[2];
    std::unique_ptr<ThumbWheel> gridWheel;
    std::unique_ptr<VTextBox> unitsText;
    std::unique_ptr<VButton> okButton;
    std::unique_ptr<VButton> cancelButton;
    std::unique_ptr<VButton> helpButton;
};

VANTREL_CLASS_RECORD(TableViewOptions);
