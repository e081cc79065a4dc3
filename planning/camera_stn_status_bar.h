#pragma once

#include "services/units.h"
#include "windows/status_contents.h"

class CameraStation;

// The status line of the planner's selected camera station: its distance
// from its target and its camera's name.
class CameraStnStatusBar : public StatusContents {
    VANTREL_CLASS(CameraStnStatusBar)

  public:
    CameraStnStatusBar();
    CameraStnStatusBar(CameraStation* station, const Units& units);

    // Shows another station; the old one's changes no longer reach here.
    void SetStation(CameraStation* station);
    CameraStation* GetStation() const { return cameraStation; }
    void SetUnits(const Units& units);
    void RebuildTexts() override;

  private:
    void Watch();
    Units units;
    CameraStation* cameraStation = nullptr;
};

VANTREL_CLASS_RECORD(CameraStnStatusBar);
