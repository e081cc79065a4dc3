/*
 * Paints the image and then draws the marks and lines over it, or queues the area while updates
 * are held. Positions are synchronised between the two steps, so that the items are drawn where
 * the current zoom and origin put them.
 */
#include "marking/image_graphic_view.h"

#include "marking/display_list.h"
#include "marking/epipolar_line.h"
#include "platform/views/gui/v_notifier.h"

VANTREL_DEFINE_CLASS(ImageGraphicView, ImageView)

int ImageGraphicView::paint() {
    if (IsHoldingUpdates()) {
        // Painted with the rest when the hold ends.
        if (std::unique_ptr<VRect> area = VNotifier::instance()->paintRect()) RepaintRect(*area, 0);
        return 1;
    }
    try {
        PaintImage();
        SyncPositions();
        if (displayList) {
            displayList->Draw();
            // The image has covered the rubber lines; show them again.
            displayList->XorRubberLines();
        }
        XorEpipolarLine();
    } catch (...) {
        VNotifier::instance()->endWait();
    }
    return 1;
}

void ImageGraphicView::XorEpipolarLine() {
    if (epipolarLine && showEpipolar) epipolarLine->Draw();
}

void ImageGraphicView::SyncPositions() {
    int n = 0, d = 0, x = 0, y = 0;
    GetZoom(n, d);
    GetOrigin(x, y);
    // The placed values start at 0 while the zoom starts at 2 to 2, so the first call goes
    // through.
    if (n == placedN && d == placedD && x == placedX && y == placedY) return;
    placedN = n;
    placedD = d;
    placedX = x;
    placedY = y;
    if (displayList) displayList->UpdatePositions();
    if (placementListener) placementListener();
}
