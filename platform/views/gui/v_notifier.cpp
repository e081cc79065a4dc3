/*
 * Runs the event loop and decides where input goes before Qt's widgets get it. instance() creates
 * the application object and the one VNotifier; startup() has to come earlier for the real command
 * line to be used. Application::notify() hands keys to keyPath() and mouse events to mousePath(),
 * which update the shared NotifierState and either consume the event or let Qt deliver it.
 * runModal() and endModal() work together through modalStack and g_modalRecords. The state holds
 * plain window pointers, so windowGone() has to hear of a window that is destroyed.
 */
#include "platform/views/gui/v_notifier.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <clocale>
#include <cstring>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/detail/program_look.h"
#include "platform/views/gui/v_accelerators.h"
#include "platform/views/gui/v_timer.h"
#include "platform/views/gui/v_window.h"

using vantrel::gui::NotifierState;

namespace vantrel::gui {

namespace {
// QApplication keeps a reference to the count and uses the array for as long as it lives, so both
// have static storage. These values serve when startup() was not called.
int g_argc = 1;
char g_arg0[] = "vantrel";
char* g_argvStore[2] = {g_arg0, nullptr};
char** g_argv = g_argvStore;
// Null until instance() has finished, which is why Application::notify() tests it: events can
// arrive while the application is still being set up.
VNotifier* g_instance = nullptr;

Qt::CursorShape shapeOf(int kind) {
    switch (kind) {
        case VNotifier::cross:
            return Qt::CrossCursor;
        case VNotifier::size:
            return Qt::SizeAllCursor;
        case VNotifier::ibeam:
            return Qt::IBeamCursor;
        case VNotifier::upArrow:
            return Qt::UpArrowCursor;
        case VNotifier::wait:
            return Qt::WaitCursor;
        case VNotifier::sizeNwSe:
            return Qt::SizeFDiagCursor;
        case VNotifier::sizeNeSw:
            return Qt::SizeBDiagCursor;
        case VNotifier::sizeNS:
            return Qt::SizeVerCursor;
        case VNotifier::sizeWE:
            return Qt::SizeHorCursor;
        default:
            return Qt::ArrowCursor;
    }
}
}  // namespace

// Turns a Qt key into a virtual-key code, or 0 when it has none here. Letters and digits have the
// same value in both sets; function keys are shifted, so F5 gives 0x70 + 4 = 0x74. Some Qt keys
// share a code: Return and Enter, Tab and Backtab, Plus and Equal.
int virtualKeyOf(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return k;
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Escape:
            return kVkEscape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return kVkTab;
        case Qt::Key_Backspace:
            return kVkBack;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kVkReturn;
        case Qt::Key_Insert:
            return kVkInsert;
        case Qt::Key_Delete:
            return kVkDelete;
        case Qt::Key_Pause:
            return kVkPause;
        case Qt::Key_Home:
            return kVkHome;
        case Qt::Key_End:
            return kVkEnd;
        case Qt::Key_Left:
            return kVkLeft;
        case Qt::Key_Up:
            return kVkUp;
        case Qt::Key_Right:
            return kVkRight;
        case Qt::Key_Down:
            return kVkDown;
        case Qt::Key_PageUp:
            return kVkPrior;
        case Qt::Key_PageDown:
            return kVkNext;
        case Qt::Key_Shift:
            return kVkShift;
        case Qt::Key_Control:
            return kVkControl;
        case Qt::Key_Alt:
            return kVkMenu;
        case Qt::Key_CapsLock:
            return kVkCapital;
        case Qt::Key_Space:
            return kVkSpace;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return 0xBB;
        case Qt::Key_Minus:
            return 0xBD;
        case Qt::Key_Comma:
            return 0xBC;
        case Qt::Key_Period:
            return 0xBE;
        case Qt::Key_Slash:
            return 0xBF;
        case Qt::Key_Semicolon:
            return 0xBA;
        case Qt::Key_Apostrophe:
            return 0xDE;
        case Qt::Key_BracketLeft:
            return 0xDB;
        case Qt::Key_BracketRight:
            return 0xDD;
        case Qt::Key_Backslash:
            return 0xDC;
        case Qt::Key_QuoteLeft:
            return 0xC0;
        default:
            return 0;
    }
}

