/*
 * Wraps a QListWidget as a list box control whose entries may hold tab-separated fields. Entries
 * go in through entryItem or setEntry, which store readable text plus the tabbed original, and the
 * TabColumns delegate draws the original in aligned columns. Qt's selection and double-click
 * signals reach the client through notify, except for selection changes made while quiet_ is set.
 * Without a native list, edits do nothing and queries return -1, 0 or an empty string.
 */
#include "platform/views/gui/v_list_box.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <vector>

#include "platform/views/gui/detail/gui_private.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VListBox, VControl)

namespace {
// Gives null when the window has no native widget or it is not a QListWidget, so callers test the
// result before use.
QListWidget* listOf(const VWindow* w) {
    return qobject_cast<QListWidget*>(widgetOf(w));
}

// Tabs in an entry: its text reads with a run of blanks; the entry keeps
// the tabs under this role for drawing its fields in columns.
constexpr int kTabbedRole = Qt::UserRole + 71;

QString entryText(const std::string& t) {
    return toQString(t).replace('\t', "    ");
}

// The new item has no owner until the caller puts it into a list, which then deletes it.
QListWidgetItem* entryItem(const std::string& t) {
    auto* item = new QListWidgetItem(entryText(t));
    if (t.find('\t') != std::string::npos) item->setData(kTabbedRole, toQString(t));
    return item;
}

// An entry without tabs writes an empty QVariant, which clears fields left from the old text and
// returns the row to plain drawing.
void setEntry(QListWidgetItem* item, const std::string& t) {
    item->setText(entryText(t));
    item->setData(kTabbedRole,
                  t.find('\t') != std::string::npos ? QVariant(toQString(t)) : QVariant());
}

// Draws the fields of tabbed entries in columns as wide as their widest
// field, so that rows line up under a heading row.
class TabColumns : public QStyledItemDelegate {
  public:
    // The list is the delegate's parent and so deletes it. Any change to rows or their data marks
    // the column widths stale; they are measured again at the next paint of a tabbed row.
    explicit TabColumns(QListWidget* list) : QStyledItemDelegate(list), list_(list) {
        QAbstractItemModel* m = list->model();
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(m, signal, this, [this] { stale_ = true; });
        QObject::connect(m, &QAbstractItemModel::modelReset, this, [this] { stale_ = true; });
        QObject::connect(m, &QAbstractItemModel::dataChanged, this, [this] { stale_ = true; });
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString tabbed = index.data(kTabbedRole).toString();
        if (tabbed.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The style first draws the item with no text, which supplies the background and
        // selection; the fields are then painted on top.
        QStyleOptionViewItem blank = option;
        initStyleOption(&blank, index);
        blank.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &blank, painter, w);
        const std::vector<int>& columns = columnStops(option.fontMetrics);
        const QStringList fields = tabbed.split('\t');
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &blank, w);
        painter->save();
        painter->setPen(option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        int x = text.left();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // A field past the last measured column takes the space left in the row, which the max
            // below keeps from going negative.
            const int width = i < qsizetype(columns.size()) ? columns[i] : text.right() - x;
            painter->drawText(QRect(x, text.top(), std::max(width, 0), text.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, fields[i]);
            x += width;
        }
        painter->restore();
    }

  private:
    // Returns column widths, not positions, and measures every row only when stale. The cache is
    // mutable because paint is const.
    const std::vector<int>& columnStops(const QFontMetrics& fm) const {
        if (!stale_) return columns_;
        columns_.clear();
        const int gap = fm.horizontalAdvance("    ");
        for (int row = 0; row < list_->count(); ++row) {
            const QStringList fields = list_->item(row)->data(kTabbedRole).toString().split('\t');
            // The last field of a row is not measured since nothing follows it, and an untabbed
            // row adds no column. With a gap of 12, first fields of 30 and 50 pixels make column 0
            // 62 wide.
            for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
                if (qsizetype(columns_.size()) <= i) columns_.push_back(0);
                columns_[i] = std::max(columns_[i], fm.horizontalAdvance(fields[i]) + gap);
            }
        }
        stale_ = false;
        return columns_;
    }

    QListWidget* list_;
    mutable std::vector<int> columns_;
    mutable bool stale_ = true;
};
}  // namespace

VListBox::VListBox(int id, VDialog* dialog) : VControl(id, dialog) {
    connect();
}

// placeNew must run before connect, which returns early when it finds no native list.
VListBox::VListBox(const VFrame& frame, VWindow* parent, int id) : VControl(NoNative{}, id) {
    placeNew(new QListWidget(), frame, parent);
    connect();
}

void VListBox::connect() {
    QListWidget* l = listOf(this);
    if (!l) return;
    l->setItemDelegate(new TabColumns(l));
    // Qt drops both connections when this context object is destroyed, which limits how long the
    // captured this can be used.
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
    QListWidgetItem* item = entryItem(text);
    l->addItem(item);
    // Asks the list for the row instead of assuming the last one.
    return l->row(item);
}

void VListBox::insertAt(int index, const std::string& text) {
    if (QListWidget* l = listOf(this)) l->insertItem(index, entryItem(text));
}

void VListBox::setItems(const std::vector<std::string>& texts) {
    QListWidget* l = listOf(this);
    if (!l) return;
    l->clear();
    for (const auto& t : texts) l->addItem(entryItem(t));
}

void VListBox::removeAt(int index) {
    QListWidget* l = listOf(this);
    if (!l || index < 0 || index >= l->count()) return;
    // The current row is read before the removal, since Qt may move it. Removing row 2 with row 5
    // current makes 4 current again; removing the current row itself leaves Qt's choice. quiet_
    // keeps these moves from reaching onSelect_.
    int sel = l->currentRow();
    quiet_ = true;
    // takeItem hands ownership back to the caller, hence the delete.
    delete l->takeItem(index);
    if (sel >= 0 && sel != index) l->setCurrentRow(sel > index ? sel - 1 : sel);
    quiet_ = false;
}

void VListBox::replaceAt(int index, const std::string& text) {
    QListWidget* l = listOf(this);
    if (!l || index < 0 || index >= l->count()) return;
    // Editing the item in place keeps its row and selection.
    setEntry(l->item(index), text);
}

int VListBox::count() const {
    QListWidget* l = listOf(this);
    return l ? l->count() : 0;
}

std::string VListBox::textAt(int index) const {
    QListWidget* l = listOf(this);
    if (!l || index < 0 || index >= l->count()) return {};
    // Tabs come back as four blanks, so the result can differ from the text that was added.
    return fromQString(l->item(index)->text());
}

int VListBox::selectedIndex() const {
    QListWidget* l = listOf(this);
    if (!l) return -1;
    // Reads the selection and not the current row, because a row can be current without being
    // selected.
    auto items = l->selectedItems();
    if (items.isEmpty()) return -1;
    return l->row(items.first());
}

// An index out of range deselects everything and also drops the current row. quiet_ is not set
// here, so a changed selection runs onSelect_ as a click would.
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

void VListBox::setSelected(int index, bool on) {
    QListWidget* l = listOf(this);
    // Changes the item's selected state without making it the current row.
    if (l && index >= 0 && index < l->count()) l->item(index)->setSelected(on);
}

void VListBox::setRedraw(bool on) {
    if (QListWidget* l = listOf(this)) l->setUpdatesEnabled(on);
}

// Returns 1 when a handler ran and 0 for other codes or when no handler is set.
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
