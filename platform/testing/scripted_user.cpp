/*
 * Drives the program's windows from a test in place of a person. ScriptedUser hooks the notifier's
 * modal loop and hands an opening dialog to the first handler registered for its template name,
 * which works the controls through a DialogDriver. The free functions send mouse, wheel and key
 * events straight to Qt widgets, open menus, wait for windows, compare stacking and read pixels,
 * while realmouse moves the X server's own pointer with xdotool. The synthetic mouse events share
 * one record of held buttons, so each mouseDown needs its mouseUp.
 */
#include "platform/testing/scripted_user.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/menu_impl.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/v_combo_box.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"

using vantrel::gui::widgetOf;

namespace vantrel::testing {

namespace {
std::string lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

Qt::KeyboardModifiers qtMods(int m) {
    Qt::KeyboardModifiers q;
    if (m & kShift) q |= Qt::ShiftModifier;
    if (m & kCtrl) q |= Qt::ControlModifier;
    if (m & kAlt) q |= Qt::AltModifier;
    return q;
}

// Buttons the synthetic mouse holds, kept between calls so that a press, the moves after it and
// the release agree. A button left down here shows up in later events to other windows too.
Qt::MouseButtons g_buttons;
}  // namespace

const std::string& DialogDriver::templateName() const {
    return dialog_->templateName();
}

void* DialogDriver::item(int id) const {
    void* w = dialog_->itemWidget(id);
    // An unknown id fails the test but execution goes on with null. The casts in the methods below
    // accept null, so they then do nothing or return false or an empty text.
    if (!w) ADD_FAILURE() << "dialog " << templateName() << " has no item " << id;
    return w;
}

void DialogDriver::setText(int id, const std::string& text) {
    auto* w = static_cast<QWidget*>(item(id));
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Unlike setText, deleting and inserting count as edits, so textEdited is emitted as it is
        // for typing.
        e->setFocus();
        e->selectAll();
        e->del();
        e->insert(QString::fromStdString(text));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setPlainText(QString::fromStdString(text));
    } else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable()) {
        c->setEditText(QString::fromStdString(text));
    } else if (w) {
        ADD_FAILURE() << "item " << id << " is not an edit field";
    }
}

// Tries each kind of control in turn. Button and label texts come back as stored, with their
// mnemonic marks; a kind not listed gives an empty string without failing the test.
std::string DialogDriver::text(int id) const {
    auto* w = static_cast<QWidget*>(item(id));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    return {};
}

void DialogDriver::check(int id, bool on) {
    auto* b = qobject_cast<QAbstractButton*>(static_cast<QWidget*>(item(id)));
    if (!b) return;
    // A click runs the same signals as a person's, but it toggles, so it is sent only when the
    // state differs. A disabled control is left as it is without a failure, unlike in press().
    if (b->isChecked() != on && b->isEnabled()) b->click();
}

bool DialogDriver::isChecked(int id) const {
    auto* b = qobject_cast<QAbstractButton*>(static_cast<QWidget*>(item(id)));
    return b && b->isChecked();
}

void DialogDriver::chooseRadio(int id) {
    auto* b = qobject_cast<QAbstractButton*>(static_cast<QWidget*>(item(id)));
    if (b && b->isEnabled()) b->click();
}