// The reverse of virtualKeyOf(), found by trying that function on a list of keys, so the two
// agree. Where several Qt keys share a code, the listed one is returned: kVkReturn gives
// Key_Return, not Key_Enter. The function keys run from 0x70 (F1) to 0x87 (F24); an unknown code
// gives 0.
int qtKeyOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') return vk;
    if (vk >= '0' && vk <= '9') return vk;
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    for (int k : {Qt::Key_Escape,       Qt::Key_Tab,       Qt::Key_Backspace,  Qt::Key_Return,
                  Qt::Key_Insert,       Qt::Key_Delete,    Qt::Key_Pause,      Qt::Key_Home,
                  Qt::Key_End,          Qt::Key_Left,      Qt::Key_Up,         Qt::Key_Right,
                  Qt::Key_Down,         Qt::Key_PageUp,    Qt::Key_PageDown,   Qt::Key_Shift,
                  Qt::Key_Control,      Qt::Key_Alt,       Qt::Key_CapsLock,   Qt::Key_Space,
                  Qt::Key_Equal,        Qt::Key_Minus,     Qt::Key_Comma,      Qt::Key_Period,
                  Qt::Key_Slash,        Qt::Key_Semicolon, Qt::Key_Apostrophe, Qt::Key_BracketLeft,
                  Qt::Key_BracketRight, Qt::Key_Backslash, Qt::Key_QuoteLeft})
        if (virtualKeyOf(k) == vk) return k;
    return 0;
}

