#pragma once

#include <functional>
#include <memory>
#include <string>

class VWindow;
class VPopupMenu;

namespace vantrel::gui {
struct MenuItemImpl;
}

// One command item of a menu: identifier, text, status text and help
// context. Choosing it runs its callback, or else the command operation of
// the window that owns the menu.
class VMenuItem {
  public:
    VMenuItem(int id, const std::string& text, VPopupMenu* owner);
    ~VMenuItem();
    VMenuItem(const VMenuItem&) = delete;
    VMenuItem& operator=(const VMenuItem&) = delete;

    int id() const { return id_; }
    std::string text() const;
    void setText(const std::string& text);
    const std::string& statusText() const { return status_; }
    void setStatusText(const std::string& s) { status_ = s; }
    int helpContext() const { return helpContext_; }
    void setHelpContext(int c) { helpContext_ = c; }
    void enable(bool on);
    bool isEnabled() const;
    void check(bool on);
    bool isChecked() const;

    template <class C>
    void setClient(C* client, void (C::*op)()) {
        callback_ = [client, op] { (client->*op)(); };
    }
    void setCallback(std::function<void()> f) { callback_ = std::move(f); }
    // Runs the item as if the user chose it (nothing when it is disabled).
    void fire();

    VPopupMenu* owner() const { return owner_; }
    vantrel::gui::MenuItemImpl* impl() const { return impl_.get(); }

  private:
    int id_;
    std::string status_;
    int helpContext_ = 0;
    VPopupMenu* owner_;
    std::function<void()> callback_;
    std::unique_ptr<vantrel::gui::MenuItemImpl> impl_;
};
