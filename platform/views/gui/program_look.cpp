#include "platform/views/gui/detail/program_look.h"

#include <QApplication>
#include <QPalette>

namespace vantrel::gui {

namespace {
// The face of the program's windows and dialogs, and the classic shades of
// its raised and sunken edges.
const QColor kFace(192, 192, 192);
const QColor kLight(255, 255, 255);
const QColor kMidlight(223, 223, 223);
const QColor kMid(160, 160, 160);
const QColor kDark(128, 128, 128);
const QColor kShadow(64, 64, 64);
// Disabled text: dark enough to read on the face (about 3.5 : 1), light
// enough to tell from the black of enabled text.
const QColor kDisabledText(96, 96, 96);
}  // namespace

void applyProgramLook() {
    QPalette p = QApplication::palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, kFace);
        p.setColor(g, QPalette::Button, kFace);
        p.setColor(g, QPalette::Light, kLight);
        p.setColor(g, QPalette::Midlight, kMidlight);
        p.setColor(g, QPalette::Mid, kMid);
        p.setColor(g, QPalette::Dark, kDark);
        p.setColor(g, QPalette::Shadow, kShadow);
        p.setColor(g, QPalette::Base, g == QPalette::Disabled ? kFace : kLight);
    }
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::WindowText, Qt::black);
        p.setColor(g, QPalette::ButtonText, Qt::black);
        p.setColor(g, QPalette::Text, Qt::black);
    }
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, r, kDisabledText);
    QApplication::setPalette(p);
}

}  // namespace vantrel::gui
