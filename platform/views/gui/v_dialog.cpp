/*
 * Builds dialogs from win32 resource templates as Qt widgets and runs them modally or modeless.
 * The template font comes first, because the base units derived from it scale the window and the
 * items. ControlMaker then makes one widget for each template control, and those with an id are
 * stored in the dialog's data, where control objects later find them. DialogWidget turns Enter,
 * Escape and activation into actions on its VDialog. Modal state is kept in the notifier's shared
 * stack, which stop() and the destructor unwind from the back until this dialog's loop has ended.
 */
#include "platform/views/gui/v_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cctype>

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/detail/dialog_data.h"
#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/detail/resource_image.h"
#include "platform/views/gui/detail/window_widget.h"
#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/win32/resources.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VDialog, VWindow)

namespace {

// Win32 style bits the templates use.
constexpr unsigned kWsGroup = 0x00020000;
constexpr unsigned kWsDisabled = 0x08000000;
constexpr unsigned kWsVScroll = 0x00200000;
constexpr unsigned kEsMultiline = 0x0004;
constexpr unsigned kEsPassword = 0x0020;
constexpr unsigned kEsReadOnly = 0x0800;
constexpr unsigned kCbsTypeMask = 0x0003;
constexpr unsigned kCbsDropDownList = 0x0003;
constexpr unsigned kCbsSort = 0x0100;
constexpr unsigned kLbsSort = 0x0002;
constexpr unsigned kLbsMultipleSel = 0x0008;
constexpr unsigned kLbsExtendedSel = 0x0800;
constexpr unsigned kSbsVert = 0x0001;

// A button's type: the low four bits of its style.
constexpr unsigned kBsTypeMask = 0x0F;
// kBsDefPushButton has no case in button(): it and all unlisted values make a push button, and it
// alone sets isDefault.
enum ButtonType : unsigned {
    kBsDefPushButton = 1,
    kBsCheckBox = 2,
    kBsAutoCheckBox = 3,
    kBsRadioButton = 4,
    kBs3State = 5,
    kBsAuto3State = 6,
    kBsGroupBox = 7,
    kBsAutoRadioButton = 9,
};

// A static control's type: the low five bits of its style.
constexpr unsigned kSsTypeMask = 0x1F;
// staticControl() compares ranges, so the numeric order matters: 4 to 6 are filled rectangles, 7
// to 9 plain frames (8 included, though it has no name here), and 0 to 2 wrapped text.
enum StaticType : unsigned {
    kSsCenter = 1,
    kSsRight = 2,
    kSsIcon = 3,
    kSsBlackRect = 4,
    kSsGrayRect = 5,
    kSsWhiteRect = 6,
    kSsBlackFrame = 7,
    kSsWhiteFrame = 9,
    kSsBitmap = 0x0E,
    kSsEtchedHorz = 0x10,
    kSsEtchedVert = 0x11,
    kSsEtchedFrame = 0x12,
};

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "&Name" is the Windows mnemonic form; Qt buttons use the same.
QString itemText(const std::string& t) {
    return toQString(t);
}

// Static texts show the mnemonic underlined only with a buddy; without one
// the marks are taken out ("&&" stays one "&").
QString labelText(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        // Skips the mark and copies the character after it unseen, so a doubled mark leaves one:
        // "&Save && exit" becomes "Save & exit". A mark at the very end has nothing to underline
        // and is kept.
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

// Visibility comes from the template's list of style names, not from a bit in the style value;
// only this exact name hides an item.
bool hiddenByStyle(const win32::rc::DialogControl& c) {
    for (const std::string& n : c.styleNames)
        if (n == "NOT WS_VISIBLE") return true;
    return false;
}

}  // namespace

int vantrel::gui::dialogTitleWidth(const QString& title) {
    // Without a caption no width is needed, so a dialog is never widened for an empty title.
    if (title.isEmpty()) return 0;
    // Title bars draw the caption bold in the desktop's title font, not in
    // the dialog's; their icon and buttons are about a text line high and
    // square, five of them with their spacing.
    QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // For a caption 120 pixels wide in a font 16 pixels high this gives 120 + 5 * (16 + 4) = 220.
    return fm.horizontalAdvance(title) + 5 * (fm.height() + 4);
}

namespace {

// The native window of a VDialog. dialog_ is a plain pointer that the VDialog destructor clears
// through detachDialog(), so keyPressEvent() and event() must test it before use.
class DialogWidget : public WindowWidget {
  public:
    DialogWidget(VDialog* owner, QWidget* parent)
        : WindowWidget(owner, parent,
                       Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
          dialog_(owner) {}
    void detachDialog() { dialog_ = nullptr; }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!dialog_) return;
        // The dialog's keyboard interface: Enter presses the default
        // button, Escape the Cancel button.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // A disabled or hidden default button still swallows the key. Only when there is no
            // default button at all does Enter go on to the base class.
            if (QPushButton* b = defaultButton()) {
                if (b->isEnabled() && b->isVisible()) b->click();
                return;
            }
        }
        if (e->key() == Qt::Key_Escape) {
            // Id 2 is the Win32 Cancel button. If it exists as a push button it takes the key even
            // while disabled, so a grey Cancel keeps Escape from closing the dialog; without one,
            // Escape asks the dialog to close.
            auto it = dialog_->data()->items.find(2);
            if (it != dialog_->data()->items.end())
                if (auto* b = qobject_cast<QPushButton*>(it->second.widget.data())) {
                    if (b->isEnabled()) b->click();
                    return;
                }
            dialog_->requestClose();
            return;
        }
        WindowWidget::keyPressEvent(e);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::WindowTitleChange) fitTitle();
        // Only a dialog shown through showModeless() registers itself here. On deactivation the
        // entry is cleared only if it still names this dialog, so that a late event cannot wipe
        // out the entry of another dialog activated in the meantime.
        if (dialog_ && e->type() == QEvent::WindowActivate && dialog_->data()->modeless)
            VNotifier::instance()->state()->modeless = dialog_;
        else if (dialog_ && e->type() == QEvent::WindowDeactivate &&
                 VNotifier::instance()->state()->modeless == dialog_)
            VNotifier::instance()->state()->modeless = nullptr;
        return WindowWidget::event(e);
    }

  private:
    // The window manager's title bar holds the caption beside its icon and
    // buttons (which a dialog of the templates' own system does not have: it
    // shows a close box only). A dialog too narrow for its caption there
    // grows to the width the caption needs, so that the caption is not cut.
    void fitTitle() {
        // Child panels and frameless boxes have no title bar to fit. The width only ever grows: a
        // dialog 150 pixels wide that needs 220 becomes 220, one of 300 stays as it is.
        if (!isWindow() || (windowFlags() & Qt::FramelessWindowHint)) return;
        const int need = dialogTitleWidth(windowTitle());
        if (width() < need) resize(need, height());
    }

    // A push button flagged as default in the template wins wherever it stands; otherwise the push
    // button with id 1, the Win32 OK button, is used. Null when there is neither.
    QPushButton* defaultButton() const {
        QPushButton* first = nullptr;
        for (auto& [id, item] : dialog_->data()->items) {
            auto* b = qobject_cast<QPushButton*>(item.widget.data());
            if (!b) continue;
            if (item.isDefault) return b;
            if (id == 1) first = b;
        }
        return first;
    }
    VDialog* dialog_;
};

