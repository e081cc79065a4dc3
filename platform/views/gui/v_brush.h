#pragma once

#include <memory>

#include "platform/views/gui/v_bit_map.h"
#include "platform/views/v_color.h"

// A fill brush: solid colour, diagonal cross hatch, an 8 by 8 pattern
// bitmap, or none.
class VBrush {
  public:
    enum Style { solid, diagonalCross, pattern, none };

    VBrush() = default;
    explicit VBrush(const VColor& color, Style style = solid) : color_(color), style_(style) {}
    // A pattern brush from a bitmap (copied).
    explicit VBrush(const VBitMap& pattern);
    static VBrush null() { return VBrush(VColor(), none); }
    ~VBrush();
    VBrush(const VBrush&);
    VBrush& operator=(const VBrush&);

    const VColor& color() const { return color_; }
    Style style() const { return style_; }
    const VBitMap* patternBitmap() const { return pattern_.get(); }
    void setColor(const VColor& c) { color_ = c; }

  private:
    VColor color_;
    Style style_ = solid;
    std::unique_ptr<VBitMap> pattern_;
};
