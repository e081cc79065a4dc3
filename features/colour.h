#pragma once

// An RGB colour of three bytes, the value inside materials. Copied by
// assignment; a default colour is black.

#include "platform/views/v_object.h"

class Colour : public VObject {
    VANTREL_CLASS(Colour)
  public:
    Colour() = default;
    Colour(unsigned char red, unsigned char green, unsigned char blue)
        : blue_(blue), green_(green), red_(red) {}
    Colour(const Colour& other) = default;
    Colour& operator=(const Colour& other) = default;

    unsigned char& Red() { return red_; }
    unsigned char& Green() { return green_; }
    unsigned char& Blue() { return blue_; }
    unsigned char Red() const { return red_; }
    unsigned char Green() const { return green_; }
    unsigned char Blue() const { return blue_; }

    // True for a Colour with the same three components.
    bool isEqual(const VObject* other) const override;

    // Hue (0..1), saturation and lightness of the components divided by 256.
    void ToHLS(double& hue, double& saturation, double& lightness) const;

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    unsigned char blue_ = 0;
    unsigned char green_ = 0;
    unsigned char red_ = 0;
};

VANTREL_CLASS_RECORD(Colour);
