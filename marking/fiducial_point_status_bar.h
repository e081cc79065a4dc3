#pragma once

#include "windows/status_contents.h"

class FiducialPoint;

// The status line of one fiducial mark: its fiducial's name and where it is
// marked on the image, rebuilt when the mark changes.
class FiducialPointStatusBar : public StatusContents {
    VANTREL_CLASS(FiducialPointStatusBar)

  public:
    static constexpr int kPosition = 13;

    FiducialPointStatusBar() = default;
    explicit FiducialPointStatusBar(FiducialPoint* mark);

    void SetFiducialPoint(FiducialPoint* mark);
    void RebuildTexts() override { Rebuild(); }
    void Rebuild();

  private:
    FiducialPoint* fiducialPoint = nullptr;
};

VANTREL_CLASS_RECORD(FiducialPointStatusBar);
