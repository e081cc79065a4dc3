#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_rect.h"

class VWindow;
class VTimer;
class VAccelerators;
class VMenuItem;

namespace vantrel::gui {
class NotifierState;
}

// The event loop. There is one notifier; every caller reaches it through
// instance(), which also starts the windowing system on first use (the C
// numeric locale is kept after it starts, so numbers are never read or
// written in the user's locale).
class VNotifier {
  public:
    // Cursor kinds of setCursor.
    enum CursorKind {
        arrow = 0,
        cross = 1,
        size = 2,
        ibeam = 3,
        upArrow = 4,
        wait = 5,
        sizeNwSe = 6,
        sizeNeSw = 7,
        sizeNS = 8,
        sizeWE = 9,
    };

    static VNotifier* instance();
    // Starts the windowing system with the program's arguments (optional:
    // instance() starts it with none). Call before instance().
    static void startup(int argc, char** argv);

    // --- loops
    // Runs the main loop until the quit message; answers the exit code.
    int run();
    // Runs a modal loop for the dialog; returns when the dialog has ended.
    void runModal(VWindow* dialog);
    // Ends the innermost modal loop; flag 1 hides the ended dialog.
    void endModal(int flag);
    // Processes every message already waiting, then returns.
    void drainMessages();
    // Posts the quit message with the exit code.
    void quit(int exitCode = 0);
    void setExitCode(int code);
    // The windows of the running modal loops, innermost last.
    const std::vector<VWindow*>& modalStack() const;
    bool inModal() const { return !modalStack().empty(); }

    // --- busy state
    void beginWait();
    void beginWaitOn(VWindow* window);
    VNotifier* endWait();
    bool isBusy() const;
    // Counts the ends of busy states: one who suspends a busy state knows by
    // it whether its owner ended it meanwhile.
    unsigned waitEnds() const;

    // --- cursor and mouse
    void setCursor(int kind);
    void restoreCursor();
    // The kind of the override cursor now shown; -1 when there is none.
    int overrideCursor() const;
    void showCursor(int flag);
    int cursorShowCount() const;
    void getCursorPos(int& x, int& y) const;
    // Moves the pointer where the windowing system allows it; elsewhere it
    // does nothing. Answers whether the pointer moved.
    bool setCursorPos(int x, int y);
    // When the pointer lies over the window's client area, moves it one
    // pixel down and back, so that a new cursor shape shows at once.
    void nudgeCursorOver(VWindow* window);
    void captureMouse(VWindow* window);
    void releaseCapture();
    VWindow* mouseCapture() const;
    int isLeftButtonDown() const;
    int isRightButtonDown() const;
    int isKeyDown(int virtualKey) const;
    void screenSize(int& w, int& h) const;
    // The window object under a screen point (the innermost one), or null
    // over no window of the program.
    VWindow* windowFromPoint(int x, int y) const;
    // Gives the window the keyboard focus and calls its givenFocus; 0 when
    // it has no native window.
    int setFocusTo(VWindow* window);
    VWindow* focusWindow() const;
    // The update rectangle of the paint being dispatched (owned by the
    // caller), or null outside a paint.
    std::unique_ptr<VRect> paintRect() const;
    void enableMouseMoves(int flag);
    // The same switch by its other name.
    void setMouseMoveEvents(int flag);
    bool mouseMovesEnabled() const;
    // The main view's first look at every message: only a flag here (the
    // layer's event filter already sees every event).
    void setPreFilter(int flag);
    int preFilter() const;

    // The hook that sees the user's mouse, key and wheel input before any
    // window does; while it answers true the input is swallowed. An empty
    // hook removes it.
    using InputHook = std::function<bool()>;
    void setInputHook(InputHook hook);

    // --- keys
    template <class C>
    void RegisterKey(int code, void (C::*op)(), C* client) {
        registerKey(code, [client, op] { (client->*op)(); });
    }
    void registerKey(int code, std::function<void()> op);
    void RegisterKey(int code, VMenuItem* item);
    void RegisterKey(int code, VWindow* control);
    void UnregisterKey(int code);
    // The global key table (null before the first registration) and the
    // current one (null inside a modal loop whose dialog has no keys).
    VKeyTable* globalKeys() const;
    VKeyTable* currentKeys() const;
    // The accelerator table, consulted only while a key table exists.
    void setAccelerators(VAccelerators* table);
    // The key code of a key press with the modifiers now held.
    int keyCode(int virtualKey) const;

    // --- messages
    // Posts a user message (DDE numbers 992 to 1000, or 1024 and above) to
    // the window; it arrives through the loop as userMessage().
    bool postUserMessage(VWindow* window, int message, long long wParam, long long lParam);

    // --- timers
    int setTimer(VTimer* timer, int milliseconds);
    void killTimer(int id);
    int timerCount() const;

    // --- help mode
    // Opens a help file at a context (0 = contents); installed by the help
    // viewer so that this layer does not depend on it.
    using HelpOpener = std::function<bool(const std::string& file, int context)>;
    void setHelpOpener(HelpOpener opener);
    // The loop's own help file: the program path with the extension "hlp".
    const std::string& helpFile() const;
    // Puts another file in its place (a test's); the loop's help acts only
    // while that file exists.
    void setHelpFile(const std::string& path);
    bool helpMode() const;

    // --- for tests and the scripted user
    // Called inside each modal loop as it starts, with the dialog.
    using ModalHook = std::function<void(VWindow* dialog)>;
    void setModalHook(ModalHook hook);
    // Number of beeps so far (swallowed keys).
    int beepCount() const;
    void beep();

    // --- for the layer
    vantrel::gui::NotifierState* state() const { return state_.get(); }

  private:
    VNotifier();
    ~VNotifier();
    std::unique_ptr<vantrel::gui::NotifierState> state_;
};