void DialogDriver::selectListEntry(int id, int index) {
    auto* l = qobject_cast<QListWidget*>(static_cast<QWidget*>(item(id)));
    // ClearAndSelect drops any earlier selection, so the row ends up as the only selected one even
    // in a multi-selection list.
    if (l && l->isEnabled()) l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void DialogDriver::selectComboEntry(int id, int index) {
    auto* c = qobject_cast<QComboBox*>(static_cast<QWidget*>(item(id)));
    if (!c || !c->isEnabled() || index < 0 || index >= c->count()) return;
    c->setCurrentIndex(index);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so it is sent by hand.
    // It goes out even when the entry was already the current one.
    emit c->activated(index);
}

void DialogDriver::setScrollPosition(int id, int pos) {
    auto* s = qobject_cast<QScrollBar*>(static_cast<QWidget*>(item(id)));
    if (!s || !s->isEnabled()) return;
    s->setSliderPosition(pos);
    // With tracking off, setSliderPosition moves the slider but leaves the value behind; the
    // action makes the value follow.
    s->triggerAction(QAbstractSlider::SliderMove);
}

void DialogDriver::press(int id) {
    auto* b = qobject_cast<QAbstractButton*>(static_cast<QWidget*>(item(id)));
    if (!b) return;
    // click() does nothing on a disabled button, so without this check the script would go on as
    // if the press had worked.
    if (!b->isEnabled()) {
        ADD_FAILURE() << "button " << id << " of " << templateName() << " is disabled";
        return;
    }
    b->click();
}

bool DialogDriver::isEnabled(int id) const {
    auto* w = static_cast<QWidget*>(item(id));
    return w && w->isEnabled();
}

bool DialogDriver::isVisible(int id) const {
    auto* w = static_cast<QWidget*>(item(id));
    // Asks for the control's own hidden state, not whether it is on screen: hiding the whole
    // dialog does not make its controls count as hidden.
    return w && !w->isHidden();
}

void DialogDriver::closeBox() {
    if (QWidget* w = widgetOf(dialog_)) w->close();
}

std::string DialogDriver::screenshot(const std::string& name) const {
    return saveWindowPng(dialog_, name);
}

ScriptedUser::ScriptedUser() {
    auto boxes = std::make_unique<win32::ScriptedMessageBox>();
    // The pointer is taken before the move hands the object to the scoped backend; the scope owns
    // it from then on.
    boxes_ = boxes.get();
    scope_ = std::make_unique<win32::ScopedMessageBoxBackend>(std::move(boxes));
    VNotifier::instance()->setModalHook([this](VWindow* d) { opened(d); });
}

ScriptedUser::~ScriptedUser() {
    // The hook captured this, so it must not outlive the object. An earlier hook is not put back,
    // so an inner ScriptedUser would leave an outer one without its dialogs.
    VNotifier::instance()->setModalHook(nullptr);
}

void ScriptedUser::onDialog(const std::string& templateName, Handler handler) {
    // Names are lowered here and in opened(), so case does not matter. An entry serves one dialog:
    // a template that opens twice needs two, used in the order they were added.
    handlers_.push_back({lower(templateName), std::move(handler)});
}

// Runs as the notifier's modal hook. A window that is not a VDialog is recorded under an empty
// name and takes the failure branch.
void ScriptedUser::opened(VWindow* w) {
    auto* dialog = dynamic_cast<VDialog*>(w);
    std::string name = dialog ? lower(dialog->templateName()) : std::string();
    seen_.push_back(name);
    auto it = std::find_if(handlers_.begin(), handlers_.end(),
                           [&](const Entry& e) { return e.name == name; });
    if (it == handlers_.end() || !dialog) {
        ADD_FAILURE() << "no scripted handler for dialog '" << name << "'";
        if (QWidget* q = widgetOf(w)) q->close();
        // With nobody to answer, the modal loop would keep waiting, so it is ended by hand. The
        // look at the top of the stack spares an outer dialog's loop when close() has already
        // ended this one.
        if (VNotifier::instance()->inModal() && VNotifier::instance()->modalStack().back() == w)
            VNotifier::instance()->endModal(1);
        return;
    }
    // The handler is moved out and its entry erased before the call, because it may open another
    // dialog. That re-enters opened() and changes handlers_, which would invalidate the iterator.
    Handler h = std::move(it->handler);
    handlers_.erase(it);
    DialogDriver driver(dialog);
    h(driver);
}

namespace {
void sendMouse(VWindow* w, QEvent::Type type, int x, int y, Qt::MouseButton button,
               Qt::MouseButtons buttons, int modifiers) {
    QWidget* q = widgetOf(w);
    if (!q) {
        ADD_FAILURE() << "window has no native window";
        return;
    }
    // The event goes to the innermost child under the point, with the position translated: for a
    // child at (20, 30), the point (25, 32) arrives as (5, 2). Sending directly bypasses Qt's
    // mouse grab, so during a drag each move goes to whatever lies under its own point.
    QWidget* target = q->childAt(x, y);
    if (!target) target = q;
    QPointF local = target->mapFrom(q, QPointF(x, y));
    QPointF global = q->mapToGlobal(QPointF(x, y));
    QMouseEvent e(type, local, global, button, buttons, qtMods(modifiers));
    QApplication::sendEvent(target, &e);
}
}  // namespace

void mouseDown(VWindow* w, int x, int y, bool right, int modifiers) {
    Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    // Qt's buttons() includes the button that caused a press but not the one that caused a
    // release, so the record changes before the event is sent in both mouseDown() and mouseUp().
    g_buttons |= b;
    sendMouse(w, QEvent::MouseButtonPress, x, y, b, g_buttons, modifiers);
}

void mouseUp(VWindow* w, int x, int y, bool right, int modifiers) {
    Qt::MouseButton b = right ? Qt::RightButton : Qt::LeftButton;
    g_buttons &= ~Qt::MouseButtons(b);
    sendMouse(w, QEvent::MouseButtonRelease, x, y, b, g_buttons, modifiers);
}

void click(VWindow* w, int x, int y, bool right) {
    mouseDown(w, x, y, right);
    mouseUp(w, x, y, right);
}

void doubleClick(VWindow* w, int x, int y) {
    click(w, x, y);
    // The second press of a double click arrives as MouseButtonDblClick in place of
    // MouseButtonPress, so mouseDown() cannot send it.
    g_buttons |= Qt::LeftButton;
    sendMouse(w, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, g_buttons, 0);
    mouseUp(w, x, y);
}

void mouseMove(VWindow* w, int x, int y, bool leftHeld) {
    Qt::MouseButtons b = g_buttons;
    // leftHeld affects this one event and leaves the shared record unchanged.
    if (leftHeld) b |= Qt::LeftButton;
    sendMouse(w, QEvent::MouseMove, x, y, Qt::NoButton, b, 0);
}

void mouseWheel(VWindow* w, int x, int y, int notches) {
    QWidget* q = widgetOf(w);
    if (!q) {
        ADD_FAILURE() << "window has no native window";
        return;
    }
    QWidget* target = q->childAt(x, y);
    if (!target) target = q;
    const QPointF local = target->mapFrom(q, QPointF(x, y));
    const QPointF global = q->mapToGlobal(QPointF(x, y));
    // Qt counts wheel angles in eighths of a degree and a usual notch is 15 degrees, hence 120 a
    // notch; -2 notches give -240.
    QWheelEvent e(local, global, QPoint(), QPoint(0, 120 * notches), g_buttons, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

namespace {
void sendKey(VWindow* w, QEvent::Type type, int vk, int modifiers) {
    QWidget* q = widgetOf(w);
    if (!q) {
        ADD_FAILURE() << "window has no native window";
        return;
    }
    // focusWidget() is the child that last asked for focus, so keys arrive even when the window is
    // not active. Without such a child inside the window, the window itself gets the key.
    QWidget* target = q->focusWidget();
    if (!target || (target != q && !q->isAncestorOf(target))) target = q;
    int key = vantrel::gui::qtKeyOf(vk);
    // Edit fields insert the event's text, not its key code. vk holds the capital letter, so
    // without Shift 'A' (65) becomes 97, 'a'; a digit stays the same with Shift. Ctrl or Alt
    // leaves letters and digits without text, as in a shortcut.
    QString text;
    if (vk >= 'A' && vk <= 'Z' && !(modifiers & (kCtrl | kAlt)))
        text = QChar((modifiers & kShift) ? vk : vk + 32);
    else if (vk >= '0' && vk <= '9' && !(modifiers & (kCtrl | kAlt)))
        text = QChar(vk);
    else if (vk == 0x20)
        text = " ";
    else if (vk == 0x0D)
        text = "\r";
    QKeyEvent e(type, key, qtMods(modifiers), text);
    QApplication::sendEvent(target, &e);
}
}  // namespace

void keyDown(VWindow* w, int vk, int modifiers) {
    sendKey(w, QEvent::KeyPress, vk, modifiers);
}
void keyUp(VWindow* w, int vk, int modifiers) {
    sendKey(w, QEvent::KeyRelease, vk, modifiers);
}

void typeKey(VWindow* w, int vk, int modifiers) {
    keyDown(w, vk, modifiers);
    keyUp(w, vk, modifiers);
}

// Pops up the menu that owns the item and makes the item active. False means that there was no
// menu or action, or that the popup did not stay up.
bool openMenuAt(VMenuItem* item) {
    VPopupMenu* popup = item ? item->owner() : nullptr;
    QMenu* menu = popup ? popup->impl()->menu.get() : nullptr;
    QAction* action = item ? item->impl()->action.data() : nullptr;
    if (!menu || !action) return false;
    QWidget* owner = vantrel::gui::widgetOf(popup->owner());
    menu->popup(owner ? owner->mapToGlobal(QPoint(8, 8)) : QPoint(40, 40));
    drain();
    // The drained messages may have closed the menu or opened another popup, so the item is made
    // active only while this menu is the one in front.
    if (QApplication::activePopupWidget() != menu) return false;
    menu->setActiveAction(action);
    drain();
    return true;
}

void closeMenus() {
    // Qt is asked afresh in each round, since closing one popup can close others and the drained
    // messages can change what is open.
    while (QWidget* open = QApplication::activePopupWidget()) {
        open->close();
        drain();
    }
}

void chooseMenuItem(VMenuItem* item) {
    QPointer<QAction> action = item ? item->impl()->action.data() : nullptr;
    if (!action) return;
    if (!openMenuAt(item)) {
        // With no open menu to click on, the action is triggered directly.
        action->trigger();
        drain();
        return;
    }
    // The open menu takes a click on the item, as from the mouse; the item
    // may be gone once it has run.
    QPointer<QMenu> menu = item->owner()->impl()->menu.get();
    const QPoint at = menu->actionGeometry(action).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Handling the press can already delete the menu, so the guarded pointer is tested before
        // each event.
        if (!menu) break;
        QMouseEvent e(type, at, menu->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(menu, &e);
    }
    drain();
    closeMenus();
}

void drain() {
    VNotifier::instance()->drainMessages();
}

bool waitShown(VWindow* w) {
    QWidget* q = w ? w->impl()->outer() : nullptr;
    if (!q) return false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        drain();
        // The handle is null until the native window exists, so it is fetched anew in each round.
        // Exposure is the test because Qt can call a window visible before the system shows it.
        const QWindow* native = q->window()->windowHandle();
        if (native && native->isExposed()) return true;
        if (clock.elapsed() > 5000) return false;
        QThread::msleep(5);
    }
}

// The condition is tested at least once, even with a wait of 0. Time is checked between rounds
// only, so a slow condition or drain can overrun the limit.
bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        drain();
        if (condition()) return true;
        if (clock.elapsed() > milliseconds) return false;
        QThread::msleep(5);
    }
}