void TimerHost::timerEvent(QTimerEvent* e) {
    auto it = timers.find(e->timerId());
    // tick() may stop its own timer and so erase this entry; the iterator is not used after the
    // call.
    if (it != timers.end()) it->second->tick();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

// Works in two stages: the first switch can drop input altogether, the second routes what is left.
// Returning true means the event is consumed and the receiver does not see it.
bool Application::notify(QObject* receiver, QEvent* event) {
    if (g_instance && receiver->isWidgetType()) {
        NotifierState* s = g_instance->state();
        QWidget* w = static_cast<QWidget*>(receiver);
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                // The hook is asked before anything is recorded, so input it swallows does not
                // change keysDown or the button state.
                if (s->inputHook && s->inputHook()) return true;
                // Input to a disabled window is dropped; a click on it
                // brings the modal dialog to the top.
                if (isWindowDisabled(w->window())) {
                    // The back of the stack is the innermost dialog, the one that has to be ended
                    // first.
                    if (event->type() == QEvent::MouseButtonPress && !s->modalStack.empty())
                        if (QWidget* top = widgetOf(s->modalStack.back())) {
                            top->raise();
                            top->activateWindow();
                        }
                    return true;
                }
                break;
            default:
                break;
        }
        switch (event->type()) {
            case QEvent::KeyPress:
                if (s->keyPath(static_cast<QKeyEvent*>(event), w)) return true;
                break;
            case QEvent::KeyRelease: {
                auto* k = static_cast<QKeyEvent*>(event);
                // Auto-repeat sends releases while the key is still held; only the real release
                // takes it out of keysDown.
                if (!k->isAutoRepeat()) s->keysDown.erase(virtualKeyOf(k->key()));
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                if (s->mousePath(static_cast<QMouseEvent*>(event), w)) return true;
                break;
            case QEvent::Wheel:
                // The wheel does not pass through mousePath(), so the busy state is tested here as
                // well.
                if (s->busy) return true;
                break;
            case QEvent::Leave:
                // Leaving a top-level window goes to a non-client area or a
                // foreign window.
                if (w->isWindow() && s->underMouse) {
                    VWindow* last = s->underMouse;
                    // Cleared before mouseExit(), so code run from there no longer finds the old
                    // window under the mouse.
                    s->underMouse = nullptr;
                    last->mouseExit(s->leftDown ? 1 : 0);
                }
                break;
            default:
                // User messages have an event type registered at run time, which cannot be a case
                // label.
                if (deliverUserMessage(receiver, event)) return true;
                break;
        }
    }
    return QApplication::notify(receiver, event);
}

// Builds the key code, the virtual key plus flags for modifiers and the left button, and offers it
// in a fixed order: system dialogs, open menus, help mode, the modeless dialog, accelerators, key
// tables, and last the help keys. The first taker wins. True means the key is used up, false
// leaves it to Qt.
bool NotifierState::keyPath(QKeyEvent* e, QWidget* receiver) {
    int vk = virtualKeyOf(e->key());
    // Recorded before any early return, so isKeyDown() also knows of keys pressed in a message box
    // or a menu.
    if (vk != 0) keysDown.insert(vk);
    if (vk == 0) return false;
    VNotifier* n = VNotifier::instance();
    Qt::KeyboardModifiers m = e->modifiers();
    int code = vk;
    if (leftDown) code |= kKeyLeftButton;
    // A modifier pressed alone does not carry its own flag: Shift gives plain kVkShift, while
    // Shift with A gives 'A' | kKeyShift.
    if ((m & Qt::ShiftModifier) && code != kVkShift) code |= kKeyShift;
    if ((m & Qt::ControlModifier) && code != kVkControl) code |= kKeyCtrl;
    if ((m & Qt::AltModifier) && code != kVkMenu) code |= kKeyAlt;
    // This flag means that the Caps Lock key is held down, not that the lock is on.
    if (keysDown.count(kVkCapital) && code != kVkCapital) code |= kKeyCapsHeld;
    pendingKeyCode = code;

    // Message boxes and the system's dialogs run a loop of their own, which
    // the program's keys, accelerators and help do not reach: Escape and the
    // arrows must work there, and a registered Delete must not act on the
    // program's selection while a file name is typed.
    if (QApplication::activeModalWidget()) return false;
    // An open menu is such a loop too; there F1 opens the topic of the
    // highlighted item.
    if (QApplication::activePopupWidget()) {
        if ((code & 0xFF) != kVkF1 || (code & kKeyShift) || !helpFileExists) return false;
        // VMenuItem stores its topic in helpContext when it is highlighted.
        if (helpOpener) helpOpener(helpFile, helpContext);
        return true;
    }
    // Escape leaves help mode before it reaches the program's keys, where it
    // would also end the operation in progress.
    if (vk == kVkEscape && helpMode) {
        leaveHelpMode();
        return true;
    }
    // The current modeless dialog's keyboard interface comes first: Tab,
    // the arrows, Enter and Escape move about in it.
    if (QWidget* dw = widgetOf(modeless); dw && receiver->window() == dw->window()) {
        switch (vk) {
            case kVkTab:
            case kVkReturn:
            case kVkEscape:
            case kVkLeft:
            case kVkUp:
            case kVkRight:
            case kVkDown:
                return false;
            default:
                break;
        }
    }

    // The accelerator table acts only while a key table exists.
    if (accelerators && currentKeys && accelerators->fire(code)) return true;
    if (!modalStack.empty() && (code & kKeyAlt) && (code & kVkF6) == kVkF6) {
        n->beep();
        return true;
    }
    // A modeless dialog with a key table of its own replaces the current table; the current one is
    // not tried afterwards.
    VKeyTable* table = currentKeys;
    if (modeless && modeless->keyTable() && modeless->keyTable() != currentKeys)
        table = modeless->keyTable();
    if (table && table->fire(code)) return true;

    // The loop's own help.
    if ((code & 0xFF) == kVkF1 && !(code & kKeyShift)) {
        if (helpFileExists && helpOpener) helpOpener(helpFile, helpContextAt(receiver));
        leaveHelpMode();
        // Without a help file F1 counts as unused and goes on to the widget.
        return helpFileExists;
    }
    if ((code & 0xFF) == kVkF1 && (code & kKeyShift)) {
        if (!helpFileExists) return false;
        // From here the next left click, or the next menu command through VMenuItem::fire(), opens
        // a topic instead of acting.
        helpMode = true;
        applyCursor();
        return true;
    }
    return false;
}

// Climbs from the receiver to its top-level window and takes the nearest topic that is not 0. The
// climb stops there, so a dialog without a topic does not borrow one from the window that owns it.
int NotifierState::helpContextAt(const QWidget* receiver) {
    for (const QWidget* w = receiver; w; w = w->parentWidget()) {
        if (VWindow* v = boundWindowOf(w); v && v->helpContext() != 0) return v->helpContext();
        if (w->isWindow()) break;
    }
    return 0;
}

void NotifierState::leaveHelpMode() {
    if (!helpMode) return;
    helpMode = false;
    // The flag has to be cleared first, as applyCursor() chooses the shape from it.
    applyCursor();
}

void NotifierState::applyCursor() {
    // One cursor of ours on the toolkit's stack: hidden above all, then the
    // help cursor, then the override cursor; none gives each window its own.
    bool want = true;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (showCount < 0)
        shape = Qt::BlankCursor;
    else if (helpMode)
        shape = Qt::WhatsThisCursor;
    else if (overrideKind >= 0)
        shape = shapeOf(overrideKind);
    else
        want = false;
    // Changing our entry instead of pushing another keeps the stack one deep, so a single restore
    // is enough. For example, setCursor(wait) pushes, a show count of -1 changes the entry to
    // blank, a count of 0 changes it back to the wait shape, and restoreCursor() pops it.
    if (want && cursorPushed) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else if (want) {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        cursorPushed = true;
    } else if (cursorPushed) {
        QGuiApplication::restoreOverrideCursor();
        cursorPushed = false;
    }
}

// The old window hears of the exit before the new one hears of the entry, and underMouse already
// names the new one in both calls. Null means that no window of the program is under the mouse.
void NotifierState::trackUnderMouse(VWindow* w, int buttonDown) {
    if (w == underMouse) return;
    VWindow* last = underMouse;
    underMouse = w;
    if (last) last->mouseExit(buttonDown);
    if (w) w->mouseEnter(buttonDown);
}

// Returns true when the event is used up here. The order matters: button state first, then the
// busy state, help clicks, capture, and enter and exit tracking last.
bool NotifierState::mousePath(QMouseEvent* e, QWidget* receiver) {
    Qt::MouseButtons b = e->buttons();
    // Taken before any early return, so a button released during a busy spell does not stay marked
    // as down.
    leftDown = b & Qt::LeftButton;
    rightDown = b & Qt::RightButton;
    if (leftDown)
        keysDown.insert(kVkLButton);
    else
        keysDown.erase(kVkLButton);
    if (rightDown)
        keysDown.insert(kVkRButton);
    else
        keysDown.erase(kVkRButton);
    // Busy: every mouse event goes to the capture window, which ignores it.
    if (busy) return true;
    // The release of a help-mode click belongs to it, not to the window.
    if (helpClickHeld && e->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) {
        helpClickHeld = false;
        return true;
    }
    // In help mode a click opens the clicked window's topic instead of
    // acting; the menus still open, so that a command can be picked for its
    // topic.
    if (helpMode && e->type() == QEvent::MouseButtonPress && e->button() == Qt::LeftButton &&
        !qobject_cast<QMenuBar*>(receiver) && !qobject_cast<QMenu*>(receiver)) {
        leaveHelpMode();
        // The press is consumed here, so the matching release is held back too; otherwise the
        // window would see a release without a press.
        helpClickHeld = true;
        if (helpOpener) helpOpener(helpFile, helpContextAt(receiver));
        return true;
    }
    if (capture) {
        QWidget* cw = widgetOf(capture);
        // Events for the capture widget or a widget inside it go their normal way; others are sent
        // to the capture widget in its own coordinates. With that widget at screen position (100,
        // 50), a move at (90, 60) arrives as (-10, 10), so positions may lie outside it.
        if (cw && receiver != cw && !cw->isAncestorOf(receiver)) {
            QPointF local = cw->mapFromGlobal(e->globalPosition());
            QMouseEvent copy(e->type(), local, e->globalPosition(), e->button(), e->buttons(),
                             e->modifiers());
            // The copy comes back through Application::notify() and this method; its receiver is
            // now the capture widget, so it is not redirected again. The input hook is asked a
            // second time for it.
            QApplication::sendEvent(cw, &copy);
            return true;
        }
    }
    if (e->type() == QEvent::MouseMove && !capture) {
        trackUnderMouse(windowOf(receiver), (leftDown || rightDown) ? 1 : 0);
    }
    return false;
}

// Forgets a window that goes away.
void NotifierState::windowGone(VWindow* w) {
    if (underMouse == w) underMouse = nullptr;
    if (focus == w) focus = nullptr;
    if (capture == w) capture = nullptr;
    if (waitCapture == w) waitCapture = nullptr;
    if (modeless == w) modeless = nullptr;
    auto it = std::find(modalStack.begin(), modalStack.end(), w);
    // This also ends the window's runModal() loop, which runs while the dialog is on the stack.
    if (it != modalStack.end()) modalStack.erase(it);
    auto t = std::find(topLevels.begin(), topLevels.end(), w);
    if (t != topLevels.end()) {
        topLevels.erase(t);
        // Reached only when w was itself a top-level window, so the loss of a child window does
        // not end the program.
        if (topLevels.empty()) VNotifier::instance()->quit(exitCode);
    }
}

}  // namespace vantrel::gui

