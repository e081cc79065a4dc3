#pragma once

#include <memory>
#include <string>

#include "platform/views/v_color.h"

namespace vantrel::gui {
struct BitMapData;
}

// A device-independent 32-bit bitmap, loaded from the embedded resources by
// name or made in memory. A name that is not found gives an empty bitmap.
class VBitMap {
  public:
    VBitMap();
    // From the resources: "UB_RotCtlUp" finds ub_rotctlup.png or .bmp in any
    // case.
    explicit VBitMap(const std::string& resourceName);
    VBitMap(int width, int height, const VColor& fill = VColor(255, 255, 255));
    ~VBitMap();
    VBitMap(const VBitMap&);
    VBitMap& operator=(const VBitMap&);

    // A bitmap read from an image file (PNG, BMP); empty when unreadable.
    static VBitMap fromFile(const std::string& path);

    bool isEmpty() const;
    int width() const;
    int height() const;
    // Bits per pixel and planes of the screen-compatible form.
    int bitsPerPixel() const { return 32; }
    int planes() const { return 1; }

    VColor pixel(int x, int y) const;
    void setPixel(int x, int y, const VColor& c);

    vantrel::gui::BitMapData* data() const { return d_.get(); }

  private:
    std::unique_ptr<vantrel::gui::BitMapData> d_;
};
