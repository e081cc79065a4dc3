#pragma once

#include <cstdint>

// An RGB colour. The library's standard colours are numbered 0 to 16.
class VColor {
  public:
    VColor() = default;
    VColor(int r, int g, int b)
        : r_(std::uint8_t(r & 255)), g_(std::uint8_t(g & 255)), b_(std::uint8_t(b & 255)) {}

    // Standard colour by number: 0 black, 7 light grey (192), 8 dark grey
    // (128), 9 grey (110), 16 white; other numbers out of range are black.
    static VColor standard(int index);

    int red() const { return r_; }
    int green() const { return g_; }
    int blue() const { return b_; }
    std::uint32_t rgb() const { return (std::uint32_t(r_) << 16) | (g_ << 8) | b_; }
    bool operator==(const VColor&) const = default;

  private:
    // A byte each: every mark drawn over a photograph holds a few colours.
    std::uint8_t r_ = 0, g_ = 0, b_ = 0;
};

// Standard colour numbers used by name.
enum VStdColor {
    kColorBlack = 0,
    kColorLightGray = 7,
    kColorDarkGray = 8,
    kColorGray110 = 9,
    kColorWhite = 16,
};
