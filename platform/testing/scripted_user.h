#pragma once

// The scripted user of GUI tests: it answers message boxes, fills in modal
// dialogs when they open (by template name), and sends mouse and key events
// through the event loop, as a person would.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/message_box.h"

class VDialog;
class VMenuItem;
class VWindow;

namespace vantrel::testing {

// What a dialog handler can do with the dialog that has just opened. Items
// are found by their template identifiers.
class DialogDriver {
  public:
    explicit DialogDriver(VDialog* dialog) : dialog_(dialog) {}
    VDialog* dialog() const { return dialog_; }
    const std::string& templateName() const;

    // Types into an edit field (replacing its text, as select-all and type).
    void setText(int id, const std::string& text);
    std::string text(int id) const;
    void check(int id, bool on);
    bool isChecked(int id) const;
    // Clicks a radio button.
    void chooseRadio(int id);
    void selectListEntry(int id, int index);
    void selectComboEntry(int id, int index);
    void setScrollPosition(int id, int pos);
    // Clicks a push button.
    void press(int id);
    bool isEnabled(int id) const;
    bool isVisible(int id) const;
    // Closes the dialog with its close box.
    void closeBox();
    // Saves a screenshot of the dialog; returns the path.
    std::string screenshot(const std::string& name) const;

  private:
    void* item(int id) const;
    VDialog* dialog_;
};

class ScriptedUser {
  public:
    using Handler = std::function<void(DialogDriver&)>;

    // Installs itself: modal dialogs go to its handlers and message boxes to
    // its answers, until it is destroyed.
    ScriptedUser();
    ~ScriptedUser();
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // The next modal dialog of this template (name compared
    // case-insensitively) is handled by the handler; handlers of one
    // template are used in turn. A dialog without a handler is a test
    // failure and is closed with its close box.
    void onDialog(const std::string& templateName, Handler handler);
    int pendingHandlers() const { return static_cast<int>(handlers_.size()); }
    // The templates of the dialogs that opened, in order.
    const std::vector<std::string>& dialogsSeen() const { return seen_; }

    // Message boxes.
    win32::ScriptedMessageBox& boxes() { return *boxes_; }

  private:
    void opened(VWindow* dialog);
    struct Entry {
        std::string name;
        Handler handler;
    };
    std::deque<Entry> handlers_;
    std::vector<std::string> seen_;
    win32::ScriptedMessageBox* boxes_;
    std::unique_ptr<win32::ScopedMessageBoxBackend> scope_;
};

// Modifier keys of synthetic events.
enum Modifiers : int {
    kNoModifier = 0,
    kShift = 1,
    kCtrl = 2,
    kAlt = 4,
};

// Synthetic events, delivered through the event loop to a window (its
// keyboard focus for keys). Positions are client pixels of the window.
void mouseDown(VWindow* w, int x, int y, bool right = false, int modifiers = 0);
void mouseUp(VWindow* w, int x, int y, bool right = false, int modifiers = 0);
void click(VWindow* w, int x, int y, bool right = false);
void doubleClick(VWindow* w, int x, int y);
void mouseMove(VWindow* w, int x, int y, bool leftHeld = false);
// Turns the mouse wheel over the window by notches (positive away from the
// user).
void mouseWheel(VWindow* w, int x, int y, int notches);
void keyDown(VWindow* w, int virtualKey, int modifiers = 0);
void keyUp(VWindow* w, int virtualKey, int modifiers = 0);
// Press and release.
void typeKey(VWindow* w, int virtualKey, int modifiers = 0);
// Opens the menu that holds the item and highlights the item, as the user
// does with the mouse or the arrow keys; false when the menu did not open.
// Keys typed then go to the open menu.
bool openMenuAt(VMenuItem* item);
// Closes the open menus, as Escape does.
void closeMenus();
// Chooses a menu item as a click on it does: its menu opens and takes the
// click, then the event loop runs.
void chooseMenuItem(VMenuItem* item);
// Processes what is waiting in the event loop.
void drain();
// Processes events until the window is on the screen (a real X server maps
// a window some time after it is shown); false after five seconds.
bool waitShown(VWindow* w);
// Processes events until the condition holds, as a person waits for the
// windowing system to catch up (activation under a window manager comes
// late); false after the given milliseconds.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 3000);

// Window stacking as the user sees it. A window owned by another (a dialog
// and its owner, transient for it under an X window manager) is kept above
// it by the windowing system.
bool isOwnedBy(VWindow* w, VWindow* owner);
// Whether the upper window's top-level window lies above the lower one's:
// read back from the window manager's stacking list on an X server with
// one (waiting a few seconds for it to restack a window just shown), else
// from the owner relation.
bool isStackedAbove(VWindow* upper, VWindow* lower);
// The captions of the dialog that its controls cut: each static text,
// push button, check box, radio button and group box of the template whose
// text (wrapped where the control wraps) does not fit in the control, and
// each combo box whose shown entry does not fit beside its arrow, as
// "item: text", and the window's caption when the dialog is too narrow for
// it in a title bar ("title: text"). Hidden items count too: they show
// later.
std::vector<std::string> cutCaptions(VDialog* dialog);

// Where the window's client area lies from the other window's client
// origin, in pixels (from the screen when `from` is null).
void clientOffset(VWindow* w, VWindow* from, int& x, int& y);

// The real mouse of an X server (through the XTEST extension): the events
// come from the server as a person's hand makes them, with the button held
// in the server's own state, and the pointer stops at the screen's edge.
// Only on the xcb platform with xdotool installed; elsewhere available()
// is false and the rest does nothing.
namespace realmouse {
bool available();
// Moves the pointer to a screen point.
void moveTo(int x, int y);
// Moves it by what the hand does, then processes the events until the
// move has come in: until arrived() holds, or by default until the
// program sees the pointer elsewhere (a second at most).
void moveBy(int dx, int dy, const std::function<bool()>& arrived = nullptr);
void press();
void release();
}  // namespace realmouse

// The pixels of a PNG file (0xRRGGBB); empty when unreadable.
struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned> rgb;
    bool empty() const { return rgb.empty(); }
    unsigned at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? rgb[y * width + x] : 0xFF000000u;
    }
};
PngPixels readPng(const std::string& path);
// What the screen shows of the window's client area, after the events
// waiting have been processed: on an X server, the server's own pixels
// there (stale pixels a paint left included), not a fresh rendering.
PngPixels shownPixels(VWindow* w);

// Saves the window (as shown, with its children) as a PNG under
// $VANTREL_TEST_OUTPUT (else the working folder); returns the path.
std::string saveWindowPng(VWindow* w, const std::string& name);

}  // namespace vantrel::testing
