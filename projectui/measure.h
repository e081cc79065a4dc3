#pragma once

// The modeless dialog of the measure mode: the coordinates of one selected
// point, the distance of two and the area of three, in the user's frame and
// the project's length unit, with the precision of processed points and a
// letter telling processed (P) from approximated (A) values. The top line
// tells whether the project is scaled and rotated.

#include "services/units.h"
#include "windows/oru_dialog.h"

#include <memory>
#include <vector>

class BasicAffine;
class ObjectPoint;
class Point3DRandom;
class Project;
class RegisteredChange;
class RegisteredObject;
class SelectionView;
class VButton;
class VTextBox;

class Measure : public OruDialog {
    VANTREL_CLASS(Measure)

  public:
    Measure();
    explicit Measure(SelectionView* mainView);
    ~Measure() override;

    void SetProject(Project* project);
    Project* GetProject() const { return project; }
    // Measures what is selected in the photograph windows now.
    void UpdateFromSelection();
    void Recompute() { UpdateFromSelection(); }
    int close() override;

    int IsExpanded() const { return expanded; }
    // The text a value is shown with: ten characters, right-aligned.
    static std::string FormatValue(double v);

  private:
    void ProjectChanged(VObject* sender, RegisteredChange* notice);
    void ShowScaleStatus();
    void SetUnits(const Units& newUnits);
    void ClearValues();
    int UserPoint(ObjectPoint* op, Point3DRandom& out);
    int ShowPoint(int row, ObjectPoint* op, Point3DRandom& out);
    void ShowDistance();
    void ShowArea();
    void Layout();
    void Toggle();
    void Close();

    std::unique_ptr<RegisteredObject> registration;
    BasicAffine* transform = nullptr;
    std::vector<ObjectPoint*> selection;
    Units units;
    SelectionView* view = nullptr;
    Project* project = nullptr;
    int stdHeight = 0;
    int stdWidth = 0;
    int expanded = 0;
    std::unique_ptr<VTextBox> statusText, unitsText, rowLabels[3], values[3][3], precisions[3][3],
        letters[3], distanceLabel, distanceText, distancePrecision, distanceLetter, areaLabel,
        areaText, areaPrecision, areaLetter;
    std::unique_ptr<VButton> closeButton, helpButton, expandButton;
};

VANTREL_CLASS_RECORD(Measure);
