#pragma once

#include <functional>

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
    // The epipolar line drawn over the image; not owned. It is drawn again
    // over each paint only while it is shown, so that the pixels a paint
    // puts back are those it had before.
    void SetEpipolarLine(EpipolarLine* line) { epipolarLine = line; }
    void SetShowEpipolar(int flag) { showEpipolar = flag; }
    int IsEpipolarShown() const { return showEpipolar; }
    // Draws the shown epipolar line once more, which takes it off or puts
    // it back.
    void XorEpipolarLine();
    // The display list's items take their view places again when the zoom
    // or the scroll position changed since they last did; the listener is
    // told then, to place what else it draws over the pane.
    void SyncPositions();
    void SetPlacementListener(std::function<void()> listener) {
        placementListener = std::move(listener);
    }

  private:
    DisplayList* displayList = nullptr;
    EpipolarLine* epipolarLine = nullptr;
    int showEpipolar = 0;
    std::function<void()> placementListener;
    // The zoom and origin the items were placed for.
    int placedN = 0, placedD = 0, placedX = 0, placedY = 0;
};

VANTREL_CLASS_RECORD(ImageGraphicView);