// Makes the widget of each template control in turn. Radio buttons after a
// group start share one exclusive group; a static text's mnemonic focuses
// the next control that is not itself a text.
class ControlMaker {
  public:
    ControlMaker(QWidget* dialog, DialogData& data) : w_(dialog), d_(data) {}

    // `ih` (the height in pixels) may shrink; `isDefault` tells a default
    // push button.
    QWidget* control(const win32::rc::DialogControl& c, const std::string& cls, int& ih,
                     bool& isDefault) {
        // The reset comes before the widget is made, so a radio button that carries the group
        // style itself opens the new group. Radio buttons A (group), B, C (group), D end up as {A,
        // B} and {C, D}.
        if (c.style & kWsGroup) radios_ = nullptr;
        QWidget* item = nullptr;
        if (cls == "BUTTON")
            item = button(c, isDefault);
        else if (cls == "EDIT")
            item = edit(c);
        else if (cls == "STATIC")
            item = staticControl(c);
        else if (cls == "COMBOBOX")
            item = comboBox(c, ih);
        else if (cls == "LISTBOX")
            item = listBox(c);
        else if (cls == "SCROLLBAR")
            item = new QScrollBar((c.style & kSbsVert) ? Qt::Vertical : Qt::Horizontal, w_);
        else
            item = new QWidget(w_);  // a window class of the program: a place holder
        // A text just made is itself the pending label and must wait for a later control. Of two
        // texts in a row only the second gets the buddy, since staticControl() overwrites the
        // pointer. A text without a mark is still used up here, so it cannot reach past its
        // neighbour.
        if (pendingBuddy_ && pendingBuddy_ != item && !qobject_cast<QLabel*>(item)) {
            if (pendingBuddy_->text().contains('&')) pendingBuddy_->setBuddy(item);
            pendingBuddy_ = nullptr;
        }
        return item;
    }

