#pragma once

// Private: the notifier's state and the Qt application that routes every
// event through it.

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/views/gui/v_key_table.h"
#include "platform/views/gui/v_notifier.h"

class VWindow;
class VTimer;
class VAccelerators;
class QKeyEvent;
class QMouseEvent;

namespace vantrel::gui {

// Maps a Qt key to the virtual-key code; 0 when there is none.
int virtualKeyOf(int qtKey);
// Maps a virtual-key code back to a Qt key (for synthetic events).
int qtKeyOf(int virtualKey);

class TimerHost : public QObject {
  public:
    std::map<int, VTimer*> timers;

  protected:
    void timerEvent(QTimerEvent* e) override;
};

class NotifierState {
  public:
    std::vector<VWindow*> modalStack;
    struct Saved {
        QPointer<QWidget> widget;
        bool enabled;
    };
    std::vector<Saved> savedEnables;
    std::vector<VKeyTable*> savedKeyTables;
    std::unique_ptr<VKeyTable> globalKeys;
    VKeyTable* currentKeys = nullptr;
    VAccelerators* accelerators = nullptr;
    int overrideKind = -1;
    int busy = 0;
    // How many times a busy state has ended (endWait).
    unsigned waitEnds = 0;
    std::unique_ptr<QWidget> captureWindow;
    VWindow* capture = nullptr;
    // The window the busy state gave the capture to (beginWaitOn), which
    // endWait releases; a capture some window held of its own stays.
    VWindow* waitCapture = nullptr;
    bool mouseMoves = false;
    bool preFilter = false;
    VWindow* underMouse = nullptr;
    VWindow* focus = nullptr;
    bool painting = false;
    VRect paintRect;
    int exitCode = 0;
    bool quitPosted = false;
    int running = 0;
    TimerHost timerHost;
    std::string helpFile;
    bool helpFileExists = false;
    bool helpMode = false;
    // The button of the click that left help mode is still down.
    bool helpClickHeld = false;
    // The help context of the menu item last highlighted.
    int helpContext = 0;
    VNotifier::HelpOpener helpOpener;
    VNotifier::ModalHook modalHook;
    VNotifier::InputHook inputHook;
    int beeps = 0;
    // Key code of the key press being delivered.
    int pendingKeyCode = 0;
    int showCount = 0;
    // Live input state, kept from the events themselves so that synthetic
    // events count the same as real ones.
    bool leftDown = false;
    bool rightDown = false;
    std::set<int> keysDown;
    std::vector<VWindow*> topLevels;
    VWindow* modeless = nullptr;

    // Runs the key path of a key press; true when it consumed the event.
    bool keyPath(QKeyEvent* e, QWidget* receiver);
    // Handles the busy state, capture and enter/exit; true when consumed.
    bool mousePath(QMouseEvent* e, QWidget* receiver);
    void trackUnderMouse(VWindow* w, int buttonDown);
    // The help context of the window a key or click went to: its own, else
    // that of the nearest window around it in the same top-level window; 0
    // (the contents) when none has one.
    static int helpContextAt(const QWidget* receiver);
    // Leaves help mode and takes the help cursor away.
    void leaveHelpMode();
    // Shows the cursor that the show count, help mode and the override
    // cursor call for.
    void applyCursor();
    bool cursorPushed = false;
    void windowGone(VWindow* w);
};

// Delivers a posted user message to its window; false for other events.
bool deliverUserMessage(QObject* receiver, QEvent* e);

// The Qt application: every event passes its notify first.
class Application : public QApplication {
  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vantrel::gui