bool isOwnedBy(VWindow* w, VWindow* owner) {
    QWidget* q = w ? widgetOf(w) : nullptr;
    QWidget* o = owner ? widgetOf(owner) : nullptr;
    if (!q || !o) return false;
    const QWindow* native = q->window()->windowHandle();
    const QWindow* ownerNative = o->window()->windowHandle();
    // The walk goes up the whole chain, so an owner several windows up counts too. It starts at
    // the parent, so a window is not its own owner.
    for (const QWindow* p = native ? native->transientParent() : nullptr; p;
         p = p->transientParent())
        if (p == ownerNative) return true;
    return false;
}

namespace {
// The managed windows from the bottom up, as the window manager stacks them
// (_NET_CLIENT_LIST_STACKING); empty without an X server or a manager.
std::vector<unsigned long> managedStacking() {
    std::vector<unsigned long> ids;
    if (QGuiApplication::platformName() != "xcb") return ids;
    FILE* in = popen("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null", "r");
    if (!in) return ids;
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, in)) text.append(buf, n);
    pclose(in);
    // xprop lists the ids after a '#', as in "window id # 0x1a00003, 0x1c00007", which gives two
    // ids, the lowest window first. Its reply for an absent property has no '#'.
    const std::size_t hash = text.find('#');
    if (hash == std::string::npos) return ids;
    const char* p = text.c_str() + hash + 1;
    char* end = nullptr;
    for (;;) {
        while (*p == ' ' || *p == ',') ++p;
        const unsigned long id = std::strtoul(p, &end, 16);
        // At the end of the list strtoul converts nothing and leaves end at p, which stops the
        // loop.
        if (end == p) break;
        ids.push_back(id);
        p = end;
    }
    return ids;
}
}  // namespace

