#pragma once

#include "marking/image_view.h"

class DisplayList;
class EpipolarLine;

// The image pane of the photo windows: the image view that the marks and
// lines of a photograph are drawn over. Its paints wait while updates are
// held, so that multi-step changes show once.
class ImageGraphicView : public ImageView {
    VANTREL_CLASS(ImageGraphicView)

  public:
    ImageGraphicView() = default;
    ImageGraphicView(const VFrame& frame, VWindow* parent, int style, Image* image)
        : ImageView(frame, parent, style, image) {}

    int paint() override;

    // The marks and features drawn over the image after each paint; not
    // owned.
    void SetDisplayList(DisplayList* list) { displayList = list; }
    DisplayList* GetDisplayList() const { return displayList; }
    // A drawn epipolar line, drawn again over each paint; not owned.
    void SetEpipolarLine(EpipolarLine* line) { epipolarLine = line; }
    // The display list's items take their view places again when the zoom
    // or the scroll position changed since they last did.
    void SyncPositions();

  private:
    DisplayList* displayList = nullptr;
    EpipolarLine* epipolarLine = nullptr;
    // The zoom and origin the items were placed for.
    int placedN = 0, placedD = 0, placedX = 0, placedY = 0;
};

VANTREL_CLASS_RECORD(ImageGraphicView);
