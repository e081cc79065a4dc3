/*
 * Routes a Qt button's clicked signal to notify(), which runs the callback set for that code and
 * returns 1, or returns 0 when there is none. Both constructors that make or find a widget call
 * connect() last, because it needs the widget to exist.
 */
#include "platform/views/gui/v_button.h"

#include <QPushButton>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VButton, VControl)

VButton::VButton(int id, VDialog* dialog) : VControl(id, dialog) {
    connect();
}

VButton::VButton(const VFrame& frame, VWindow* parent, const std::string& text, int id,
                 bool isDefault)
    : VControl(NoNative{}, id) {
    auto* b = new QPushButton(toQString(text));
    // Qt lets an auto-default button in a dialog become the default one when it gets focus.
    b->setAutoDefault(false);
    b->setDefault(isDefault);
    placeNew(b, frame, parent);
    connect();
}

void VButton::connect() {
    if (auto* b = qobject_cast<QAbstractButton*>(impl()->widget.data()))
        QObject::connect(b, &QAbstractButton::clicked, impl()->context.get(),
                         [this] { notify(clicked); });
}

void VButton::press() {
    if (auto* b = qobject_cast<QAbstractButton*>(impl()->widget.data()))
        if (b->isEnabled()) b->click();
}

int VButton::notify(int code) {
    if ((code == clicked || code == keyCommand) && onClick_) {
        onClick_();
        return 1;
    }
    if (code == doubleClick && onDouble_) {
        onDouble_();
        return 1;
    }
    return 0;
}
