/*
 * Drives a QComboBox that is either bound to a dialog item or made here at a frame. Both
 * constructors end in connect(), which routes Qt's activated signal through notify() to the stored
 * callback. The list and text methods look the widget up on each call and answer with an empty
 * result when it is not a combo box.
 */
#include "platform/views/gui/v_combo_box.h"

#include <QComboBox>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VComboBox, VControl)

namespace {
QComboBox* comboOf(const VWindow* w) {
    return qobject_cast<QComboBox*>(widgetOf(w));
}
}  // namespace

VComboBox::VComboBox(int id, VDialog* dialog) : VControl(id, dialog) {
    connect();
}

VComboBox::VComboBox(const VFrame& frame, VWindow* parent, int id) : VControl(NoNative{}, id) {
    placeNew(new QComboBox(), frame, parent);
    connect();
}

void VComboBox::connect() {
    // Qt emits activated for a user's pick only, even when the same entry is picked again. With
    // the context object as receiver, the connection ends when that object is destroyed.
    if (QComboBox* c = comboOf(this))
        QObject::connect(c, &QComboBox::activated, impl()->context.get(),
                         [this](int) { notify(selectionChange); });
}

void VComboBox::clear() {
    if (QComboBox* c = comboOf(this)) c->clear();
}

int VComboBox::add(const std::string& text) {
    QComboBox* c = comboOf(this);
    if (!c) return -1;
    QString t = toQString(text);
    // Keeps a sorted list in order by hand, ignoring case. With "apple" and "Pear" present,
    // "banana" stops at "Pear" and returns 1; an equal text goes after its twins. Later adds can
    // shift indexes returned earlier.
    if (c->property("vantrelSorted").toBool()) {
        int i = 0;
        while (i < c->count() && QString::compare(c->itemText(i), t, Qt::CaseInsensitive) <= 0) ++i;
        c->insertItem(i, t);
        return i;
    }
    c->addItem(t);
    return c->count() - 1;
}

void VComboBox::removeAt(int index) {
    if (QComboBox* c = comboOf(this)) c->removeItem(index);
}

int VComboBox::count() const {
    QComboBox* c = comboOf(this);
    return c ? c->count() : 0;
}

std::string VComboBox::textAt(int index) const {
    QComboBox* c = comboOf(this);
    return c && index >= 0 && index < c->count() ? fromQString(c->itemText(index)) : std::string();
}

int VComboBox::selectedIndex() const {
    QComboBox* c = comboOf(this);
    return c ? c->currentIndex() : -1;
}

void VComboBox::select(int index) {
    // An index at or past the end clears the selection.
    if (QComboBox* c = comboOf(this)) c->setCurrentIndex(index < c->count() ? index : -1);
}

std::string VComboBox::getText() const {
    QComboBox* c = comboOf(this);
    return c ? fromQString(c->currentText()) : std::string();
}

void VComboBox::setText(const std::string& text) {
    QComboBox* c = comboOf(this);
    if (!c) return;
    // Without an edit field the text must match an entry; findText() gives -1 otherwise, which
    // clears the selection.
    if (c->isEditable())
        c->setEditText(toQString(text));
    else
        c->setCurrentIndex(c->findText(toQString(text)));
}

int VComboBox::notify(int code) {
    if (code == selectionChange && onSelect_) {
        onSelect_();
        return 1;
    }
    return 0;
}
