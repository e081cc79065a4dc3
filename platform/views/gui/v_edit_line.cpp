/*
 * Runs one edit control over either a QLineEdit or a QPlainTextEdit, looking the widget up anew in
 * each call and trying the single-line kind first. Text changes travel from Qt's textChanged
 * signal through notify to the client's callback, whether the user or the program made them.
 */
#include "platform/views/gui/v_edit_line.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VEditLine, VControl)

namespace {
QLineEdit* lineOf(const VWindow* w) {
    return qobject_cast<QLineEdit*>(widgetOf(w));
}
}  // namespace

VEditLine::VEditLine(int id, VDialog* dialog) : VControl(id, dialog) {
    connect();
}

// Starts without a native widget, so the QLineEdit has to be placed before connect looks it up.
VEditLine::VEditLine(const VFrame& frame, VWindow* parent, int id) : VControl(NoNative{}, id) {
    placeNew(new QLineEdit(), frame, parent);
    connect();
}

void VEditLine::connect() {
    // The lambdas capture this; with the context as receiver, Qt drops the connections once it is
    // destroyed.
    QObject* ctx = impl()->context.get();
    if (QLineEdit* e = lineOf(this))
        QObject::connect(e, &QLineEdit::textChanged, ctx, [this] { notify(editChange); });
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widgetOf(this)))
        QObject::connect(p, &QPlainTextEdit::textChanged, ctx, [this] { notify(editChange); });
}

void VEditLine::setText(const std::string& text) {
    if (QLineEdit* e = lineOf(this)) {
        e->setText(toQString(text));
        // A differing text has already run the change callback inside setText, so a modified flag
        // set there is cleared here.
        e->setModified(false);
    } else {
        VControl::setText(text);
    }
}

std::string VEditLine::getText() const {
    if (QLineEdit* e = lineOf(this)) return fromQString(e->text());
    return VControl::getText();
}

bool VEditLine::isModified() const {
    QLineEdit* e = lineOf(this);
    if (e) return e->isModified();
    auto* p = qobject_cast<QPlainTextEdit*>(widgetOf(this));
    // With neither kind of widget, p is null and the answer is false.
    return p && p->document()->isModified();
}

void VEditLine::setModified(bool on) {
    if (QLineEdit* e = lineOf(this))
        e->setModified(on);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widgetOf(this)))
        p->document()->setModified(on);
}

void VEditLine::setReadOnly(bool on) {
    if (QLineEdit* e = lineOf(this))
        e->setReadOnly(on);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widgetOf(this)))
        p->setReadOnly(on);
}

void VEditLine::setMaxLength(int n) {
    // A QPlainTextEdit has no such limit, so the call leaves it unchanged.
    if (QLineEdit* e = lineOf(this)) e->setMaxLength(n);
}

void VEditLine::selectAll() {
    if (QLineEdit* e = lineOf(this))
        e->selectAll();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(widgetOf(this)))
        p->selectAll();
}

int VEditLine::notify(int code) {
    // Without a callback, even editChange returns 0.
    if (code == editChange && onChange_) {
        onChange_();
        return 1;
    }
    return 0;
}
