#include "platform/views/gui/detail/resource_image.h"

#include <QFileInfo>

#include "platform/win32/resources.h"
#include "resources/embedded.h"

namespace vantrel::gui {

namespace {
QImage fromBytes(const unsigned char* data, std::size_t size) {
    QImage img;
    img.loadFromData(data, int(size));
    return img;
}
}  // namespace

QImage loadResourceImage(const std::string& type, const std::string& name) {
    if (name.empty()) return QImage();
    try {
        if (const win32::rc::ImageResource* r = win32::findImage(type, name)) {
            const unsigned char* data = nullptr;
            std::size_t size = 0;
            if (win32::embeddedBytes(r->fileName, data, size)) return fromBytes(data, size);
        }
    } catch (const std::exception&) {
        // A malformed script is reported where the scripts are loaded.
    }
    QString wanted = QString::fromStdString(name).toLower();
    for (std::size_t i = 0; i < vantrel::res::embeddedFileCount(); ++i) {
        const auto& f = vantrel::res::embeddedFile(i);
        QFileInfo fi(QString::fromUtf8(f.name));
        if (fi.completeBaseName().toLower() != wanted) continue;
        QString ext = fi.suffix().toLower();
        if (ext == "png" || ext == "bmp" || ext == "cur" || ext == "ico")
            return fromBytes(f.data, f.size);
    }
    return QImage();
}

}  // namespace vantrel::gui