bool isStackedAbove(VWindow* upper, VWindow* lower) {
    QWidget* u = upper ? widgetOf(upper) : nullptr;
    QWidget* l = lower ? widgetOf(lower) : nullptr;
    if (!u || !l) return false;
    // The window manager maps and restacks a window shown a moment ago in
    // its own time: give it a few seconds to list the two in that order.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        drain();
        const std::vector<unsigned long> order = managedStacking();
        // Without a stacking order to read, ownership decides instead.
        if (order.empty()) return isOwnedBy(upper, lower);
        const auto at = [&](QWidget* w) {
            return std::find(order.begin(), order.end(),
                             static_cast<unsigned long>(w->window()->winId())) -
                   order.begin();
        };
        const auto ui = at(u), li = at(l);
        const auto none = static_cast<std::ptrdiff_t>(order.size());
        // A window not yet listed gets the index order.size(), which must not pass for the top.
        // With the list {A, B}, B is above A because 1 > 0; while B is unlisted the loop keeps
        // waiting.
        if (ui != none && li != none && ui > li) return true;
        if (waited.elapsed() > 3000) return false;
        QThread::msleep(20);
    }
}

namespace {
// The text as drawn: mnemonic marks out, "&&" one "&".
QString shownText(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Skips the mark and takes the next character as it is: "&File" gives "File" and "A && B"
        // gives "A & B". A single '&' at the very end stays.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Whether the text of the control fits in it.
bool captionFits(QWidget* w) {
    const QFontMetrics fm(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QString text = l->text();
        if (text.isEmpty() || !l->pixmap().isNull()) return true;
        if (!l->wordWrap()) return fm.horizontalAdvance(text) <= l->width();
        // The tall rectangle lets the wrapped text take the height it needs. The width is compared
        // too, because a single word wider than the label cannot wrap.
        const QRect need = fm.boundingRect(QRect(0, 0, l->width(), 100000),
                                           int(l->alignment()) | Qt::TextWordWrap, text);
        return need.width() <= l->width() && need.height() <= l->height();
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        // The title sits on the frame, inset by a few pixels on each side.
        return g->title().isEmpty() ||
               fm.horizontalAdvance(shownText(g->title())) + 2 * 4 <= g->width();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QString text = shownText(b->text());
        if (text.isEmpty()) return true;
        QStyle* style = b->style();
        // What the style draws beside the text is taken off the full width. A check box 100 wide
        // with an indicator of 13 and a gap of 6 leaves 81; a plain button loses its margin and
        // frame on both sides.
        int room = b->width();
        if (qobject_cast<QCheckBox*>(b))
            room -= style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                    style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
        else if (qobject_cast<QRadioButton*>(b))
            room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                    style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
        else
            room -= 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) / 2 +
                         style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b));
        return fm.horizontalAdvance(text) <= room;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The shown entry sits in the field beside the arrow button.
        if (c->currentText().isEmpty()) return true;
        QStyleOptionComboBox option;
        // The style computes the edit field from the option alone, so it needs the combo box's
        // rectangle and state first.
        option.initFrom(c);
        option.editable = c->isEditable();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, c);
        return fm.horizontalAdvance(c->currentText()) <= field.width();
    }
    // Other kinds of control count as fitting, so cutCaptions() does not report them.
    return true;
}
}  // namespace

