#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/views/v_object.h"

class VMenuItem;
class VWindow;

namespace vantrel::gui {
struct PopupImpl;
}

// A popup menu: command items, separators and nested popups, in order.
class VPopupMenu : public VObject {
    VANTREL_CLASS(VPopupMenu)

  public:
    explicit VPopupMenu(const std::string& title = std::string());
    ~VPopupMenu() override;

    std::string title() const { return title_; }
    // Adds an item (owned by the popup) and returns it.
    VMenuItem* addItem(int id, const std::string& text);
    // Adds a nested popup (owned) and returns it.
    VPopupMenu* addPopup(std::unique_ptr<VPopupMenu> popup);
    void addSeparator();
    // Removes and deletes the item; false when there is none here.
    bool removeItem(int id);
    // The item with this identifier here or in a nested popup; null if none.
    VMenuItem* findItem(int id) const;
    int itemCount() const { return static_cast<int>(items_.size()); }
    VMenuItem* itemAt(int i) const;
    const std::vector<std::unique_ptr<VPopupMenu>>& popups() const { return popups_; }
    // The popup identifier (2001, ...) that some programs give their popups.
    int id() const { return id_; }
    void setId(int id) { id_ = id; }

    // The window whose command operation items without callback reach.
    VWindow* owner() const;
    void setOwner(VWindow* w) { owner_ = w; }

    vantrel::gui::PopupImpl* impl() const { return impl_.get(); }

  private:
    std::string title_;
    int id_ = 0;
    VWindow* owner_ = nullptr;
    VPopupMenu* parent_ = nullptr;
    std::vector<std::unique_ptr<VMenuItem>> items_;
    std::vector<std::unique_ptr<VPopupMenu>> popups_;
    std::unique_ptr<vantrel::gui::PopupImpl> impl_;
};

VANTREL_CLASS_RECORD(VPopupMenu);
