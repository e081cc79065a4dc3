#include "platform/views/gui/v_group_box.h"

VANTREL_DEFINE_CLASS(VGroupBox, VControl)

void VGroupBox::adopt(VWindow* control) {
    // Only the object tree changes: the native item stays where the
    // template put it.
    if (VWindow* p = control->getParent()) {
        auto& list = const_cast<std::vector<VWindow*>&>(p->children());
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == control) {
                list.erase(it);
                break;
            }
    }
    addChildWindow(control);
}