// An empty result means that nothing is cut, or that there is no dialog window. Entries read like
// "12: Save as", with the item id in front, or begin with "title: ".
std::vector<std::string> cutCaptions(VDialog* dialog) {
    std::vector<std::string> cut;
    QWidget* d = dialog ? widgetOf(dialog) : nullptr;
    if (!d) return cut;
    // A dialog embedded in another window has no title bar of its own to check.
    if (d->isWindow() && d->width() < vantrel::gui::dialogTitleWidth(d->windowTitle()))
        cut.push_back("title: " + d->windowTitle().toStdString());
    // Only direct children that carry an item id are looked at, which leaves out the inner parts
    // of compound controls.
    for (QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant id = w->property("vantrelItemId");
        if (!id.isValid() || captionFits(w)) continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            text = c->currentText();
        cut.push_back(std::to_string(id.toInt()) + ": " + text.toStdString());
    }
    return cut;
}

// Maps both client origins to the screen and subtracts: (110, 240) less (100, 200) gives (10, 40).
// A null window counts as the screen's origin.
void clientOffset(VWindow* w, VWindow* from, int& x, int& y) {
    x = y = 0;
    int fx = 0, fy = 0;
    if (w) w->mapToScreen(x, y);
    if (from) from->mapToScreen(fx, fy);
    x -= fx;
    y -= fy;
}

namespace realmouse {
namespace {
// Runs xdotool with the arguments (numbers and fixed words only), then
// processes what the server sends back.
void xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "xdotool failed: " << arguments;
    // The server's events reach the program a moment after the tool ends.
    for (int i = 0; i < 4; ++i) {
        QThread::msleep(2);
        drain();
    }
}
}  // namespace

