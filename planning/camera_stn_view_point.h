#pragma once

#include "planning/cartesian_view_point.h"

class CameraStation;

// The camera of a camera station over its photograph: the viewport takes
// the photograph's proportions, the zoom the camera's focal length and
// format, the screen offset its principal point, the roll its twist.
class CameraStnViewPoint : public CartesianViewPoint {
    VANTREL_CLASS(CameraStnViewPoint)
  public:
    CameraStnViewPoint() = default;
    CameraStnViewPoint(CameraStation* station, RenderStore* store, int width, int height);

    void SetStation(CameraStation* station, int width, int height);
    CameraStation* GetStation() const { return station; }
    // Clips around the world object of a layout render store.
    void ClipToShape();

  private:
    void SetupFromStation(int width, int height);

    CameraStation* station = nullptr;
};

VANTREL_CLASS_RECORD(CameraStnViewPoint);
