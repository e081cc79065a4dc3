#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/views/gui/v_control.h"

// A list box of text entries. The selection callback runs when the
// selection changes, also when the program selects an entry.
class VListBox : public VControl {
    VANTREL_CLASS(VListBox)

  public:
    VListBox() = default;
    VListBox(int id, VDialog* dialog);
    VListBox(const VFrame& frame, VWindow* parent, int id = 0);

    void clear();
    // Adds at the end (or in order for a sorted list); returns the index.
    int add(const std::string& text);
    void insertAt(int index, const std::string& text);
    void setItems(const std::vector<std::string>& texts);
    // Removes or replaces an entry; the selection stays where it was.
    void removeAt(int index);
    void replaceAt(int index, const std::string& text);
    int count() const;
    std::string textAt(int index) const;
    // The selected entry, -1 when none.
    int selectedIndex() const;
    void select(int index);
    // Multiple selection.
    void setSelected(int index, bool on);
    // Drawing off while many entries change.
    void setRedraw(bool on);

    template <class C>
    void uponSelect(C* client, void (C::*op)()) {
        onSelect_ = [client, op] { (client->*op)(); };
    }
    void uponSelect(std::function<void()> f) { onSelect_ = std::move(f); }
    template <class C>
    void uponDouble(C* client, void (C::*op)()) {
        onDouble_ = [client, op] { (client->*op)(); };
    }
    void uponDouble(std::function<void()> f) { onDouble_ = std::move(f); }
    int notify(int code) override;

  private:
    void connect();
    std::function<void()> onSelect_;
    std::function<void()> onDouble_;
    bool quiet_ = false;
};

VANTREL_CLASS_RECORD(VListBox);
