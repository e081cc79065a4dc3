/*
 * Maps 16-bit key codes to one action each: a callback, a menu item or a control. Registration,
 * removal and lookup mask the code alike, so 0x12070 and 0x2070 are the same key. The table keeps
 * plain pointers and deletes neither items nor controls, so these must outlive their entries.
 */
#include "platform/views/gui/v_key_table.h"

#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_window.h"

void VKeyTable::add(int code, std::function<void()> op) {
    code &= 0xFFFF;
    if (code == 0) return;
    entries_[code] = Entry{std::move(op), nullptr, nullptr};
}

void VKeyTable::addMenuItem(int code, VMenuItem* item) {
    code &= 0xFFFF;
    if (code == 0) return;
    entries_[code] = Entry{{}, item, nullptr};
}

void VKeyTable::addControl(int code, VWindow* control) {
    code &= 0xFFFF;
    if (code == 0) return;
    entries_[code] = Entry{{}, nullptr, control};
}

void VKeyTable::remove(int code) {
    code &= 0xFFFF;
    if (code == 0) return;
    entries_.erase(code);
}

bool VKeyTable::fire(int code) const {
    auto it = entries_.find(code & 0xFFFF);
    if (it == entries_.end()) return false;
    // Copy: the operation may change the table.
    Entry e = it->second;
    if (e.op)
        e.op();
    else if (e.item)
        e.item->fire();
    else if (e.control)
        e.control->notify(0x8000);
    return true;
}
