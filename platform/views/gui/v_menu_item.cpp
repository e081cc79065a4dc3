/*
 * Ties a menu item to a QAction and decides what choosing it does. Both Qt's triggered signal and
 * calls from the program end in fire(), which looks at help mode, then the enabled state, then the
 * callback, and last the owning window's command(). Without an action the item reads as empty,
 * disabled and unchecked, and changes to it are ignored.
 */
#include "platform/views/gui/v_menu_item.h"

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/menu_impl.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/views/gui/v_window.h"

using namespace vantrel::gui;

namespace {
// "&Open\tCtrl+O": Qt shows the part after the tab as the shortcut text.
QString menuText(const std::string& t) {
    return toQString(t);
}
}  // namespace

VMenuItem::VMenuItem(int id, const std::string& text, VPopupMenu* owner)
    : id_(id), owner_(owner), impl_(std::make_unique<MenuItemImpl>()) {
    QMenu* menu = owner ? owner->impl()->menu.get() : nullptr;
    // An action made by the menu belongs to that menu; without a menu it has no parent.
    QAction* a = menu ? menu->addAction(menuText(text)) : new QAction(menuText(text));
    impl_->action = a;
    QObject::connect(a, &QAction::triggered, [this] { fire(); });
    QObject::connect(a, &QAction::hovered, [this] {
        // F1 while the item is highlighted opens its topic.
        VNotifier::instance()->state()->helpContext = helpContext_;
        VWindow* w = owner_ ? owner_->owner() : nullptr;
        // An empty status text is passed on as null, not as an empty string.
        if (w) w->menuSelected(status_.empty() ? nullptr : status_.c_str());
    });
}

// The action may already have gone with its menu, hence the first test. Deleting it also ends its
// signals, whose lambdas hold this.
VMenuItem::~VMenuItem() {
    if (impl_->action) {
        if (!owner_)
            delete impl_->action.data();
        else if (QMenu* m = owner_->impl()->menu.get()) {
            m->removeAction(impl_->action);
            delete impl_->action.data();
        }
    }
}

std::string VMenuItem::text() const {
    return impl_->action ? fromQString(impl_->action->text()) : std::string();
}

void VMenuItem::setText(const std::string& text) {
    if (impl_->action) impl_->action->setText(menuText(text));
}

void VMenuItem::enable(bool on) {
    if (impl_->action) impl_->action->setEnabled(on);
}

bool VMenuItem::isEnabled() const {
    return impl_->action && impl_->action->isEnabled();
}

void VMenuItem::check(bool on) {
    if (!impl_->action) return;
    // Qt ignores setChecked() on an action that is not checkable. The item stays checkable
    // afterwards, also after check(false).
    impl_->action->setCheckable(true);
    impl_->action->setChecked(on);
}

bool VMenuItem::isChecked() const {
    return impl_->action && impl_->action->isChecked();
}

// Help mode is tested before the enabled state, so a disabled item fired through
// VMenuBar::dispatchCommand() still opens its topic. Help mode ends before the opener runs.
void VMenuItem::fire() {
    // In help mode a command opens its topic instead of running.
    NotifierState* s = VNotifier::instance()->state();
    if (s->helpMode) {
        s->leaveHelpMode();
        if (s->helpOpener) s->helpOpener(s->helpFile, helpContext_);
        return;
    }
    if (!isEnabled()) return;
    if (callback_) {
        // Nothing of the item is used after the callback returns.
        callback_();
        return;
    }
    if (VWindow* w = owner_ ? owner_->owner() : nullptr) w->command(id_);
}
