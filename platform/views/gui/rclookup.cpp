/*
 * Finds dialogs, menus and accelerator tables by name in the parsed resource scripts. Each lookup
 * gets the script from scripts() and returns the first entry that sameName accepts. The result
 * points into the script's own list, so the caller must not delete it.
 */
#include "platform/views/gui/detail/rclookup.h"

#include <cctype>

#include "platform/win32/resources.h"

namespace vantrel::gui {

namespace {
bool sameName(const win32::rc::ResourceId& id, const std::string& name) {
    // An entry with a numeric id never matches a name. Equal lengths keep the index below valid
    // for both strings.
    if (id.isNumber() || id.name.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(id.name[i])) !=
            std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

template <class T>
const T* find(const std::vector<T>& list, const std::string& name) {
    for (const T& r : list)
        if (sameName(r.id, name)) return &r;
    return nullptr;
}

const win32::rc::Script* scripts() {
    // A failure to load becomes null here, so the lookups report it as a missing resource.
    try {
        return &win32::resourceScripts();
    } catch (const std::exception&) {
        return nullptr;
    }
}
}  // namespace

const win32::rc::Dialog* findDialogNoCase(const std::string& name) {
    const win32::rc::Script* s = scripts();
    return s ? find(s->dialogs, name) : nullptr;
}

const win32::rc::Menu* findMenuNoCase(const std::string& name) {
    const win32::rc::Script* s = scripts();
    return s ? find(s->menus, name) : nullptr;
}

const win32::rc::AcceleratorTable* findAcceleratorsNoCase(const std::string& name) {
    const win32::rc::Script* s = scripts();
    return s ? find(s->accelerators, name) : nullptr;
}

}  // namespace vantrel::gui