using namespace vantrel::gui;

// Has no effect once an application object exists. The arguments are copied to static storage,
// because Qt goes on using them after the caller's array may be gone.
void VNotifier::startup(int argc, char** argv) {
    if (QCoreApplication::instance()) return;
    static std::vector<std::string> args;
    static std::vector<char*> ptrs;
    args.assign(argv, argv + argc);
    ptrs.clear();
    // The pointers are taken after args is complete; growing the vector later would leave them
    // dangling.
    for (auto& a : args) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    g_argc = argc;
    g_argv = ptrs.data();
}

// The application object has to exist before the VNotifier, whose constructor asks it for the
// program's path. An application object that is already there is used as it is, without
// applyProgramLook().
VNotifier* VNotifier::instance() {
    if (!g_instance) {
        if (!QCoreApplication::instance()) {
            new Application(g_argc, g_argv);
            applyProgramLook();
        }
        // Qt takes the user's locale on start; numbers stay in the C locale.
        std::setlocale(LC_NUMERIC, "C");
        // Qt's default locale is separate from the C library's, so both are set; a decimal number
        // is then written 1.5 and not 1,5.
        QLocale::setDefault(QLocale::c());
        g_instance = new VNotifier();
    }
    return g_instance;
}

VNotifier::VNotifier() : state_(std::make_unique<NotifierState>()) {
    QString path = QCoreApplication::applicationFilePath();
    QFileInfo fi(path);
    // The default help file lies beside the program and has its name: bin/viewer.exe gives
    // bin/viewer.hlp. Only the last suffix is dropped, so view.2.exe gives view.2.hlp.
    setHelpFile((fi.absolutePath() + "/" + fi.completeBaseName() + ".hlp").toStdString());
}

