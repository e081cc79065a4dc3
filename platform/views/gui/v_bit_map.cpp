/*
 * Keeps a QImage inside BitMapData and answers size and pixel queries from it. Loaded images are
 * converted to the 32-bit RGB format that the sized constructor also uses, so the rest of the code
 * meets one pixel layout. A failed load or a size that is not positive leaves a null image, whose
 * width and height are 0.
 */
#include "platform/views/gui/v_bit_map.h"

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/resource_image.h"

using vantrel::gui::BitMapData;

VBitMap::VBitMap() : d_(std::make_unique<BitMapData>()) {}

VBitMap::VBitMap(const std::string& resourceName) : d_(std::make_unique<BitMapData>()) {
    QImage img = vantrel::gui::loadResourceImage("BITMAP", resourceName);
    if (!img.isNull()) d_->image = img.convertToFormat(QImage::Format_RGB32);
}

VBitMap::VBitMap(int width, int height, const VColor& fill) : d_(std::make_unique<BitMapData>()) {
    if (width > 0 && height > 0) {
        d_->image = QImage(width, height, QImage::Format_RGB32);
        d_->image.fill(vantrel::gui::toQColor(fill));
    }
}

VBitMap::~VBitMap() = default;
// The copy gets its own BitMapData, while QImage shares the pixels until one side writes to them.
VBitMap::VBitMap(const VBitMap& o) : d_(std::make_unique<BitMapData>(*o.d_)) {}
VBitMap& VBitMap::operator=(const VBitMap& o) {
    *d_ = *o.d_;
    return *this;
}

VBitMap VBitMap::fromFile(const std::string& path) {
    VBitMap b;
    QImage img(QString::fromStdString(path));
    if (!img.isNull()) b.d_->image = img.convertToFormat(QImage::Format_RGB32);
    return b;
}

bool VBitMap::isEmpty() const {
    return d_->image.isNull();
}
int VBitMap::width() const {
    return d_->image.width();
}
int VBitMap::height() const {
    return d_->image.height();
}

VColor VBitMap::pixel(int x, int y) const {
    // valid() is false for any point of an empty image too, so no separate null test is needed.
    if (!d_->image.valid(x, y)) return VColor();
    return vantrel::gui::fromQColor(d_->image.pixelColor(x, y));
}

void VBitMap::setPixel(int x, int y, const VColor& c) {
    if (d_->image.valid(x, y)) d_->image.setPixelColor(x, y, vantrel::gui::toQColor(c));
}
