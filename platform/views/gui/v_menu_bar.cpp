/*
 * Keeps a registry of menu bars by window, fills bars from MENU resources and routes command
 * identifiers. load() makes a popup for each top-level popup of the resource, fill() adds its
 * entries recursively, and addPopup() attaches it and takes ownership. dispatchCommand() finds the
 * bar through the registry and fires the matching item, or else calls the window's command().
 */
#include "platform/views/gui/v_menu_bar.h"

#include <QMainWindow>
#include <QMenuBar>

#include <map>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/menu_impl.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/views/gui/v_window.h"
#include "platform/win32/resources.h"

using namespace vantrel::gui;

namespace {
// Built on first use, so a bar created during static initialisation finds it ready. It owns
// nothing; the bars enter and remove themselves.
std::map<const VWindow*, VMenuBar*>& bars() {
    static std::map<const VWindow*, VMenuBar*> m;
    return m;
}

void fill(VPopupMenu* popup, const std::vector<win32::rc::MenuItem>& items) {
    for (const auto& it : items) {
        switch (it.kind) {
            case win32::rc::MenuItem::Separator:
                popup->addSeparator();
                break;
            case win32::rc::MenuItem::Popup: {
                // The submenu is filled before the move, which leaves sub empty.
                auto sub = std::make_unique<VPopupMenu>(it.text);
                fill(sub.get(), it.items);
                popup->addPopup(std::move(sub));
                break;
            }
            default: {
                VMenuItem* m = popup->addItem(it.id, it.text);
                if (it.flags & (win32::rc::kMenuGrayed | win32::rc::kMenuInactive))
                    m->enable(false);
                if (it.flags & win32::rc::kMenuChecked) m->check(true);
                break;
            }
        }
    }
}
}  // namespace

// A second bar for the same window takes over the registry entry.
VMenuBar::VMenuBar(VWindow* window) : window_(window) {
    bars()[window] = this;
}

// The entry is erased only while it still names this bar, so an older bar does not remove its
// successor.
VMenuBar::~VMenuBar() {
    popups_.clear();
    auto it = bars().find(window_);
    if (it != bars().end() && it->second == this) bars().erase(it);
}

bool VMenuBar::load(const std::string& resourceName) {
    const win32::rc::Menu* m = win32::findMenu(resourceName);
    if (!m) return false;
    for (const auto& it : m->items) {
        // Top-level entries that are not popups are skipped.
        if (it.kind == win32::rc::MenuItem::Popup) {
            auto p = std::make_unique<VPopupMenu>(it.text);
            fill(p.get(), it.items);
            addPopup(std::move(p));
        }
    }
    return true;
}

// The popup keeps owning its QMenu, since QMenuBar::addMenu() does not take it. For a window
// without a QMainWindow the popup is still stored, and findItem() searches it.
VPopupMenu* VMenuBar::addPopup(std::unique_ptr<VPopupMenu> popup) {
    popup->setOwner(window_);
    if (auto* mw = dynamic_cast<QMainWindow*>(window_->impl()->frame.data()))
        mw->menuBar()->addMenu(popup->impl()->menu.get());
    popups_.push_back(std::move(popup));
    return popups_.back().get();
}

// With duplicate identifiers the first popup that has one wins.
VMenuItem* VMenuBar::findItem(int id) const {
    for (const auto& p : popups_)
        if (VMenuItem* i = p->findItem(id)) return i;
    return nullptr;
}

VMenuBar* VMenuBar::of(const VWindow* window) {
    auto it = bars().find(window);
    return it == bars().end() ? nullptr : it->second;
}

// An item that is found counts as handled even when it is disabled and fire() runs nothing; the
// window's command() is then not asked. The modeless dialog is looked up after the command has
// run, so a dialog the command opened is the one that hears of it.
bool VMenuBar::dispatchCommand(VWindow* window, int id) {
    bool done = false;
    if (VMenuBar* bar = of(window))
        if (VMenuItem* item = bar->findItem(id)) {
            item->fire();
            done = true;
        }
    if (!done) done = window->command(id) != 0;
    // The current modeless dialog's item of the same identifier hears of it.
    if (VWindow* d = VNotifier::instance()->state()->modeless)
        for (VWindow* c : d->children())
            if (c->controlId() == id) {
                c->notify(0);
                break;
            }
    return done;
}
