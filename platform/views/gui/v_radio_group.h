#pragma once

#include <functional>
#include <vector>

class VDialog;
class VGroupBox;
class VRadioButton;

// The radio buttons of items first .. first + count - 1 as one choice,
// answered as an index. The buttons are window objects of the dialog (or of
// the group box, when one is given); the group only drives them.
class VRadioGroup {
  public:
    VRadioGroup(VDialog* dialog, int firstId, int count, VGroupBox* box = nullptr);
    VRadioGroup(VDialog* dialog, const std::vector<int>& ids, VGroupBox* box = nullptr);

    // Index of the checked button, -1 when none.
    int selection() const;
    void select(int index);
    void enableItem(int index, bool on);
    int count() const { return static_cast<int>(buttons_.size()); }
    VRadioButton* button(int index) const;

    template <class C>
    void uponChange(C* client, void (C::*op)()) {
        onChange_ = [client, op] { (client->*op)(); };
    }
    void uponChange(std::function<void()> f) { onChange_ = std::move(f); }

  private:
    void build(VDialog* dialog, const std::vector<int>& ids, VGroupBox* box);
    std::vector<VRadioButton*> buttons_;
    std::function<void()> onChange_;
};
