#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/views/gui/v_control.h"

// A combo box (drop-down list, or drop-down with an edit field). The
// selection callback runs when the user picks an entry; select() by the
// program does not call it.
class VComboBox : public VControl {
    VANTREL_CLASS(VComboBox)

  public:
    VComboBox() = default;
    VComboBox(int id, VDialog* dialog);
    VComboBox(const VFrame& frame, VWindow* parent, int id = 0);

    void clear();
    int add(const std::string& text);
    void removeAt(int index);
    int count() const;
    std::string textAt(int index) const;
    // The selected entry, -1 for none.
    int selectedIndex() const;
    void select(int index);
    // The text of the edit field (editable combo boxes) or the selection.
    std::string getText() const override;
    void setText(const std::string& text) override;

    template <class C>
    void uponSelect(C* client, void (C::*op)()) {
        onSelect_ = [client, op] { (client->*op)(); };
    }
    void uponSelect(std::function<void()> f) { onSelect_ = std::move(f); }
    int notify(int code) override;

  private:
    void connect();
    std::function<void()> onSelect_;
};

VANTREL_CLASS_RECORD(VComboBox);
