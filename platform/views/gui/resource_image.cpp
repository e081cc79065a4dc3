/*
 * Looks up an embedded image by type and name and decodes its bytes into a QImage; a missing
 * resource and undecodable data both give a null image.
 */
#include "platform/views/gui/detail/resource_image.h"

#include "platform/win32/resources.h"

namespace vantrel::gui {

namespace {
QImage fromBytes(const unsigned char* data, std::size_t size) {
    QImage img;
    img.loadFromData(data, int(size));
    return img;
}
}  // namespace

QImage loadResourceImage(const std::string& type, const std::string& name) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!win32::imageResourceBytes(type, name, data, size)) return QImage();
    return fromBytes(data, size);
}

}  // namespace vantrel::gui