bool available() {
    // The answer is kept from the first call, so that call must come after the Qt application
    // exists; before that the platform name is empty and false would stick.
    static const bool ok = QGuiApplication::platformName() == "xcb" &&
                           std::system("command -v xdotool >/dev/null 2>&1") == 0;
    return ok;
}

void moveTo(int x, int y) {
    if (available()) xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y));
}

void moveBy(int dx, int dy, const std::function<bool()>& arrived) {
    if (!available()) return;
    const QPoint before = QCursor::pos();
    // The "--" ends the options, so that a negative distance is not read as one.
    xdotool("mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
    // Without a test from the caller, any change of the pointer's position counts as arrival. A
    // move by (0, 0), or one stopped by the screen's edge, then uses up the full second.
    auto done = [&] { return arrived ? arrived() : QCursor::pos() != before; };
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 1000) {
        QThread::msleep(2);
        drain();
    }
    for (int i = 0; i < 2; ++i) {
        QThread::msleep(1);
        drain();
    }
}

namespace {
// Waits until the program has taken in the button's new state: on a loaded
// machine the server's event can come well after the tool has ended.
void awaitLeftButton(bool down) {
    QElapsedTimer clock;
    clock.start();
    // Running out of time is not reported, so a lost event shows only in what the test checks
    // next.
    while (bool(QGuiApplication::mouseButtons() & Qt::LeftButton) != down &&
           clock.elapsed() < 3000) {
        QThread::msleep(2);
        drain();
    }
}
}  // namespace

void press() {
    if (!available()) return;
    // The server keeps the button down until release() is called, whatever window the pointer is
    // over.
    xdotool("mousedown 1");
    awaitLeftButton(true);
}

void release() {
    if (!available()) return;
    xdotool("mouseup 1");
    awaitLeftButton(false);
}
}  // namespace realmouse

std::string saveWindowPng(VWindow* w, const std::string& name) {
    const char* out = std::getenv("VANTREL_TEST_OUTPUT");
    // ctest names the build's test-output folder; a test run by hand writes
    // beside its executable rather than into whatever folder it was run from.
    QString dir = out && *out ? QString::fromLocal8Bit(out)
                              : QCoreApplication::applicationDirPath() + "/test-output";
    QDir().mkpath(dir);
    QString path = dir + "/" + QString::fromStdString(name) + ".png";
    QWidget* q = w ? w->impl()->outer() : nullptr;
    if (!q) {
        ADD_FAILURE() << "window has no native window";
        return {};
    }
    // Pending messages are handled first, so that changes they make are in the picture. grab() has
    // the widget paint itself, so windows lying over it do not appear.
    drain();
    QPixmap shot = q->grab();
    // A failed write fails the test, yet the path is still returned; an empty string means there
    // was no window.
    if (!shot.save(path, "PNG")) ADD_FAILURE() << "cannot write " << path.toStdString();
    return path.toStdString();
}

namespace {
PngPixels pixelsOf(QImage img) {
    PngPixels out;
    if (img.isNull()) return out;
    // RGB32 keeps 0xFF in the top byte, which the mask below removes: red, 0xFFFF0000, is stored
    // as 0xFF0000. Rows follow each other without padding, so in an image 4 wide the pixel (1, 2)
    // is at index 9.
    img = img.convertToFormat(QImage::Format_RGB32);
    out.width = img.width();
    out.height = img.height();
    out.rgb.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.rgb[size_t(y) * out.width + x] = img.pixel(x, y) & 0xFFFFFF;
    return out;
}
}  // namespace

PngPixels readPng(const std::string& path) {
    return pixelsOf(QImage(QString::fromStdString(path)));
}

PngPixels shownPixels(VWindow* w) {
    QWidget* q = w ? widgetOf(w) : nullptr;
    if (!q) return {};
    drain();
    QWidget* top = q->window();
    // grabWindow() measures its area from the top-level window whose id it is given, so the
    // widget's corner is mapped to that window. The pixels come from the screen, not from a fresh
    // paint as in saveWindowPng().
    const QPoint at = q->mapTo(top, QPoint(0, 0));
    QScreen* screen = top->screen() ? top->screen() : QGuiApplication::primaryScreen();
    if (!screen) return {};
    return pixelsOf(
        screen->grabWindow(top->winId(), at.x(), at.y(), q->width(), q->height()).toImage());
}

}  // namespace vantrel::testing
