/*
 * Ties a radio button to its Qt widget: user clicks pass through notify() to the stored handler,
 * while check() sets the state without running it, because setChecked() does not emit clicked.
 */
#include "platform/views/gui/v_radio_button.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VRadioButton, VControl)

VRadioButton::VRadioButton(int id, VDialog* dialog) : VControl(id, dialog) {
    if (auto* b = qobject_cast<QAbstractButton*>(impl()->widget.data()))
        QObject::connect(b, &QAbstractButton::clicked, impl()->context.get(),
                         [this] { notify(clicked); });
}

bool VRadioButton::isChecked() const {
    auto* b = qobject_cast<QAbstractButton*>(impl()->widget.data());
    return b && b->isChecked();
}

void VRadioButton::check(bool on) {
    auto* b = qobject_cast<QAbstractButton*>(impl()->widget.data());
    if (!b) return;
    // An exclusive group refuses to clear its checked button directly.
    QButtonGroup* g = b->group();
    if (!on && g && g->exclusive()) {
        // Exclusivity is lifted just long enough to clear this button, then restored so that the
        // next click still unchecks its siblings.
        g->setExclusive(false);
        b->setChecked(false);
        g->setExclusive(true);
        return;
    }
    b->setChecked(on);
}

int VRadioButton::notify(int code) {
    // The result is 1 only when a handler ran; without one even a click returns 0.
    if ((code == clicked || code == keyCommand) && onClick_) {
        onClick_();
        return 1;
    }
    return 0;
}
