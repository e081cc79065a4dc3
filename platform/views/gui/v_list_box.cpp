#include "platform/views/gui/v_list_box.h"

#include <QListWidget>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VListBox, VControl)

namespace {
QListWidget* listOf(const VWindow* w) {
    return qobject_cast<QListWidget*>(widgetOf(w));
}

// Tabs in an entry: shown as a run of blanks (list items have no tab
// stops of their own).
QString entryText(const std::string& t) {
    return toQString(t).replace('\t', "    ");
}
}  // namespace

VListBox::VListBox(int id, VDialog* dialog) : VControl(id, dialog) {
    connect();
}

VListBox::VListBox(const VFrame& frame, VWindow* parent, int id) : VControl(NoNative{}, id) {
    placeNew(new QListWidget(), frame, parent);
    connect();
}

void VListBox::connect() {
    QListWidget* l = listOf(this);
    if (!l) return;
    QObject* ctx = impl()->context.get();
    QObject::connect(l, &QListWidget::itemSelectionChanged, ctx, [this] {
        if (!quiet_) notify(selectionChange);
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, ctx, [this] { notify(doubleClick); });
}

void VListBox::clear() {
    if (QListWidget* l = listOf(this)) l->clear();
}

int VListBox::add(const std::string& text) {
    QListWidget* l = listOf(this);
    if (!l) return -1;
    auto* item = new QListWidgetItem(entryText(text));
    l->addItem(item);
    return l->row(item);
}

void VListBox::insertAt(int index, const std::string& text) {
    if (QListWidget* l = listOf(this)) l->insertItem(index, entryText(text));
}

void VListBox::setItems(const std::vector<std::string>& texts) {
    QListWidget* l = listOf(this);
    if (!l) return;
    l->clear();
    for (const auto& t : texts) l->addItem(entryText(t));
}

void VListBox::removeAt(int index) {
    QListWidget* l = listOf(this);
    if (!l || index < 0 || index >= l->count()) return;
    int sel = l->currentRow();
    quiet_ = true;
    delete l->takeItem(index);
    if (sel >= 0 && sel != index) l->setCurrentRow(sel > index ? sel - 1 : sel);
    quiet_ = false;
}

void VListBox::replaceAt(int index, const std::string& text) {
    QListWidget* l = listOf(this);
    if (!l || index < 0 || index >= l->count()) return;
    l->item(index)->setText(entryText(text));
}

int VListBox::count() const {
    QListWidget* l = listOf(this);
    return l ? l->count() : 0;
}

std::string VListBox::textAt(int index) const {
    QListWidget* l = listOf(this);
    if (!l || index < 0 || index >= l->count()) return {};
    return fromQString(l->item(index)->text());
}

int VListBox::selectedIndex() const {
    QListWidget* l = listOf(this);
    if (!l) return -1;
    auto items = l->selectedItems();
    if (items.isEmpty()) return -1;
    return l->row(items.first());
}

void VListBox::select(int index) {
    QListWidget* l = listOf(this);
    if (!l) return;
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        l->setCurrentRow(-1);
        return;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

std::vector<int> VListBox::selectedIndexes() const {
    std::vector<int> out;
    if (QListWidget* l = listOf(this))
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i);
    return out;
}

void VListBox::setSelected(int index, bool on) {
    QListWidget* l = listOf(this);
    if (l && index >= 0 && index < l->count()) l->item(index)->setSelected(on);
}

void VListBox::setTabStops(const std::vector<int>& stops) {
    (void)stops;
}

void VListBox::setRedraw(bool on) {
    if (QListWidget* l = listOf(this)) l->setUpdatesEnabled(on);
}

int VListBox::notify(int code) {
    if (code == selectionChange && onSelect_) {
        onSelect_();
        return 1;
    }
    if (code == doubleClick && onDouble_) {
        onDouble_();
        return 1;
    }
    return 0;
}
