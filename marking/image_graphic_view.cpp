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
        if (displayList) {
            displayList->Draw();
            // The image has covered the rubber lines; show them again.
            displayList->XorRubberLines();
        }
        if (epipolarLine) epipolarLine->Draw();
    } catch (...) {
        VNotifier::instance()->endWait();
    }
    return 1;
}
