/*
 * Makes a QCursor from a standard kind or a resource image and sets it on a widget. The value -1
 * in kind_ marks an image cursor; a missing image leaves it at 0, the arrow.
 */
#include "platform/views/gui/v_mouse_cursor.h"

#include <QCursor>
#include <QPixmap>
#include <QWidget>

#include "platform/views/gui/detail/resource_image.h"

namespace vantrel::gui {
struct CursorData {
    QCursor cursor;
};
}  // namespace vantrel::gui

using namespace vantrel::gui;

namespace {
// Kinds 1 to 9 have a shape of their own; 0 and other numbers give the arrow.
Qt::CursorShape shapeOfKind(int kind) {
    switch (kind) {
        case 1:
            return Qt::CrossCursor;
        case 2:
            return Qt::SizeAllCursor;
        case 3:
            return Qt::IBeamCursor;
        case 4:
            return Qt::UpArrowCursor;
        case 5:
            return Qt::WaitCursor;
        case 6:
            return Qt::SizeFDiagCursor;
        case 7:
            return Qt::SizeBDiagCursor;
        case 8:
            return Qt::SizeVerCursor;
        case 9:
            return Qt::SizeHorCursor;
        default:
            return Qt::ArrowCursor;
    }
}
}  // namespace

VMouseCursor::VMouseCursor(int standardKind)
    : kind_(standardKind), d_(std::make_unique<CursorData>()) {
    d_->cursor = QCursor(shapeOfKind(standardKind));
}

VMouseCursor::VMouseCursor(const std::string& resourceName) : d_(std::make_unique<CursorData>()) {
    QImage img = loadResourceImage("CURSOR", resourceName);
    if (img.isNull()) {
        d_->cursor = QCursor(Qt::ArrowCursor);
        return;
    }
    kind_ = -1;
    // The hot spot is the middle of the image: (16, 16) for one of 32 by 32.
    d_->cursor = QCursor(QPixmap::fromImage(img), img.width() / 2, img.height() / 2);
}

// Defined here because unique_ptr needs the complete CursorData to delete it.
VMouseCursor::~VMouseCursor() = default;

bool VMouseCursor::isCustom() const {
    return kind_ == -1;
}

// The pointer must have been a QWidget* when it became void*; the cast cannot check this, and null
// is not allowed.
void VMouseCursor::applyTo(void* widget) const {
    static_cast<QWidget*>(widget)->setCursor(d_->cursor);
}
