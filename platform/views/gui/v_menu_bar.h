#pragma once

#include <memory>
#include <string>
#include <vector>

class VPopupMenu;
class VMenuItem;
class VWindow;

// The menu bar of a top-level window: popups built from a MENU resource or
// in code. Commands of its items go to the items' callbacks, else to the
// window's command operation.
class VMenuBar {
  public:
    // A bar for the window (an application view); the window keeps it.
    explicit VMenuBar(VWindow* window);
    ~VMenuBar();
    VMenuBar(const VMenuBar&) = delete;
    VMenuBar& operator=(const VMenuBar&) = delete;

    // Adds the popups of the MENU resource (name case-insensitive); false
    // when there is no such resource.
    bool load(const std::string& resourceName);
    VPopupMenu* addPopup(std::unique_ptr<VPopupMenu> popup);
    const std::vector<std::unique_ptr<VPopupMenu>>& popups() const { return popups_; }
    VMenuItem* findItem(int id) const;
    VWindow* window() const { return window_; }

    // The menu bar of a window, or null.
    static VMenuBar* of(const VWindow* window);
    // A command of identifier id for the window: its menu item's command,
    // else the window's command operation; also notify(0) to an item of the
    // current modeless dialog with that identifier.
    static bool dispatchCommand(VWindow* window, int id);

  private:
    VWindow* window_;
    std::vector<std::unique_ptr<VPopupMenu>> popups_;
};