  private:
    QWidget* button(const win32::rc::DialogControl& c, bool& isDefault) {
        const unsigned type = c.style & kBsTypeMask;
        switch (type) {
            case kBsCheckBox:
            case kBsAutoCheckBox:
            case kBs3State:
            case kBsAuto3State: {
                auto* b = new QCheckBox(itemText(c.text), w_);
                b->setTristate(type == kBs3State || type == kBsAuto3State);
                return b;
            }
            case kBsRadioButton:
            case kBsAutoRadioButton: {
                auto* b = new QRadioButton(itemText(c.text), w_);
                // Qt's automatic exclusivity goes by parent, and all items share the dialog as
                // parent. It is turned off so that the button group alone decides which buttons
                // exclude each other.
                b->setAutoExclusive(false);
                if (!radios_) {
                    // The dialog's data owns the group, which must outlive this short-lived maker;
                    // radios_ only borrows it.
                    d_.radioGroups.push_back(std::make_unique<QButtonGroup>());
                    radios_ = d_.radioGroups.back().get();
                    radios_->setExclusive(true);
                }
                radios_->addButton(b);
                return b;
            }
            case kBsGroupBox:
                return new QGroupBox(itemText(c.text), w_);
            default: {
                auto* b = new QPushButton(itemText(c.text), w_);
                b->setAutoDefault(false);
                // Handed back to buildFromTemplate(), which stores it with the item for
                // defaultButton() to find.
                isDefault = type == kBsDefPushButton;
                b->setDefault(isDefault);
                return b;
            }
        }
    }

    QWidget* edit(const win32::rc::DialogControl& c) {
        if (c.style & kEsMultiline) {
            auto* e = new QPlainTextEdit(itemText(c.text), w_);
            e->setReadOnly(c.style & kEsReadOnly);
            return e;
        }
        auto* e = new QLineEdit(itemText(c.text), w_);
        e->setReadOnly(c.style & kEsReadOnly);
        if (c.style & kEsPassword) e->setEchoMode(QLineEdit::Password);
        return e;
    }

