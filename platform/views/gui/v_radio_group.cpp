/*
 * Presents several radio buttons as one choice, where a button's index is its position in the id
 * list. Clicks reach the shared change handler, but select() does not trigger it.
 */
#include "platform/views/gui/v_radio_group.h"

#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_group_box.h"
#include "platform/views/gui/v_radio_button.h"

VRadioGroup::VRadioGroup(VDialog* dialog, int firstId, int count, VGroupBox* box) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(firstId + i);
    build(dialog, ids, box);
}

VRadioGroup::VRadioGroup(VDialog* dialog, const std::vector<int>& ids, VGroupBox* box) {
    build(dialog, ids, box);
}

void VRadioGroup::build(VDialog* dialog, const std::vector<int>& ids, VGroupBox* box) {
    for (int id : ids) {
        auto* b = new VRadioButton(id, dialog);
        if (box) box->adopt(b);
        // The handler is looked up at click time, so uponChange() may come after construction. The
        // captured pointer requires the group to stay alive and in place while its buttons can be
        // clicked. Clicking the already checked button also reports.
        b->uponClick([this] {
            if (onChange_) onChange_();
        });
        buttons_.push_back(b);
    }
}

int VRadioGroup::selection() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

void VRadioGroup::select(int index) {
    // An index outside the range, such as -1, matches no button and so clears them all.
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->check(static_cast<int>(i) == index);
}

void VRadioGroup::enableItem(int index, bool on) {
    if (VRadioButton* b = button(index)) b->enable(on);
}

VRadioButton* VRadioGroup::button(int index) const {
    return index >= 0 && index < count() ? buttons_[index] : nullptr;
}