VNotifier::~VNotifier() = default;

int VNotifier::run() {
    // A quit left over from an earlier loop must not end the modal loops of this one.
    state_->quitPosted = false;
    ++state_->running;
    int code = QApplication::exec();
    --state_->running;
    // The quit message ended this loop; it does not end loops run later.
    if (state_->running == 0) state_->quitPosted = false;
    return code;
}

// The exit code is kept even when no loop runs; windowGone() passes it on when the last top-level
// window goes.
void VNotifier::quit(int exitCode) {
    state_->exitCode = exitCode;
    // Outside run() there is no main loop to end (tests build windows
    // without one).
    if (state_->running == 0) return;
    // exit() ends Qt's own loop, but runModal() pumps events itself and stops on this flag.
    state_->quitPosted = true;
    QCoreApplication::exit(exitCode);
}

void VNotifier::setExitCode(int code) {
    state_->exitCode = code;
}

const std::vector<VWindow*>& VNotifier::modalStack() const {
    return state_->modalStack;
}

namespace vantrel::gui {

// Notes the active window and focus widget at construction, so it has to be made before the dialog
// is shown.
FocusReturn::FocusReturn()
    : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {}

// The focus goes back only to a widget that is still visible and still in the remembered window;
// otherwise activating the window is all that happens.
void FocusReturn::restore() const {
    if (!window_ || !window_->isVisible()) return;
    window_->activateWindow();
    if (focus_ && focus_->isVisible() && focus_->window() == window_)
        focus_->setFocus(Qt::ActiveWindowFocusReason);
}

// Follows the focus chain, which is a ring, until it comes back to the dialog. Returns false when
// no control can take the focus.
bool focusFirstControl(QWidget* dialog) {
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        if (!dialog->isAncestorOf(w) || w->window() != dialog) continue;
        // isVisibleTo() asks whether the control would show along with the dialog, so this also
        // works before the dialog is on screen.
        if (!w->isVisibleTo(dialog) || !w->isEnabled()) continue;
        // Widgets that take no focus, or take it only by a click, are passed over.
        if ((w->focusPolicy() & Qt::TabFocus) == 0) continue;
        w->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

}  // namespace vantrel::gui

namespace {
// The windows one modal loop disabled, each with its state before that.
struct ModalRecord {
    VWindow* dialog;
    std::vector<NotifierState::Saved> saved;
};
// Innermost loop last. endModal() normally removes the record; runModal() clears up one that is
// left.
std::vector<ModalRecord> g_modalRecords;
}  // namespace

// Does not return until the dialog has left modalStack, through endModal() or windowGone(), or a
// quit was posted. Calls may nest: a dialog may run another from its own handlers.
void VNotifier::runModal(VWindow* dialog) {
    NotifierState& s = *state_;
    s.modalStack.push_back(dialog);
    QWidget* dw = widgetOf(dialog);
    // Made before show(), since afterwards the dialog itself may be the active window.
    const FocusReturn returnTo;
    if (dialog->isHidden()) {
        dialog->show();
        setFocusTo(dialog);
        // Typing straight away goes to the first field, unless the dialog
        // chose a control of its own.
        if (dw) {
            QWidget* chosen = dw->focusWidget();
            // A dialog that chose its own control has it as focusWidget(); nothing, or the dialog
            // itself, means that no choice was made.
            if (!chosen || chosen == dw) focusFirstControl(dw);
        }
        if (dw) dw->activateWindow();
    }
    // Each loop records the windows it disables, so that every one of them
    // comes back exactly as it was.
    ModalRecord rec{dialog, {}};
    for (QWidget* tl : QApplication::topLevelWidgets()) {
        if (tl == dw || !tl->isVisible() || !tl->isWindow()) continue;
        if (tl->windowType() == Qt::Popup || tl->windowType() == Qt::ToolTip) continue;
        // Only the program's own windows: the help viewer stands in for a
        // program of its own and stays usable beside the dialog.
        if (!boundWindowOf(tl)) continue;
        // Saves whether the window was enabled before this loop. When dialog A opens dialog B, B
        // records the main window as already disabled and A as enabled; after B ends, A works
        // again and the main window stays disabled for A.
        rec.saved.push_back({tl, !isWindowDisabled(tl)});
        setWindowDisabled(tl, true);
    }
    g_modalRecords.push_back(std::move(rec));
    VKeyTable* savedKeys = s.currentKeys;
    // May be null, and then neither accelerators nor a current key table act during the loop.
    s.currentKeys = dialog->keyTable();
    if (s.modalHook) {
        ModalHook hook = s.modalHook;
        // The zero timer fires once the loop below handles events, so the hook finds the dialog
        // already running. The dialog may have ended by then, so its pointer is looked up in the
        // stack before it is used.
        QTimer::singleShot(0, [this, dialog, hook] {
            auto& st = state_->modalStack;
            if (std::find(st.begin(), st.end(), dialog) != st.end()) hook(dialog);
        });
    }
    // Searches the whole stack and not just its back, because a nested dialog may lie on top of
    // this one.
    while (std::find(s.modalStack.begin(), s.modalStack.end(), dialog) != s.modalStack.end() &&
           !s.quitPosted) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    // Outside modal loops the global table is current, also when the first
    // key was registered while this loop ran.
    s.currentKeys = s.modalStack.empty() ? s.globalKeys.get() : savedKeys;
    // A dialog destroyed during its loop leaves its record behind.
    for (size_t i = g_modalRecords.size(); i-- > 0;) {
        // After endModal() there is no record left and nothing happens here. Counting down lets an
        // entry be erased without skipping another.
        if (g_modalRecords[i].dialog == dialog) {
            for (auto& sv : g_modalRecords[i].saved)
                if (sv.widget) setWindowDisabled(sv.widget, !sv.enabled);
            g_modalRecords.erase(g_modalRecords.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // The window the dialog came from works on.
    if (!dw || !dw->isVisible()) returnTo.restore();
}

// Ends the innermost modal dialog; its runModal() returns once the stack is checked again. The
// other windows are enabled before the dialog is hidden, so that an enabled window is there to
// take over.
void VNotifier::endModal(int flag) {
    NotifierState& s = *state_;
    if (s.modalStack.empty()) return;
    VWindow* ended = s.modalStack.back();
    s.modalStack.pop_back();
    // The last record may belong to another dialog, for instance one destroyed during its loop;
    // that one is left to runModal().
    if (!g_modalRecords.empty() && g_modalRecords.back().dialog == ended) {
        for (auto& sv : g_modalRecords.back().saved)
            if (sv.widget && sv.widget != widgetOf(ended))
                setWindowDisabled(sv.widget, !sv.enabled);
        g_modalRecords.pop_back();
    }
    if (!s.modalStack.empty()) {
        VWindow* outer = s.modalStack.back();
        outer->show();
        outer->enable();
    }
    // With a flag of 0 the dialog stays on screen, though no longer modal.
    if (flag) ended->hide();
}

// Handles what is pending and does not wait for more. Handlers run inside this call, so windows
// may change or go before it returns.
void VNotifier::drainMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// busy is a flag and not a count: one endWait() ends any number of beginWait() calls. The small
// capture window is made on first use and kept.
void VNotifier::beginWait() {
    NotifierState& s = *state_;
    if (!s.captureWindow) {
        s.captureWindow = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        s.captureWindow->setGeometry(1, 1, 1, 1);
    }
    setCursor(wait);
    s.busy = 1;
}

void VNotifier::beginWaitOn(VWindow* window) {
    beginWait();
    if (!window) return;
    captureMouse(window);
    // Tells endWait() which capture is its own to release; one that changed hands meanwhile is
    // left alone.
    state_->waitCapture = window;
}

VNotifier* VNotifier::endWait() {
    restoreCursor();
    // The busy state swallows input by its flag and takes no capture of its
    // own, unless it was given a window: a view that holds the mouse for a
    // rubber line or the curve helper keeps it through a short busy spell.
    if (state_->waitCapture && state_->capture == state_->waitCapture) releaseCapture();
    state_->waitCapture = nullptr;
    state_->busy = 0;
    ++state_->waitEnds;
    return this;
}

bool VNotifier::isBusy() const {
    return state_->busy != 0;
}

unsigned VNotifier::waitEnds() const {
    return state_->waitEnds;
}

void VNotifier::setCursor(int kind) {
    // Numbers outside 1 to 9 mean the arrow. That is still an override, shown over all windows,
    // unlike the -1 of restoreCursor(), which gives each window its own cursor back.
    if (kind < 1 || kind > 9) kind = arrow;
    state_->overrideKind = kind;
    state_->applyCursor();
}

void VNotifier::restoreCursor() {
    state_->overrideKind = -1;
    state_->applyCursor();
}

int VNotifier::overrideCursor() const {
    return state_->overrideKind;
}

void VNotifier::showCursor(int flag) {
    // The show count of the windowing system: shown while it is 0 or more.
    state_->showCount += flag ? 1 : -1;
    state_->applyCursor();
}

int VNotifier::cursorShowCount() const {
    return state_->showCount;
}

void VNotifier::getCursorPos(int& x, int& y) const {
    QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
}

bool VNotifier::setCursorPos(int x, int y) {
    // Some windowing systems (Wayland) refuse to warp the pointer; that is
    // not an error.
    QCursor::setPos(x, y);
    // The position is read back, so false tells that the pointer did not arrive at the point asked
    // for.
    QPoint p = QCursor::pos();
    return p.x() == x && p.y() == y;
}

// Moves the pointer one pixel down and back, so that the window under a resting pointer can get
// mouse moves. Nothing happens when the pointer is outside the client area.
void VNotifier::nudgeCursorOver(VWindow* window) {
    if (!window) return;
    int x = 0, y = 0;
    getCursorPos(x, y);
    int cx = x, cy = y;
    window->mapFromScreen(cx, cy);
    int w = 0, h = 0;
    window->getClientSize(w, h);
    // On the last row the nudge would leave the window and enter it again.
    if (cx < 0 || cy < 0 || cx >= w || cy + 1 >= h) return;
    // When the first move was refused there is nothing to take back.
    if (setCursorPos(x, y + 1)) setCursorPos(x, y);
}

// The capture is recorded even when the widget is not visible and cannot grab; mousePath() then
// still redirects the program's own mouse events to it.
void VNotifier::captureMouse(VWindow* window) {
    state_->capture = window;
    if (QWidget* w = widgetOf(window))
        if (w->isVisible()) w->grabMouse();
}

void VNotifier::releaseCapture() {
    if (state_->capture)
        if (QWidget* w = widgetOf(state_->capture)) w->releaseMouse();
    // Cleared last, since the widget to release is found through it.
    state_->capture = nullptr;
}

VWindow* VNotifier::mouseCapture() const {
    return state_->capture;
}
int VNotifier::isLeftButtonDown() const {
    return state_->leftDown ? 1 : 0;
}
int VNotifier::isRightButtonDown() const {
    return state_->rightDown ? 1 : 0;
}
int VNotifier::isKeyDown(int vk) const {
    // Qt is asked too, because a Shift press that went to another program is not in keysDown.
    if (vk == kVkShift)
        return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) ||
               state_->keysDown.count(vk);
    if (vk == kVkControl)
        return (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) ||
               state_->keysDown.count(vk);
    return state_->keysDown.count(vk) ? 1 : 0;
}

void VNotifier::screenSize(int& w, int& h) const {
    QScreen* s = QGuiApplication::primaryScreen();
    // A nominal 800 by 600 serves when there is no screen.
    QRect r = s ? s->geometry() : QRect(0, 0, 800, 600);
    w = r.width();
    h = r.height();
}

VWindow* VNotifier::windowFromPoint(int x, int y) const {
    QWidget* w = QApplication::widgetAt(x, y);
    return w ? windowOf(w) : nullptr;
}

// Returns 0 only when there is no widget to focus. The state changes before the callbacks, and the
// old window hears first. Setting the focus to the window that has it already calls neither
// lostFocus() nor givenFocus().
int VNotifier::setFocusTo(VWindow* window) {
    QWidget* w = window ? widgetOf(window) : nullptr;
    if (!w) return 0;
    w->setFocus(Qt::OtherFocusReason);
    if (state_->focus != window) {
        VWindow* old = state_->focus;
        state_->focus = window;
        if (old) old->lostFocus();
        window->givenFocus();
    }
    return 1;
}

VWindow* VNotifier::focusWindow() const {
    return state_->focus;
}

// Null outside painting; otherwise a copy that belongs to the caller.
std::unique_ptr<VRect> VNotifier::paintRect() const {
    if (!state_->painting) return nullptr;
    return std::make_unique<VRect>(state_->paintRect);
}

void VNotifier::enableMouseMoves(int flag) {
    state_->mouseMoves = flag != 0;
}
void VNotifier::setMouseMoveEvents(int flag) {
    enableMouseMoves(flag);
}
void VNotifier::setPreFilter(int flag) {
    state_->preFilter = flag != 0;
}
int VNotifier::preFilter() const {
    return state_->preFilter ? 1 : 0;
}
bool VNotifier::mouseMovesEnabled() const {
    return state_->mouseMoves;
}

// Ignores a code whose low 16 bits are 0. The first registration creates the global table, which
// becomes current at once outside modal loops; during one the dialog's table stays current and
// runModal() switches at its end.
void VNotifier::registerKey(int code, std::function<void()> op) {
    if ((code & 0xFFFF) == 0) return;
    if (!state_->globalKeys) {
        state_->globalKeys = std::make_unique<VKeyTable>();
        if (state_->modalStack.empty()) state_->currentKeys = state_->globalKeys.get();
    }
    state_->globalKeys->add(code, std::move(op));
}

void VNotifier::RegisterKey(int code, VMenuItem* item) {
    if ((code & 0xFFFF) == 0) return;
    // The empty operation goes in first so that the table exists before the item is added to it.
    registerKey(code, [] {});
    state_->globalKeys->addMenuItem(code, item);
}

void VNotifier::RegisterKey(int code, VWindow* control) {
    if ((code & 0xFFFF) == 0) return;
    registerKey(code, [] {});
    state_->globalKeys->addControl(code, control);
}

void VNotifier::UnregisterKey(int code) {
    if ((code & 0xFFFF) == 0 || !state_->globalKeys) return;
    state_->globalKeys->remove(code);
}

VKeyTable* VNotifier::globalKeys() const {
    return state_->globalKeys.get();
}
VKeyTable* VNotifier::currentKeys() const {
    return state_->currentKeys;
}
void VNotifier::setAccelerators(VAccelerators* table) {
    state_->accelerators = table;
}

// Builds a code like the one in keyPath(), but from the present state instead of an event, so held
// modifiers come from both Qt and keysDown. With Ctrl held, 'A' gives 'A' | kKeyCtrl.
int VNotifier::keyCode(int vk) const {
    int code = vk & 0xFF;
    Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    if (state_->leftDown) code |= kKeyLeftButton;
    if (((m & Qt::ShiftModifier) || state_->keysDown.count(kVkShift)) && code != kVkShift)
        code |= kKeyShift;
    if (((m & Qt::ControlModifier) || state_->keysDown.count(kVkControl)) && code != kVkControl)
        code |= kKeyCtrl;
    if (((m & Qt::AltModifier) || state_->keysDown.count(kVkMenu)) && code != kVkMenu)
        code |= kKeyAlt;
    if (state_->keysDown.count(kVkCapital) && code != kVkCapital) code |= kKeyCapsHeld;
    return code;
}

namespace {
class UserMessageEvent : public QEvent {
  public:
    // The type is registered on the first call and stays the same, so posting and recognising a
    // message use one number.
    static QEvent::Type kind() {
        static int t = QEvent::registerEventType();
        return QEvent::Type(t);
    }
    UserMessageEvent(int m, long long w, long long l)
        : QEvent(kind()), message(m), wParam(w), lParam(l) {}
    int message;
    long long wParam, lParam;
};
}  // namespace

// Returns at once; the message is delivered later through Application::notify() and
// deliverUserMessage(). Qt owns the posted event and discards it if the widget goes first.
bool VNotifier::postUserMessage(VWindow* window, int message, long long wParam, long long lParam) {
    QWidget* w = widgetOf(window);
    if (!w) return false;
    // Other numbers below 1024 are the toolkit's own.
    if (message < 1024 && (message < 992 || message > 1000)) return false;
    QCoreApplication::postEvent(w, new UserMessageEvent(message, wParam, lParam));
    return true;
}

bool vantrel::gui::deliverUserMessage(QObject* receiver, QEvent* e) {
    if (e->type() != UserMessageEvent::kind()) return false;
    auto* u = static_cast<UserMessageEvent*>(e);
    // A message whose receiver has no window is dropped, but still counts as handled.
    if (VWindow* w = windowOf(receiver)) w->userMessage(u->message, u->wParam, u->lParam);
    return true;
}

// Returns the timer's id, or 0 for a null timer, a negative time or a timer Qt could not start.
// The table does not own the timer, so killTimer() has to come before the VTimer is destroyed.
int VNotifier::setTimer(VTimer* timer, int ms) {
    if (!timer || ms < 0) return 0;
    // Precise timers: Qt's default coarse timers may fire up to 5% early, and
    // the progress dialog's 3000 ms delay must not come before its time.
    int id = state_->timerHost.startTimer(ms, Qt::PreciseTimer);
    if (id != 0) state_->timerHost.timers[id] = timer;
    return id;
}

void VNotifier::killTimer(int id) {
    auto& t = state_->timerHost.timers;
    // An id that is not in the table is ignored, so killing a timer twice does no harm to another.
    if (t.erase(id)) state_->timerHost.killTimer(id);
}

int VNotifier::timerCount() const {
    return static_cast<int>(state_->timerHost.timers.size());
}

void VNotifier::setHelpOpener(HelpOpener opener) {
    state_->helpOpener = std::move(opener);
}
const std::string& VNotifier::helpFile() const {
    return state_->helpFile;
}
void VNotifier::setHelpFile(const std::string& path) {
    state_->helpFile = path;
    // Looked up once, here: a help file that appears later is noticed only when the path is set
    // again. keyPath() relies on this flag for F1.
    state_->helpFileExists = QFileInfo::exists(QString::fromStdString(path));
}
bool VNotifier::helpMode() const {
    return state_->helpMode;
}
void VNotifier::setModalHook(ModalHook hook) {
    state_->modalHook = std::move(hook);
}
void VNotifier::setInputHook(InputHook hook) {
    state_->inputHook = std::move(hook);
}
int VNotifier::beepCount() const {
    return state_->beeps;
}

void VNotifier::beep() {
    ++state_->beeps;
    QApplication::beep();
}
