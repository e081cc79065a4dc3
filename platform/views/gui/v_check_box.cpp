/*
 * Ties a Qt check box to a click callback and to its checked state. connect() listens to clicked,
 * which Qt emits for a user's click but not for setChecked(), so check() never runs the callback.
 */
#include "platform/views/gui/v_check_box.h"

#include <QCheckBox>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VCheckBox, VControl)

VCheckBox::VCheckBox(int id, VDialog* dialog) : VControl(id, dialog) {
    connect();
}

VCheckBox::VCheckBox(const VFrame& frame, VWindow* parent, const std::string& text, int id)
    : VControl(NoNative{}, id) {
    placeNew(new QCheckBox(toQString(text)), frame, parent);
    connect();
}

void VCheckBox::connect() {
    // With the context object as receiver, Qt drops the connection when that object is destroyed.
    if (auto* b = qobject_cast<QAbstractButton*>(impl()->widget.data()))
        QObject::connect(b, &QAbstractButton::clicked, impl()->context.get(),
                         [this] { notify(clicked); });
}

bool VCheckBox::isChecked() const {
    auto* b = qobject_cast<QAbstractButton*>(impl()->widget.data());
    // Without a button widget the box reads as unchecked.
    return b && b->isChecked();
}

void VCheckBox::check(bool on) {
    if (auto* b = qobject_cast<QAbstractButton*>(impl()->widget.data())) b->setChecked(on);
}

int VCheckBox::notify(int code) {
    if ((code == clicked || code == keyCommand) && onClick_) {
        onClick_();
        return 1;
    }
    return 0;
}
