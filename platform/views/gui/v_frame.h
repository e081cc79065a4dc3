#pragma once

#include <cmath>

// A frame coordinate given as a fraction of the parent's client size.
class FrameFraction {
  public:
    constexpr explicit FrameFraction(double fraction) : fraction_(fraction) {}
    constexpr double value() const { return fraction_; }

  private:
    double fraction_;
};

// Where a window sits in its parent: absolute pixels, or fractions of the
// parent's client size so that the window follows the parent when it is
// resized.
class VFrame {
  public:
    // The library's default frame: the toolkit chooses position and size.
    VFrame() = default;
    // Absolute pixels: top-left corner and dimensions.
    VFrame(int x, int y, int w, int h) : kind_(Kind::pixels), x_(x), y_(y), w_(w), h_(h) {}
    // Fractions of the parent's client area, coordinate by coordinate.
    VFrame(FrameFraction x, FrameFraction y, FrameFraction w, FrameFraction h)
        : VFrame(proportional(x.value(), y.value(), w.value(), h.value())) {}
    // Fractions of the parent's client area.
    static VFrame proportional(double x, double y, double w, double h) {
        VFrame f;
        f.kind_ = Kind::proportional;
        f.fx_ = x;
        f.fy_ = y;
        f.fw_ = w;
        f.fh_ = h;
        return f;
    }

    bool isDefault() const { return kind_ == Kind::byToolkit; }
    bool isProportional() const { return kind_ == Kind::proportional; }

    // The frame in pixels against a parent of the given client size.
    void toPixels(int parentW, int parentH, int& x, int& y, int& w, int& h) const {
        if (kind_ == Kind::proportional) {
            x = static_cast<int>(std::lround(fx_ * parentW));
            y = static_cast<int>(std::lround(fy_ * parentH));
            w = static_cast<int>(std::lround(fw_ * parentW));
            h = static_cast<int>(std::lround(fh_ * parentH));
        } else {
            x = x_;
            y = y_;
            w = w_;
            h = h_;
        }
    }

    double fx() const { return fx_; }
    double fy() const { return fy_; }
    double fw() const { return fw_; }
    double fh() const { return fh_; }

  private:
    enum class Kind { byToolkit, pixels, proportional };
    Kind kind_ = Kind::byToolkit;
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
    double fx_ = 0, fy_ = 0, fw_ = 0, fh_ = 0;
};
