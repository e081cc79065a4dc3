#pragma once

#include <memory>

#include "services/units.h"
#include "windows/oru_dialog.h"

class CameraStation;
class ManualEdits;
class ThumbWheel;
class VButton;
class VCheckBox;
class VTextBox;

// The station panel of the manual orientation window: the tilt of the
// photograph's camera station (degrees) and its distance from its target
// (the project's unit) on wheels, the window's switches and the button that
// shows the camera panel. A modeless child of the window.
class ManCSComp : public OruDialog {
    VANTREL_CLASS(ManCSComp)

  public:
    ManCSComp();
    ManCSComp(VWindow* parent, ManualEdits* owner, const Units& units, CameraStation* station);
    ~ManCSComp() override;

    void SetUnits(const Units& units);
    void SetStation(CameraStation* station);
    CameraStation* GetStation() const { return station; }
    void ScaleSteps(double factor);
    void Enable(int on);

    ThumbWheel* TiltWheel() const { return tilt.get(); }
    ThumbWheel* DistanceWheel() const { return distance.get(); }

  private:
    double StationDistance() const;
    void TiltStep();
    void TiltDone();
    void DistanceStep();
    void DistanceDone();
    void CameraClicked();

    std::unique_ptr<VCheckBox> fineBox;
    int updating = 1;
    Units units;
    CameraStation* station = nullptr;
    int cameraShown = 0;
    ManualEdits* owner = nullptr;
    std::unique_ptr<VTextBox> unitsText;
    std::unique_ptr<VTextBox> texts[4];
    std::unique_ptr<VCheckBox> holdBox;
    std::unique_ptr<ThumbWheel> distance;
    std::unique_ptr<ThumbWheel> tilt;
    std::unique_ptr<VCheckBox> moveTogetherBox;
    std::unique_ptr<VButton> cameraButton;
};

VANTREL_CLASS_RECORD(ManCSComp);
