/*
 * Holds plain values without checking them: the setters store whatever they get, and the port code
 * treats a width below 1 as 1 when it draws.
 */
#pragma once

#include "platform/views/v_color.h"

// A drawing pen: colour, width in pixels and line style.
class VPen {
  public:
    enum Style { solid, dash, dot, dashDot, none };

    VPen() = default;
    explicit VPen(const VColor& color, int width = 1, Style style = solid)
        : color_(color), width_(width), style_(style) {}
    // The style is what suppresses drawing; the width of 1 plays no part.
    static VPen null() { return VPen(VColor(), 1, none); }

    const VColor& color() const { return color_; }
    int width() const { return width_; }
    Style style() const { return style_; }
    void setColor(const VColor& c) { color_ = c; }
    void setWidth(int w) { width_ = w; }
    void setStyle(Style s) { style_ = s; }

  private:
    VColor color_;
    int width_ = 1;
    Style style_ = solid;
};
