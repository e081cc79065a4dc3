/*
 * Puts a Qt menu behind a tree of command items and nested popups, and tells the owning window
 * when a menu opens and when nothing is highlighted any more. Each popup owns its items and nested
 * popups, while the parent link only points back up. Signals reach the window through owner(),
 * which climbs those links, so it is enough to set an owner at the top.
 */
#include "platform/views/gui/v_popup_menu.h"

#include <QApplication>
#include <QTimer>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/menu_impl.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"

using namespace vantrel::gui;

VANTREL_DEFINE_UNSTORED_CLASS(VPopupMenu, VObject)

VPopupMenu::VPopupMenu(const std::string& title)
    : title_(title), impl_(std::make_unique<PopupImpl>()) {
    VNotifier::instance();
    impl_->menu = std::make_unique<QMenu>(toQString(title));
    QObject::connect(impl_->menu.get(), &QMenu::aboutToShow, [this] {
        // Nothing is highlighted yet: F1 opens the contents.
        VNotifier::instance()->state()->helpContext = 0;
        if (VWindow* w = owner()) w->menuOpening(this);
    });
    // A highlighted sub-menu has no topic of its own.
    QObject::connect(impl_->menu.get(), &QMenu::hovered, [](QAction* a) {
        if (a && a->menu()) VNotifier::instance()->state()->helpContext = 0;
    });
    // When the last open menu has closed, no item is highlighted: the owner
    // takes its status text away.
    QObject::connect(impl_->menu.get(), &QMenu::aboutToHide, [this] {
        // Waits one turn of the event loop, so that another popup opening next is seen as active.
        // The menu as context drops the call if the popup is deleted first.
        QTimer::singleShot(0, impl_->menu.get(), [this] {
            if (QApplication::activePopupWidget()) return;
            if (VWindow* w = owner()) w->menuSelected(nullptr);
        });
    });
}

VPopupMenu::~VPopupMenu() {
    // Members die in reverse order, which would take impl_ first; clearing here lets items and
    // nested popups go while the QMenu still exists.
    items_.clear();
    popups_.clear();
}

VMenuItem* VPopupMenu::addItem(int id, const std::string& text) {
    items_.push_back(std::make_unique<VMenuItem>(id, text, this));
    return items_.back().get();
}

VPopupMenu* VPopupMenu::addPopup(std::unique_ptr<VPopupMenu> popup) {
    popup->parent_ = this;
    // addMenu() takes no ownership, and popup is null after the move below.
    impl_->menu->addMenu(popup->impl()->menu.get());
    popups_.push_back(std::move(popup));
    return popups_.back().get();
}

void VPopupMenu::addSeparator() {
    impl_->menu->addSeparator();
}

bool VPopupMenu::removeItem(int id) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if ((*it)->id() == id) {
            items_.erase(it);
            return true;
        }
    return false;
}

// Own items come before nested popups, so the nearest duplicate wins.
VMenuItem* VPopupMenu::findItem(int id) const {
    for (const auto& i : items_)
        if (i->id() == id) return i.get();
    for (const auto& p : popups_)
        if (VMenuItem* i = p->findItem(id)) return i;
    return nullptr;
}

VMenuItem* VPopupMenu::itemAt(int i) const {
    return i >= 0 && i < itemCount() ? items_[i].get() : nullptr;
}

VWindow* VPopupMenu::owner() const {
    for (const VPopupMenu* p = this; p; p = p->parent_)
        if (p->owner_) return p->owner_;
    return nullptr;
}