    QWidget* staticControl(const win32::rc::DialogControl& c) {
        const unsigned type = c.style & kSsTypeMask;
        if (type >= kSsBlackRect && type <= kSsWhiteFrame) {
            auto* f = new QFrame(w_);
            if (type >= kSsBlackFrame) {
                f->setFrameStyle(QFrame::Box | QFrame::Plain);
            } else {
                // A child widget does not paint its own background by default, so without this the
                // palette colour below would not show.
                f->setAutoFillBackground(true);
                QPalette p = f->palette();
                p.setColor(QPalette::Window, type == kSsBlackRect  ? Qt::black
                                             : type == kSsGrayRect ? QColor(128, 128, 128)
                                                                   : Qt::white);
                f->setPalette(p);
            }
            return f;
        }
        if (type == kSsEtchedHorz || type == kSsEtchedVert || type == kSsEtchedFrame) {
            auto* f = new QFrame(w_);
            f->setFrameStyle((type == kSsEtchedHorz   ? QFrame::HLine
                              : type == kSsEtchedVert ? QFrame::VLine
                                                      : QFrame::Box) |
                             QFrame::Sunken);
            return f;
        }
        if (type == kSsIcon || type == kSsBitmap) {
            auto* l = new QLabel(w_);
            QImage img = loadResourceImage(type == kSsIcon ? "ICON" : "BITMAP", c.text);
            // When the image cannot be loaded the label stays empty, but it still exists as an
            // item that a control can bind to.
            if (!img.isNull()) l->setPixmap(QPixmap::fromImage(img));
            return l;
        }
        auto* l = new QLabel(itemText(c.text), w_);
        pendingBuddy_ = l;
        l->setAlignment((type == kSsCenter  ? Qt::AlignHCenter
                         : type == kSsRight ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
        // Only types 0 to 2 wrap; the other text types that get this far do not break at words.
        l->setWordWrap(type <= kSsRight);
        return l;
    }

    QWidget* comboBox(const win32::rc::DialogControl& c, int& ih) {
        auto* b = new QComboBox(w_);
        // Only type 3 is a pure list; the other types get an edit field.
        b->setEditable((c.style & kCbsTypeMask) != kCbsDropDownList);
        // Without this Qt would add the typed text to the list when the user presses Enter in the
        // edit field.
        b->setInsertPolicy(QComboBox::NoInsert);
        // VComboBox::add() reads this property to find the place for a new entry.
        if (c.style & kCbsSort) b->setProperty("vantrelSorted", true);
        // The template height includes the drop-down list.
        ih = std::min(ih, std::max(b->sizeHint().height(), d_.baseY + 8));
        return b;
    }

    QWidget* listBox(const win32::rc::DialogControl& c) {
        auto* l = new QListWidget(w_);
        if (c.style & kLbsSort) l->setSortingEnabled(true);
        // If both styles are set, multiple selection wins; with neither, Qt's single selection
        // remains.
        if (c.style & kLbsMultipleSel)
            l->setSelectionMode(QAbstractItemView::MultiSelection);
        else if (c.style & kLbsExtendedSel)
            l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Without WS_VSCROLL a list box has no vertical scroll bar at all.
        l->setVerticalScrollBarPolicy((c.style & kWsVScroll) ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
        return l;
    }

    QWidget* w_;
    DialogData& d_;
    // Carried from one control() call to the next, so controls must be passed in template order.
    // Null means that the next radio button starts a group.
    QButtonGroup* radios_ = nullptr;
    QLabel* pendingBuddy_ = nullptr;
};

}  // namespace

namespace {
// Must run after the last item is made, because a text gets its buddy only from a later control.
// Texts with a buddy keep their marks, which Qt needs for the shortcut.
void stripUnusedMnemonics(QWidget* dialog) {
    for (QLabel* l : dialog->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (!l->buddy() && l->text().contains('&')) l->setText(labelText(l->text()));
}
}  // namespace

VDialog::VDialog() : VWindow(NoNative{}), d_(std::make_unique<DialogData>()) {}

VDialog::VDialog(const std::string& templateName, VWindow* parent)
    : VWindow(NoNative{}), d_(std::make_unique<DialogData>()) {
    buildFromTemplate(templateName, parent);
}

VDialog::VDialog(const VFrame& frame, VWindow* parent, const std::string& title)
    : VWindow(NoNative{}), d_(std::make_unique<DialogData>()) {
    VNotifier::instance();
    auto* w = new DialogWidget(this, widgetOf(parent));
    w->setFont(toQFont(d_->font));
    adoptWidget(w, true, true);
    if (parent) parent->addChildWindow(this);
    setTitle(title);
    int x, y, fw, fh;
    frame.toPixels(0, 0, x, y, fw, fh);
    // The frame counts from the parent's client area, but the geometry of a top-level window is in
    // screen coordinates.
    if (parent) parent->mapToScreen(x, y);
    w->setGeometry(x, y, fw, fh);
}

VDialog::~VDialog() {
    // The stack holds plain pointers, so a dialog must be off it before its memory goes.
    auto& modal = VNotifier::instance()->modalStack();
    if (std::find(modal.begin(), modal.end(), this) != modal.end()) {
        // Deleted inside its own loop: the loop ends with it.
        while (!modal.empty() && modal.back() != this) VNotifier::instance()->endModal(1);
        VNotifier::instance()->endModal(0);
    }
    // The base class destructor is still to run, and the widget may receive events until it is
    // gone; they must no longer reach this object's data.
    if (auto* w = dynamic_cast<DialogWidget*>(impl()->widget.data())) w->detachDialog();
}

void VDialog::buildFromTemplate(const std::string& name, VWindow* parent) {
    VNotifier::instance();
    const win32::rc::Dialog* t = nullptr;
    t = win32::findDialog(name);
    // Thrown before a widget exists or the parent knows of this object. That matters because the
    // destructor does not run for an object whose constructor throws.
    if (!t) AfxThrowMemoryException();
    d_->templateName = name;
    // A template without a font size keeps the font that the dialog's data starts with. Weights
    // from 600 up count as bold.
    if (t->fontSize > 0)
        d_->font = VFont(t->fontName, t->fontSize, t->fontWeight >= 600, t->fontItalic);
    // At least 1, so that a font without usable metrics cannot shrink all sizes to nothing.
    d_->baseX = std::max(1, d_->font.averageCharWidth());
    d_->baseY = std::max(1, d_->font.height());

    auto* w = new DialogWidget(this, widgetOf(parent));
    // A pop-up without a caption (a splash box) has no frame at all; a
    // child template (a panel) lies inside its parent window.
    constexpr std::uint32_t kPopup = 0x80000000u, kCaption = 0x00C00000u;
    constexpr std::uint32_t kChildStyle = 0x40000000u;
    // The pop-up style overrides the child style, and without a parent a child template becomes a
    // window of its own.
    const bool child = parent && (t->style & kChildStyle) && !(t->style & kPopup);
    // The caption style is made of two bits, and both must be set: a border alone is not a
    // caption, so the whole mask is compared.
    if ((t->style & kPopup) && (t->style & kCaption) != kCaption)
        w->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    if (child) w->setWindowFlags(Qt::Widget);
    w->setFont(toQFont(d_->font));
    adoptWidget(w, true, true);
    if (parent) parent->addChildWindow(this);
    int cw = t->cx, ch = t->cy;
    dialogUnitsToPixels(cw, ch);
    // A template's position counts from its owner's client origin, or from
    // the screen's with DS_ABSALIGN; DS_CENTER centres the dialog in the
    // working area of the owner's screen.
    constexpr std::uint32_t kDsAbsAlign = 0x1, kDsCenter = 0x800;
    int dx = t->x, dy = t->y;
    dialogUnitsToPixels(dx, dy);
    // A child panel keeps its position as it is, since Qt places a widget inside another in the
    // parent's coordinates.
    if (parent && !child && !(t->style & kDsAbsAlign)) parent->mapToScreen(dx, dy);
    w->setGeometry(dx, dy, cw, ch);
    // After the size: a caption too wide for it widens the dialog.
    w->setWindowTitle(itemText(t->caption));
    if (!child && (t->style & kDsCenter)) {
        QWidget* owner = parent ? widgetOf(parent) : nullptr;
        if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Uses the widget's present width, not cw, because the caption may have widened it by
            // now. On a working area 1920 pixels wide, a dialog of 280 starts at (1920 - 280) / 2
            // = 820 from the left edge of that area.
            w->setGeometry(area.x() + (area.width() - w->width()) / 2,
                           area.y() + (area.height() - w->height()) / 2, w->width(), w->height());
        }
    }

    ControlMaker make(w, *d_);
    for (const win32::rc::DialogControl& c : t->controls) {
        std::string cls = upper(c.className);
        int x = c.x, y = c.y, iw = c.cx, ih = c.cy;
        dialogUnitsToPixels(x, y);
        dialogUnitsToPixels(iw, ih);
        bool isDefault = false;
        QWidget* item = make.control(c, cls, ih, isDefault);
        // Has to follow control(), which may have reduced ih for a combo box.
        item->setGeometry(x, y, iw, ih);
        if (c.style & kWsDisabled) item->setEnabled(false);
        if (hiddenByStyle(c)) item->hide();
        // The controls drawn inside a group box are its siblings, not its children; lowering the
        // box keeps it from covering them.
        if (qobject_cast<QGroupBox*>(item)) item->lower();
        item->setProperty("vantrelItemId", c.id);
        // Both values mean "no id", as a 32-bit and as a 16-bit number. Such items are kept in a
        // list because they would replace one another in the map.
        if (c.id == -1 || c.id == 0xFFFF) {
            d_->unnamed.push_back(item);
        } else {
            DialogItem di;
            di.widget = item;
            di.kind = upper(c.kind);
            di.className = cls;
            di.style = c.style;
            di.isDefault = isDefault;
            // If an id occurs twice, the later item takes the entry; the earlier widget stays in
            // the window but can no longer be found by id.
            d_->items[c.id] = di;
        }
    }
    stripUnusedMnemonics(w);
}

const std::string& VDialog::templateName() const {
    return d_->templateName;
}

bool VDialog::hasItem(int id) const {
    return d_->items.count(id) != 0;
}

void* VDialog::itemWidget(int id) const {
    auto it = d_->items.find(id);
    return it == d_->items.end() ? nullptr : it->second.widget.data();
}

// Searches the bound window objects, not the template items, so it can return null for an id for
// which hasItem() is true.
VWindow* VDialog::itemWindow(int id) const {
    for (VWindow* c : children())
        if (c->controlId() == id) return c;
    return nullptr;
}

int VDialog::baseUnitX() const {
    return d_->baseX;
}
int VDialog::baseUnitY() const {
    return d_->baseY;
}

void VDialog::dialogUnitsToPixels(int& x, int& y) const {
    // Adds half the divisor to round to the nearest pixel. With base units 7 and 13, 5 units
    // across are (35 + 2) / 4 = 9 pixels, where plain division would give 8.
    x = (x * d_->baseX + 2) / 4;
    y = (y * d_->baseY + 4) / 8;
}

void VDialog::setUnboundItemsBackground(const VBrush* brush) {
    std::vector<QWidget*> widgets;
    // Items without an id cannot be bound to a control object, so they need no check for one.
    for (auto& w : d_->unnamed)
        if (w) widgets.push_back(w);
    for (auto& [id, item] : d_->items)
        if (item.widget && !boundWindowOf(item.widget)) widgets.push_back(item.widget);
    for (QWidget* w : widgets) {
        bool edit = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
        // Lists, combo boxes, frames and place holders match neither test and keep their
        // background.
        bool kind = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                    qobject_cast<QGroupBox*>(w);
        if (!edit && kind) applyControlBackground(w, brush);
    }
}

void VDialog::runModal() {
    VNotifier::instance()->runModal(this);
}

void VDialog::stop() {
    auto& modal = VNotifier::instance()->modalStack();
    // A dialog outside a modal loop is only hidden and can be shown again.
    if (std::find(modal.begin(), modal.end(), this) == modal.end()) {
        hide();
        return;
    }
    // Inner loops above this one end first.
    while (!modal.empty() && modal.back() != this) VNotifier::instance()->endModal(1);
    VNotifier::instance()->endModal(1);
}

bool VDialog::isModal() const {
    auto& modal = VNotifier::instance()->modalStack();
    return std::find(modal.begin(), modal.end(), this) != modal.end();
}

void VDialog::showModeless() {
    // Set before show(), because the activation that follows is handled in event(), which looks at
    // this flag.
    d_->modeless = true;
    show();
    bringToTop();
    VNotifier::instance()->state()->modeless = this;
}

VKeyTable& VDialog::keys() {
    // Until the first call keyTable() returns null, so a dialog without keys of its own has no
    // table.
    if (!keys_) keys_ = std::make_unique<VKeyTable>();
    return *keys_;
}

int VDialog::close() {
    if (isModal()) {
        stop();
        return 1;
    }
    return 0;
}

int VDialog::erase() {
    QWidget* w = impl()->widget;
    if (!w) return 0;
    VPort port(this);
    // Answers 0 when nothing could be painted, and 1 once the fill is done.
    if (!port.open()) return 0;
    VColor c = getBackground() ? getBackground()->color()
                               : fromQColor(w->palette().color(QPalette::Window));
    port.fillRect(VRect(0, 0, w->width(), w->height()), c);
    port.close();
    return 1;
}
