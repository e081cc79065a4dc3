/*
 * Translates an accelerator resource into a map from key code to command, and sends the command of
 * a pressed key to the target window through the menu bar's dispatch. Loading adds to the table,
 * and a later entry with the same code replaces the earlier one.
 */
#include "platform/views/gui/v_accelerators.h"

#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_menu_bar.h"
#include "platform/views/gui/v_window.h"
#include "platform/win32/resources.h"

bool VAccelerators::load(const std::string& resourceName) {
    const win32::rc::AcceleratorTable* t = win32::findAccelerators(resourceName);
    if (!t) return false;
    for (const win32::rc::Accelerator& a : t->entries) {
        int code = a.key & 0xFF;
        if (!(a.flags & win32::rc::kAccelVirtKey)) {
            // A character: upper-case letters are their own key codes.
            if (code >= 'a' && code <= 'z') code -= 32;
            // A caret in the key text marks a control character: code 3 becomes 3 + 'A' - 1 = 67,
            // the code of C, with the control bit added.
            if (code >= 1 && code <= 26 && a.keyText.find('^') != std::string::npos) {
                code += 'A' - 1;
                code |= kKeyCtrl;
            }
        }
        if (a.flags & win32::rc::kAccelShift) code |= kKeyShift;
        if (a.flags & win32::rc::kAccelControl) code |= kKeyCtrl;
        if (a.flags & win32::rc::kAccelAlt) code |= kKeyAlt;
        add(code, a.command);
    }
    return true;
}

int VAccelerators::commandOf(int keyCode) const {
    auto it = table_.find(keyCode & 0xFFFF);
    return it == table_.end() ? 0 : it->second;
}

bool VAccelerators::fire(int keyCode) const {
    int id = commandOf(keyCode);
    if (id == 0 || !target_) return false;
    return VMenuBar::dispatchCommand(target_, id);
}
