/*
 * Draws one owned bitmap scaled to the view's current client size, and draws nothing while the
 * bitmap is missing or empty.
 */
#include "windows/bit_map_view.h"

#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(BitMapView, VView)

BitMapView::BitMapView(const VFrame& frame, VWindow* parent, VBitMap* bitmap, VPalette* palette)
    : VView(frame, parent, 0), palette_(palette), bitmap_(bitmap) {
    invalidate();
}

BitMapView::BitMapView(const VFrame& frame, VWindow* parent, VPalette* palette)
    : VView(frame, parent, 0), palette_(palette) {}

BitMapView::BitMapView(const VFrame& frame, VWindow* parent, const std::string& bitmapName)
    : BitMapView(frame, parent, new VBitMap(bitmapName), nullptr) {}

BitMapView::~BitMapView() = default;

void BitMapView::SetBitmap(VBitMap* bitmap) {
    // The previous bitmap is deleted here, so pointers obtained earlier from GetBitmap go stale;
    // null leaves the view with nothing to draw.
    bitmap_.reset(bitmap);
    invalidate();
}

int BitMapView::paint() {
    if (!bitmap_ || bitmap_->isEmpty()) return 1;
    VPort port(this);
    if (!port.open()) return 1;
    int w = 0, h = 0;
    getClientSize(w, h);
    port.stretchBitmap(*bitmap_, VRect(0, 0, w, h));
    port.close();
    return 1;
}
