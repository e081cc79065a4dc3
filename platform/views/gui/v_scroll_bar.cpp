/*
 * Wraps a Qt scroll bar as a control, either bound to a dialog item or created at a frame. Both
 * constructors end in connect, which leads the user's slider actions through notify to the stored
 * callback. The setters and getters go straight to the Qt widget, so no position or range is kept
 * here.
 */
#include "platform/views/gui/v_scroll_bar.h"

#include <QScrollBar>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VScrollBar, VControl)

namespace {
// Null when there is no widget or it is another kind; setters then do nothing and getters give 0.
QScrollBar* barOf(const VWindow* w) {
    return qobject_cast<QScrollBar*>(widgetOf(w));
}
}  // namespace

VScrollBar::VScrollBar(int id, VDialog* dialog) : VControl(id, dialog) {
    connect();
}

VScrollBar::VScrollBar(const VFrame& frame, VWindow* parent, bool vertical, int id)
    : VControl(NoNative{}, id) {
    placeNew(new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal), frame, parent);
    connect();
}

// setPosition uses setValue, which emits no actionTriggered, so moves made by the program do not
// reach the callback.
void VScrollBar::connect() {
    if (QScrollBar* b = barOf(this))
        QObject::connect(b, &QAbstractSlider::actionTriggered, impl()->context.get(),
                         [this](int) { notify(0); });
}

void VScrollBar::setRange(int min, int max) {
    if (QScrollBar* b = barOf(this)) b->setRange(min, max);
}

void VScrollBar::getRange(int& min, int& max) const {
    QScrollBar* b = barOf(this);
    min = b ? b->minimum() : 0;
    max = b ? b->maximum() : 0;
}

void VScrollBar::setLineStep(int n) {
    if (QScrollBar* b = barOf(this)) b->setSingleStep(n);
}

void VScrollBar::setPageStep(int n) {
    if (QScrollBar* b = barOf(this)) b->setPageStep(n);
}

int VScrollBar::pageStep() const {
    QScrollBar* b = barOf(this);
    return b ? b->pageStep() : 0;
}

int VScrollBar::position() const {
    QScrollBar* b = barOf(this);
    // actionTriggered comes before the move; the slider position is the
    // one the action leads to.
    return b ? b->sliderPosition() : 0;
}

void VScrollBar::setPosition(int pos) {
    if (QScrollBar* b = barOf(this)) b->setValue(pos);
}

int VScrollBar::notify(int code) {
    if (onChange_) {
        onChange_();
        return 1;
    }
    return 0;
}
