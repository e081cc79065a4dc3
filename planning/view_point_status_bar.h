#pragma once

#include "windows/status_contents.h"

class RenderViewPoint;

// The status line of a planner view's view point: two fields, left empty.
class ViewPointStatusBar : public StatusContents {
    VANTREL_CLASS(ViewPointStatusBar)

  public:
    ViewPointStatusBar();
    explicit ViewPointStatusBar(RenderViewPoint* viewPoint);

    void RebuildTexts() override;

  private:
    RenderViewPoint* renderViewPoint = nullptr;
};

VANTREL_CLASS_RECORD(ViewPointStatusBar);
