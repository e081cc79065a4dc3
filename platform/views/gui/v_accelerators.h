#pragma once

#include <map>
#include <string>

class VWindow;

// An accelerator table: key codes (with the modifier bits of VKeyCode) that
// send a command to a window, as if the menu item of that identifier had
// been chosen.
class VAccelerators {
  public:
    explicit VAccelerators(VWindow* target = nullptr) : target_(target) {}
    // The ACCELERATORS resource of that name (case-insensitive); false when
    // there is none.
    bool load(const std::string& resourceName);

    void add(int keyCode, int commandId) { table_[keyCode & 0xFFFF] = commandId; }
    VWindow* target() const { return target_; }
    int count() const { return static_cast<int>(table_.size()); }
    // The command of a key code; 0 when none.
    int commandOf(int keyCode) const;
    // Sends the command of the key code; false when there is none.
    bool fire(int keyCode) const;

  private:
    VWindow* target_;
    std::map<int, int> table_;
};
