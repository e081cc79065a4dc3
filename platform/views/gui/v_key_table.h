#pragma once

#include <functional>
#include <map>

class VWindow;
class VMenuItem;

// Key codes: the virtual-key code in the low byte and these bits above it.
enum VKeyCode : int {
    kKeyVkMask = 0x00FF,
    kKeyCapsHeld = 0x0800,  // the Caps Lock key held down, not the lock state
    kKeyAlt = 0x1000,
    kKeyCtrl = 0x2000,
    kKeyShift = 0x4000,
    kKeyLeftButton = 0x8000,
};

// Virtual-key codes used by the layer and the program.
enum VVirtualKey : int {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,  // Alt
    kVkPause = 0x13,
    kVkCapital = 0x14,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21,
    kVkNext = 0x22,
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVkF1 = 0x70,
    kVkF4 = 0x73,
    kVkF6 = 0x75,
    kVkF8 = 0x77,
    kVkF12 = 0x7B,
    kVkLButton = 0x01,
    kVkRButton = 0x02,
};

// A table of registered key codes. A registration calls a client's member
// operation, fires a menu item as if chosen, or tells a control
// notify(0x8000).
class VKeyTable {
  public:
    // Registers code; 0 is ignored; a code already present is replaced.
    void add(int code, std::function<void()> op);
    void addMenuItem(int code, VMenuItem* item);
    void addControl(int code, VWindow* control);
    void remove(int code);
    bool contains(int code) const { return entries_.count(code & 0xFFFF) != 0; }
    int count() const { return static_cast<int>(entries_.size()); }
    // Runs the registration of code; false when there is none.
    bool fire(int code) const;

  private:
    struct Entry {
        std::function<void()> op;
        VMenuItem* item = nullptr;
        VWindow* control = nullptr;
    };
    std::map<int, Entry> entries_;
};
