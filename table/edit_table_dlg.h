#pragma once

// The panel above the point table: how many points are selected and what
// applies to that many (the coordinates of one point and the distance of
// two, edited with wheels; the fits), the coordinate-system state, the
// unit, the fit options, the report and the selection buttons. It holds no
// table data: every action goes to its window.

#include <memory>

#include "numerics/extents.h"
#include "services/units.h"
#include "windows/oru_dialog.h"

class EditTable;
class TableViewOptions;
class ThumbWheel;
class VButton;
class VRadioButton;
class VTextBox;

class EditTableDlg : public OruDialog {
    VANTREL_CLASS(EditTableDlg)
  public:
    // The mode that a number of selected points gives.
    static int ModeOf(int count);

    EditTableDlg();
    EditTableDlg(EditTable* window, const Extents& extents);
    ~EditTableDlg() override;

    void SetSelection(int count, long idA, long idB);
    void ShowCount(int n);
    void ShowUnits();
    void ShowScaleState();
    void ShowCoordinates();
    void ShowDistance();
    void SetLineFitMode(int mode);
    void SetPlaneFitMode(int mode);
    void SetGridSize(double size);
    double DefaultGridSize() const;
    void ResetControls();

    int GetMode() const { return mode; }
    int GetLineFitMode() const { return lineFitMode; }
    int GetPlaneFitMode() const { return planeFitMode; }
    double GetGridSize() const { return gridSize; }
    ThumbWheel* GetWheel(int item) const;
    TableViewOptions* GetOptions() const { return options.get(); }

    // A panel never closes by itself: its window does.
    int close() override { return 1; }

  private:
    void EnterMode(int m, bool on);
    void CoordinateStep() { CoordinateChanged(1); }
    void CoordinateDone() { CoordinateChanged(0); }
    void CoordinateChanged(int inGesture);
    void DistanceStep() { DistanceChanged(1); }
    void DistanceDone() { DistanceChanged(0); }
    void DistanceChanged(int inGesture);
    void Options();
    void Help();
    void Close();
    void FitLine();
    void FitPlane();
    void FitGrid();
    void SaveReport();
    void ToPhoto();
    void FromPhoto();
    void SelectAll();
    void ShowIds(bool on);

    EditTable* window = nullptr;
    Extents extents;
    Units units;
    int count = 0;
    int mode = 0;
    int previousMode = 0;
    long pointIds[2] = {-1, -1};
    int updating = 1;
    int lineFitMode = 0;
    int planeFitMode = 0;
    double gridSize = 0.0;
    std::unique_ptr<TableViewOptions> options;
    std::unique_ptr<ThumbWheel> xWheel, yWheel, zWheel, distanceWheel;
    std::unique_ptr<VRadioButton> fixFirst, fixSecond;
    std::unique_ptr<VTextBox> countText, scaleText, unitsText, firstIdText, secondIdText,
        lineModeText, planeModeText, gridSizeText;
    std::unique_ptr<VButton> fitLine, fitPlane, fitGrid, optionsButton, closeButton, helpButton,
        reportButton, toPhotoButton, fromPhotoButton, selectAllButton;
};

VANTREL_CLASS_RECORD(EditTableDlg);
