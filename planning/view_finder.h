#pragma once

#include "planning/camera_layout_view.h"

class CameraStation;

// The layout as the selected station's camera sees it; the window's part
// outside the camera's format is grey.
class ViewFinder : public CameraLayoutView {
    VANTREL_CLASS(ViewFinder)

  public:
    ViewFinder();
    ViewFinder(const VFrame& frame, VWindow* parent, RenderStore* store);

    void SetStation(CameraStation* newStation);
    CameraStation* GetStation() const { return station; }
    void FitViewport();

    int paint() override;
    int resized(int w, int h) override;
    int erase() override;

  private:
    CameraStation* station = nullptr;
};

VANTREL_CLASS_RECORD(ViewFinder);
