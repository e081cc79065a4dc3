/*
 * Attaches control objects to Qt widgets by three routes: binding to a dialog's item, making a
 * custom-painted window, or placing a widget that a subclass has made. Each route adopts the
 * widget and then registers the control with its dialog or parent. Text is read and written
 * through whichever Qt property fits the widget's real class.
 */
#include "platform/views/gui/v_control.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/window_widget.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/detail/check.h"

using namespace vantrel::gui;

VANTREL_DEFINE_ABSTRACT_CLASS(VControl, VWindow)

VControl::VControl() : VWindow(NoNative{}) {}

VControl::VControl(int id, VDialog* dialog) : VWindow(NoNative{}), id_(id) {
    bool bound = bindItem(id, dialog);
    VANTREL_GUI_CHECK(bound);
}

VControl::VControl(const VFrame& frame, VWindow* parent, int id) : VWindow(NoNative{}), id_(id) {
    auto* w = new WindowWidget(this, widgetOf(parent));
    adoptWidget(w, true, true);
    if (parent) parent->addChildWindow(this);
    setFrame(frame);
    w->show();
}

VControl::~VControl() = default;

// Both tests come before any change, so a failed bind leaves the control as it was. The item
// remains the dialog's, hence the first false where placeNew() passes true.
bool VControl::bindItem(int id, VDialog* dialog) {
    if (!dialog) return false;
    auto* w = static_cast<QWidget*>(dialog->itemWidget(id));
    if (!w) return false;
    id_ = id;
    adoptWidget(w, false, false);
    dialog->addChildWindow(this);
    return true;
}

// The pointer is cast back unchecked, so it must be the address of a QWidget. Qt hides a widget
// when its parent changes, which is why show() comes last.
void VControl::placeNew(void* qwidget, const VFrame& frame, VWindow* parent) {
    auto* w = static_cast<QWidget*>(qwidget);
    w->setParent(widgetOf(parent));
    adoptWidget(w, true, false);
    if (parent) parent->addChildWindow(this);
    setFrame(frame);
    w->show();
}

// Classes not named here fall back to the window title. A null widget fails each cast and the last
// test, so the text is dropped; getText() follows the same order and returns an empty string then.
void VControl::setText(const std::string& text) {
    QWidget* w = impl()->widget;
    QString t = toQString(text);
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (w)
        w->setWindowTitle(t);
}

std::string VControl::getText() const {
    QWidget* w = impl()->widget;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return fromQString(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) return fromQString(l->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return fromQString(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return fromQString(p->toPlainText());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return fromQString(g->title());
    return w ? fromQString(w->windowTitle()) : std::string();
}

int VControl::erase() {
    return eraseBackground(this, QPalette::Button);
}
