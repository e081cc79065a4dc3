/*
 * Compares byte colours, converts them to hue, saturation and lightness, and files them as a
 * version followed by red, green and blue, an order that putTo and getFrom must share.
 */
#include "features/colour.h"

#include "platform/views/v_archiver.h"
#include "services/check_version.h"

VANTREL_DEFINE_CLASS(Colour, VObject)

bool Colour::isEqual(const VObject* other) const {
    if (!other || !other->isA(ColourCls)) return false;
    const auto* c = static_cast<const Colour*>(other);
    return c->red_ == red_ && c->green_ == green_ && c->blue_ == blue_;
}

void Colour::ToHLS(double& hue, double& saturation, double& lightness) const {
    // Divided by 256, not 255: white has lightness 0.99609375.
    double r = red_ / 256.0;
    double g = green_ / 256.0;
    double b = blue_ / 256.0;
    double max = r > g ? r : g;
    max = max > b ? max : b;
    double min = r < g ? r : g;
    min = min < b ? min : b;
    hue = 0.0;
    saturation = 0.0;
    lightness = (max + min) / 2.0;
    // Black leaves here and greys leave at the zero delta below, both with hue and saturation 0,
    // which keeps the later divisions away from zero.
    if (lightness <= 0.0) return;
    double delta = max - min;
    saturation = delta;
    if (delta <= 0.0) return;
    saturation = lightness <= 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
    double rc = (max - r) / delta;
    double gc = (max - g) / delta;
    double bc = (max - b) / delta;
    // The hue is found in sixths of the circle. For (128, 64, 0) blue is the smallest and gc is
    // 0.5, so the hue is 0.5 / 6, about 0.083. Pure red gives 5 + 1 and so hue 1.0, not 0.
    if (r == max)
        hue = g == min ? 5.0 + bc : 1.0 - gc;
    else if (g == max)
        hue = b == min ? 1.0 + rc : 3.0 - bc;
    else
        hue = r == min ? 3.0 + gc : 5.0 - rc;
    hue /= 6.0;
}

void Colour::putTo(VArchiver& archive) {
    archive << 1.0;
    archive.putChar(static_cast<char>(red_));
    archive.putChar(static_cast<char>(green_));
    archive.putChar(static_cast<char>(blue_));
}

void Colour::getFrom(VArchiver& archive) {
    CheckStoredVersion(archive, &ColourCls, 1.0, 1.0);
    char r = static_cast<char>(red_), g = static_cast<char>(green_), b = static_cast<char>(blue_);
    archive.getChar(r);
    archive.getChar(g);
    archive.getChar(b);
    red_ = static_cast<unsigned char>(r);
    green_ = static_cast<unsigned char>(g);
    blue_ = static_cast<unsigned char>(b);
}
