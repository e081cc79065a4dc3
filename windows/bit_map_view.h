#pragma once

#include <memory>
#include <string>

#include "platform/views/gui/v_bit_map.h"
#include "platform/views/gui/v_view.h"

class VPalette;

// A view that paints one bitmap stretched over its whole area (the pictures
// of the about and splash boxes). Palettes are kept for the callers that
// pass them; on a true-colour display they change nothing.
class BitMapView : public VView {
    VANTREL_CLASS(BitMapView)

  public:
    BitMapView() = default;
    // Takes the bitmap over.
    BitMapView(const VFrame& frame, VWindow* parent, VBitMap* bitmap, VPalette* palette);
    BitMapView(const VFrame& frame, VWindow* parent, VPalette* palette);
    // Paints the named bitmap resource.
    BitMapView(const VFrame& frame, VWindow* parent, const std::string& bitmapName);
    ~BitMapView() override;

    // The bitmap to paint from now on, owned by the view.
    void SetBitmap(VBitMap* bitmap);
    const VBitMap* GetBitmap() const { return bitmap_.get(); }

    int paint() override;

  private:
    [[maybe_unused]] VPalette* palette_ = nullptr;  // changes nothing on a true-colour display
    std::unique_ptr<VBitMap> bitmap_;
};

VANTREL_CLASS_RECORD(BitMapView);
