/*
 * Drives the notifier with synthetic keys, clicks, timers and dialogs, and checks what reaches the
 * windows and what the loop swallows on the way. The small recording views and the counter turn
 * each delivery into a number or a stored code, so a test sends input, drains the loop where
 * delivery is queued, and compares. Modal cases install their dialog handler first, because
 * runModal does not return until that handler has stopped the dialog. The notifier is one object
 * shared by all these tests, so keys, hooks, switches and the exit code that a test sets are put
 * back before it ends.
 */
#include "platform/views/gui/v_notifier.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include <unistd.h>

#include <stdexcept>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/detail/menu_impl.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/v_dialog.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/views/gui/v_timer.h"
#include "platform/views/gui/v_view.h"
#include "platform/views/gui/v_wait_cursor.h"
#include "platform/testing/scripted_user.h"

namespace t = vantrel::testing;

namespace {

// A view that records the events it receives.
class Recorder : public VView {
  public:
    Recorder(VWindow* parent) : VView(VFrame(0, 0, 200, 100), parent) {}
    int mouseDown(int x, int y) override {
        ++downs;
        lastX = x;
        lastY = y;
        return 1;
    }
    int mouseUp(int x, int y) override {
        ++ups;
        return 1;
    }
    int mouseMove(int x, int y, int b) override {
        ++moves;
        return 1;
    }
    int mouseEnter(int b) override {
        ++enters;
        return 1;
    }
    int mouseExit(int b) override {
        ++exits;
        return 1;
    }
    int key(int code, char ch) override {
        lastKey = code;
        lastChar = ch;
        return 1;
    }
    int command(int id) override {
        lastCommand = id;
        return 1;
    }
    int lastCommand = 0;
    // A null text means that no item is highlighted. It is stored as "<idle>" because a
    // std::string cannot be built from a null pointer, and so that the order of texts and
    // clearings stays visible in the list.
    int menuSelected(const char* text) override {
        menuTexts.push_back(text ? text : "<idle>");
        return 1;
    }
    std::vector<std::string> menuTexts;
    // Keeps just the latest message, so a test that posts several learns from it which one arrived
    // last.
    int userMessage(int m, long long w, long long l) override {
        lastMessage = m;
        lastW = w;
        return 1;
    }
    // Answers 0 for the first failPaints calls and 1 afterwards. With failPaints = 1 the first
    // call compares 1 > 1 and asks for a repaint, the second compares 2 > 1 and is done; with the
    // default 0 the first paint already succeeds.
    int paint() override {
        if (VNotifier::instance()->paintRect()) ++paintsWithRect;
        ++paints;
        return paints > failPaints ? 1 : 0;
    }
    int lastMessage = 0, paintsWithRect = 0;
    long long lastW = 0;
    int downs = 0, ups = 0, moves = 0, enters = 0, exits = 0, paints = 0, failPaints = 0;
    // Zero in lastKey stands for "no key arrived yet", which the tests use to show that a key was
    // swallowed; lastX and lastY start at -1 because 0 is a valid coordinate.
    int lastX = -1, lastY = -1, lastKey = 0;
    char lastChar = 0;
};

// A shown window with a recording view in its upper left corner, 200 by 100 pixels. The window
// must stay declared before the view, since members are initialised in that order and the view
// takes the window as its parent. The drain handles the messages caused by showing, so that they
// do not mix with the input of the test.
struct Top {
    VWindow window{VFrame(10, 10, 300, 200), nullptr};
    Recorder* view = new Recorder(&window);
    Top() {
        window.show();
        t::drain();
    }
};

QWidget* widgetOfForTest(VWindow* w) {
    return vantrel::gui::widgetOf(w);
}

// The target of registered keys and timers. RegisterKey stores the plain address of its client, so
// a counter on the stack must outlive the registration; this is why the tests unregister their
// keys before they return.
struct Counter {
    int n = 0;
    void hit() { ++n; }
};

}  // namespace

// The low bits hold the virtual key and the high bits what is held: 0x8000 the left button, 0x4000
// Shift, 0x2000 Ctrl, 0x1000 Alt, 0x0800 Caps Lock. Shift, Ctrl and Alt together with 'A' (0x41)
// give 0x7041.
TEST(VNotifier, KeyCodesCarryModifierBits) {
    Top top;
    VNotifier::instance()->setFocusTo(top.view);
    struct Case {
        int vk;
        int mods;
        bool leftHeld;
        bool caps;
        int code;
    } cases[] = {
        {'A', 0, false, false, 'A'},
        {'A', t::kShift, false, false, 0x4000 | 'A'},
        {'A', t::kCtrl, false, false, 0x2000 | 'A'},
        {'A', t::kAlt, false, false, 0x1000 | 'A'},
        {'A', t::kShift | t::kCtrl | t::kAlt, false, false, 0x7000 | 'A'},
        {'A', 0, true, false, 0x8000 | 'A'},
        {'A', 0, false, true, 0x0800 | 'A'},
        {kVkF6, t::kCtrl, true, true, 0x8000 | 0x2000 | 0x0800 | kVkF6},
        // A modifier's own key gets no bit of its own.
        {kVkShift, t::kShift, false, false, kVkShift},
        {kVkControl, t::kCtrl, false, false, kVkControl},
        {kVkCapital, 0, false, true, kVkCapital},
    };
    // The button and Caps Lock go down before the key under test and come up after it, so each
    // case starts with nothing held. The code is compared right after the press, when lastKey no
    // longer shows the Caps Lock press that came before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.vk << ", modifiers " << c.mods);
        if (c.leftHeld) t::mouseDown(top.view, 5, 5);
        if (c.caps) t::keyDown(top.view, kVkCapital);
        t::keyDown(top.view, c.vk, c.mods);
        EXPECT_EQ(top.view->lastKey, c.code) << "vk " << c.vk;
        t::keyUp(top.view, c.vk, c.mods);
        if (c.caps) t::keyUp(top.view, kVkCapital);
        if (c.leftHeld) t::mouseUp(top.view, 5, 5);
    }
    t::keyDown(top.view, 'B', t::kShift);
    EXPECT_EQ(top.view->lastChar, 'B');
}

TEST(VNotifier, RegisteredKeysMatchAllBitsAndReplace) {
    Top top;
    VNotifier* n = VNotifier::instance();
    n->setFocusTo(top.view);
    Counter a, b;
    // The registered code is 0x2000 | 0x4B = 0x204B, and a press must produce exactly this number
    // to match.
    n->RegisterKey(kKeyCtrl | 'K', &Counter::hit, &a);
    t::typeKey(top.view, 'K', t::kCtrl);
    EXPECT_EQ(a.n, 1);
    EXPECT_EQ(top.view->lastKey, 0) << "a registered key does not reach the window";
    // Left button or Caps Lock held: no match.
    t::mouseDown(top.view, 3, 3);
    // The held left button makes the code 0xA04B, and the Caps Lock press below makes it 0x284B;
    // neither equals 0x204B, so the counter stays at 1.
    t::typeKey(top.view, 'K', t::kCtrl);
    t::mouseUp(top.view, 3, 3);
    t::keyDown(top.view, kVkCapital);
    t::typeKey(top.view, 'K', t::kCtrl);
    t::keyUp(top.view, kVkCapital);
    EXPECT_EQ(a.n, 1);
    // Re-registering replaces; code 0 is ignored.
    n->RegisterKey(kKeyCtrl | 'K', &Counter::hit, &b);
    n->RegisterKey(0, &Counter::hit, &b);
    t::typeKey(top.view, 'K', t::kCtrl);
    EXPECT_EQ(a.n, 1);
    EXPECT_EQ(b.n, 1);
    n->UnregisterKey(kKeyCtrl | 'K');
    t::typeKey(top.view, 'K', t::kCtrl);
    EXPECT_EQ(b.n, 1);
    // The unmatched presses above may have left another code in lastKey; finding exactly Ctrl+K
    // here shows that the last press went to the view once the registration was gone.
    EXPECT_EQ(top.view->lastKey, kKeyCtrl | 'K');
}

// Runs one modal loop inside the handler of another, then checks that each loop gives back the
// enable states and the key table it found.
TEST(VNotifier, NestedModalsRestoreEnableStatesAndKeyTables) {
    Top top;
    // Disabled before the first loop starts: leaving a loop must restore the earlier state of a
    // window, not simply enable everything.
    VWindow disabledBefore(VFrame(400, 10, 50, 50), nullptr);
    disabledBefore.show();
    disabledBefore.disable();
    VNotifier* n = VNotifier::instance();
    Counter keyHits;
    n->RegisterKey(kKeyCtrl | 'J', &Counter::hit, &keyHits);

    t::ScriptedUser user;
    // The flags carry findings out of the handlers, to be checked after both loops have ended.
    // innerSawOuterDisabled is set without a condition, so it records that the inner handler ran;
    // the outer dialog's state goes into outerDisabledDuringInner.
    bool innerSawOuterDisabled = false, outerDisabledDuringInner = false;
    bool mainDisabledAfterInner = false, alt6Swallowed = false;
    user.onDialog("TESTALLCONTROLS", [&](t::DialogDriver& d) {
        EXPECT_FALSE(top.window.isEnabled());
        // Registered keys do not act inside a dialog without keys; Alt+F6
        // and Alt+F8 are swallowed with a beep.
        t::typeKey(d.dialog(), 'J', t::kCtrl);
        // Compared as a difference, since the beep count runs on from earlier swallowed keys: two
        // swallowed presses must add exactly 2.
        int beeps = n->beepCount();
        t::typeKey(d.dialog(), kVkF6, t::kAlt);
        t::typeKey(d.dialog(), kVkF8, t::kAlt);
        alt6Swallowed = n->beepCount() == beeps + 2;
        VDialog inner("TestInner", d.dialog());
        // The handler is named in another letter case than the dialog "TestInner" and must still
        // be found, so dialog names match without regard to case.
        user.onDialog("testinner", [&](t::DialogDriver& in) {
            innerSawOuterDisabled = true;
            outerDisabledDuringInner = !d.dialog()->isEnabled();
            in.dialog()->stop();
        });
        // Blocks here until the inner handler stops its dialog. The outer loop is still running
        // afterwards, so the outer dialog must be usable again while the main window stays
        // disabled.
        inner.runModal();
        EXPECT_TRUE(d.dialog()->isEnabled());
        EXPECT_FALSE(d.dialog()->isHidden());
        mainDisabledAfterInner = !top.window.isEnabled();
        // Ends the outer loop; without it outer.runModal() below would not return.
        d.dialog()->stop();
    });
    VDialog outer("TESTALLCONTROLS", &top.window);
    outer.runModal();
    EXPECT_TRUE(innerSawOuterDisabled);
    EXPECT_TRUE(outerDisabledDuringInner);
    EXPECT_TRUE(mainDisabledAfterInner);
    EXPECT_TRUE(alt6Swallowed);
    EXPECT_EQ(keyHits.n, 0);
    EXPECT_TRUE(top.window.isEnabled());
    EXPECT_FALSE(disabledBefore.isEnabled()) << "a window disabled before stays disabled";
    EXPECT_TRUE(outer.isHidden());
    EXPECT_FALSE(n->inModal());
    // Back in the main loop the registered key acts again.
    n->setFocusTo(top.view);
    t::typeKey(top.view, 'J', t::kCtrl);
    EXPECT_EQ(keyHits.n, 1);
    n->UnregisterKey(kKeyCtrl | 'J');
}

// A window that is none of the program's (the help viewer, standing in for
// a help program) stays usable beside a modal dialog.
TEST(VNotifier, ModalLoopsLeaveForeignWindowsAlone) {
    Top top;
    // A bare QWidget with no VWindow behind it, which the modal loop must pass over when it
    // disables the program's windows.
    QWidget foreign;
    foreign.resize(50, 50);
    foreign.show();
    bool foreignUsable = false, mainDisabled = false;
    t::ScriptedUser user;
    user.onDialog("TESTINNER", [&](t::DialogDriver& d) {
        // Asked inside the handler, because the enable states are restored as soon as the loop
        // ends.
        foreignUsable = !vantrel::gui::isWindowDisabled(&foreign);
        mainDisabled = !top.window.isEnabled();
        d.dialog()->stop();
    });
    VDialog dlg("TESTINNER", &top.window);
    dlg.runModal();
    EXPECT_TRUE(foreignUsable);
    EXPECT_TRUE(mainDisabled);
}

TEST(VNotifier, AFirstKeyRegisteredDuringAModalLoopActsAfterIt) {
    Top top;
    VNotifier* n = VNotifier::instance();
    vantrel::gui::NotifierState* s = n->state();
    // Takes the global key table away to reproduce the state before the first registration. The
    // current table is a plain pointer to the same object and has to be cleared with it; the old
    // table lives on in saved.
    auto saved = std::move(s->globalKeys);
    s->currentKeys = nullptr;
    Counter hits;
    t::ScriptedUser user;
    user.onDialog("TESTINNER", [&](t::DialogDriver& d) {
        // Creates the global table while a dialog without keys is running. It must not become the
        // current table yet, or the main window's keys would act inside the dialog.
        n->RegisterKey(kKeyCtrl | 'G', &Counter::hit, &hits);
        EXPECT_EQ(n->currentKeys(), nullptr);
        d.dialog()->stop();
    });
    VDialog dlg("TESTINNER", &top.window);
    dlg.runModal();
    // Equality alone would also hold if both were null; the key press below shows that the new
    // table is really in use.
    EXPECT_EQ(n->currentKeys(), n->globalKeys());
    n->setFocusTo(top.view);
    t::typeKey(top.view, 'G', t::kCtrl);
    EXPECT_EQ(hits.n, 1);
    // Replaces the table made during this test, which also drops the registration pointing at the
    // local counter. The current pointer still refers to the replaced table, so it must be set
    // again afterwards.
    s->globalKeys = std::move(saved);
    s->currentKeys = s->globalKeys.get();
}

// A modeless dialog runs in the main loop, where the global key table is active. Down and Tab
// pressed in its edit line must stay with the dialog even though Down is registered, while Ctrl+U
// still goes to the table.
TEST(VNotifier, TheModelessDialogKeepsItsNavigationKeys) {
    Top top;
    VNotifier* n = VNotifier::instance();
    Counter arrows, other;
    n->RegisterKey(kVkDown, &Counter::hit, &arrows);
    n->RegisterKey(kKeyCtrl | 'U', &Counter::hit, &other);
    VDialog dlg("TESTINNER", &top.window);
    auto* edit = new VEditLine(201, &dlg);
    dlg.showModeless();
    n->setFocusTo(edit);
    t::typeKey(edit, kVkDown);
    t::typeKey(edit, kVkTab);
    EXPECT_EQ(arrows.n, 0);
    t::typeKey(edit, 'U', t::kCtrl);
    EXPECT_EQ(other.n, 1) << "other keys still reach the key table";
    // With the focus back in the main view the same Down key reaches its registration, so it was
    // the dialog that held it back.
    n->setFocusTo(top.view);
    t::typeKey(top.view, kVkDown);
    EXPECT_EQ(arrows.n, 1);
    n->UnregisterKey(kVkDown);
    n->UnregisterKey(kKeyCtrl | 'U');
}

TEST(VNotifier, DialogWithOwnKeysUsesThemInItsLoop) {
    Top top;
    Counter own;
    t::ScriptedUser user;
    user.onDialog("TESTINNER", [&](t::DialogDriver& d) {
        t::typeKey(d.dialog(), kVkF4, t::kShift);
        d.dialog()->stop();
    });
    VDialog dlg("TESTINNER", &top.window);
    // Added before runModal, which makes the dialog's own table the current one for the length of
    // its loop.
    dlg.keys().add(int(kKeyShift) | kVkF4, [&] { own.hit(); });
    dlg.runModal();
    EXPECT_EQ(own.n, 1);
}

TEST(VNotifier, BusyStateDropsClicksAndEndsOnEveryExit) {
    Top top;
    VNotifier* n = VNotifier::instance();
    n->beginWait();
    n->beginWait();
    EXPECT_TRUE(n->isBusy());
    EXPECT_EQ(n->overrideCursor(), VNotifier::wait);
    // A click during the busy state is dropped, not kept for later: after endWait the count is 1
    // and lastY is 12, the second click's position, where a late delivery would have shown this
    // one at 10.
    t::click(top.view, 10, 10);
    EXPECT_EQ(top.view->downs, 0);
    // Calls do not nest: one endWait ends the busy state.
    EXPECT_EQ(n->endWait(), n);
    EXPECT_FALSE(n->isBusy());
    EXPECT_EQ(n->overrideCursor(), -1);
    t::click(top.view, 10, 12);
    EXPECT_EQ(top.view->downs, 1);
    EXPECT_EQ(top.view->lastY, 12);

    // A handler that throws leaves the busy state too.
    try {
        // The destructor of the wait cursor ends the busy state while the exception unwinds the
        // block, before the handler is entered. The click inside is dropped, so downs is still 1
        // at the end.
        VWaitCursor busy;
        t::click(top.view, 10, 10);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(n->isBusy());
    EXPECT_EQ(n->overrideCursor(), -1);
    EXPECT_EQ(top.view->downs, 1);
}

// A busy spell ends the capture it was given, and only that: a window that
// holds the mouse of its own keeps it.
TEST(VNotifier, EndingTheBusyStateReleasesOnlyTheCaptureItTook) {
    Top top;
    VWindow other(VFrame(320, 10, 100, 100), nullptr);
    other.show();
    t::drain();
    VNotifier* n = VNotifier::instance();
    // The view holds the mouse by its own request. A busy state begun without a window takes no
    // capture, so ending it must leave this one in place, for the direct calls and for VWaitCursor
    // alike.
    n->captureMouse(top.view);
    n->beginWait();
    n->endWait();
    EXPECT_EQ(n->mouseCapture(), top.view);
    { VWaitCursor busy; }
    EXPECT_EQ(n->mouseCapture(), top.view);

    // Begun on a window, the busy state moves the capture there. Ending it releases the mouse
    // altogether: the capture does not go back to the view that held it before.
    n->beginWaitOn(&other);
    EXPECT_EQ(n->mouseCapture(), &other);
    n->endWait();
    EXPECT_EQ(n->mouseCapture(), nullptr);
    n->releaseCapture();
}

TEST(VNotifier, InputHookSwallowsInputWhileItAnswersTrue) {
    Top top;
    VNotifier* n = VNotifier::instance();
    bool swallow = true;
    // The hook reads swallow by reference, so changing the variable takes effect at the next input
    // without installing the hook again. It must be removed before the variable goes out of scope.
    n->setInputHook([&swallow] { return swallow; });
    t::click(top.view, 10, 10);
    EXPECT_EQ(top.view->downs, 0);
    swallow = false;
    t::click(top.view, 10, 10);
    EXPECT_EQ(top.view->downs, 1);
    n->setInputHook(nullptr);
    t::click(top.view, 10, 10);
    EXPECT_EQ(top.view->downs, 2);
}

// The cursor shown: hidden (show count below 0) over everything, then the
// help cursor, then the override cursor, else each window's own.
TEST(VNotifier, HiddenCursorHelpCursorAndOverrideCursorStack) {
    VNotifier* n = VNotifier::instance();
    // Qt answers a null pointer when no override cursor is set; -1 stands for that here.
    auto shown = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? int(c->shape()) : -1;
    };
    n->showCursor(0);
    n->showCursor(0);
    // The show count starts at 0 and each hide takes one away. It needs as many shows to return:
    // the first brings it to -1, still hidden, and the second to 0, where the wait cursor set
    // meanwhile appears.
    EXPECT_EQ(n->cursorShowCount(), -2);
    EXPECT_EQ(shown(), int(Qt::BlankCursor));
    n->beginWait();
    EXPECT_EQ(shown(), int(Qt::BlankCursor));
    n->showCursor(1);
    EXPECT_EQ(shown(), int(Qt::BlankCursor));
    n->showCursor(1);
    EXPECT_EQ(shown(), int(Qt::WaitCursor));
    n->setCursor(VNotifier::sizeNS);
    EXPECT_EQ(shown(), int(Qt::SizeVerCursor));
    // Clears the override cursor even though setCursor has replaced the wait shape during the busy
    // state, so nothing is left for restoreCursor to undo.
    n->endWait();
    EXPECT_EQ(shown(), -1);
    n->restoreCursor();
    EXPECT_EQ(shown(), -1);
}

TEST(VNotifier, MouseMovesOnlyWhenEnabledWithEnterAndExit) {
    Top top;
    VNotifier* n = VNotifier::instance();
    n->enableMouseMoves(0);
    t::mouseMove(top.view, 20, 20);
    EXPECT_EQ(top.view->moves, 0);
    // Enter and exit are reported even while move events are switched off; the switch governs
    // mouseMove alone.
    EXPECT_EQ(top.view->enters, 1);
    n->enableMouseMoves(1);
    t::mouseMove(top.view, 21, 20);
    EXPECT_EQ(top.view->moves, 1);
    // The point lies in the window but outside the view, which is 200 wide and 100 high, so the
    // view gets its exit and no further move.
    t::mouseMove(&top.window, 250, 150);
    EXPECT_EQ(top.view->exits, 1);
    n->enableMouseMoves(0);
    // The main view's names for the switches.
    n->setMouseMoveEvents(1);
    t::mouseMove(top.view, 22, 20);
    EXPECT_EQ(top.view->moves, 2);
    n->setMouseMoveEvents(0);
    EXPECT_EQ(n->preFilter(), 0);
    n->setPreFilter(1);
    EXPECT_EQ(n->preFilter(), 1);
    n->setPreFilter(0);
}

TEST(VNotifier, PaintReturningZeroIsPaintedAgainAndPaintRectIsValidInside) {
    VWindow window(VFrame(10, 10, 300, 200), nullptr);
    auto* view = new Recorder(&window);
    // Must be set before the window is shown, since painting starts then. This is why the test
    // builds its window itself instead of using Top, which shows it at once.
    view->failPaints = 1;
    EXPECT_EQ(VNotifier::instance()->paintRect(), nullptr);
    window.show();
    // Gives the repeated paint up to five rounds of the loop. The check below asks for at least 2
    // paints, since the windowing system may ask for more of its own accord.
    for (int i = 0; i < 5 && view->paints < 2; ++i) t::drain();
    EXPECT_GE(view->paints, 2);
    EXPECT_EQ(view->paintsWithRect, view->paints);
}

TEST(VNotifier, UserMessagesArriveThroughTheLoop) {
    Top top;
    VNotifier* n = VNotifier::instance();
    // 1024 + 5 = 1029 lies in the user range and 995 among the DDE numbers, so both are accepted;
    // 512 is in neither range and is refused without being posted.
    EXPECT_TRUE(n->postUserMessage(top.view, 1024 + 5, 77, 0));
    EXPECT_TRUE(n->postUserMessage(top.view, 995, 1, 2));
    EXPECT_FALSE(n->postUserMessage(top.view, 512, 1, 2));
    // Posting does not call the window; delivery waits for the loop. The drain then delivers in
    // posting order, so 995 with parameter 1 is what remains recorded.
    EXPECT_EQ(top.view->lastMessage, 0);
    t::drain();
    EXPECT_EQ(top.view->lastMessage, 995);
    EXPECT_EQ(top.view->lastW, 1);
}

TEST(VNotifier, TimersTickThroughTheLoopAndStop) {
    Counter c;
    VTimer timer(&c, &Counter::hit);
    ASSERT_TRUE(timer.start(1, true));
    EXPECT_EQ(VNotifier::instance()->timerCount(), 1);
    // Waits for three ticks but gives up after 200 rounds of 2 ms, so a timer that does not tick
    // fails the check instead of hanging the test.
    for (int i = 0; i < 200 && c.n < 3; ++i) {
        usleep(2000);
        t::drain();
    }
    EXPECT_GE(c.n, 3);
    timer.stop();
    // After stop() the count must stand still, even when a tick was already due during the sleep.
    int n = c.n;
    usleep(5000);
    t::drain();
    EXPECT_EQ(c.n, n);
    EXPECT_EQ(VNotifier::instance()->timerCount(), 0);
    // One-shot.
    VTimer once(&c, &Counter::hit);
    once.start(1, false);
    for (int i = 0; i < 100 && once.isRunning(); ++i) {
        usleep(2000);
        t::drain();
    }
    EXPECT_FALSE(once.isRunning());
    EXPECT_EQ(c.n, n + 1);
    // A timer whose callback deletes it (a splash window closing itself).
    auto* self = new VTimer;
    bool gone = false;
    self->setCallback([&] {
        delete self;
        gone = true;
    });
    ASSERT_TRUE(self->start(1, false));
    for (int i = 0; i < 100 && !gone; ++i) {
        usleep(2000);
        t::drain();
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(VNotifier::instance()->timerCount(), 0);
}

TEST(VNotifier, PointerWarpingMovesOrDoesNothing) {
    VNotifier* n = VNotifier::instance();
    int x0, y0;
    n->getCursorPos(x0, y0);
    bool moved = n->setCursorPos(x0 + 7, y0 + 5);
    int x, y;
    n->getCursorPos(x, y);
    // Some windowing systems do not let a program move the pointer. Then setCursorPos answers
    // false and the position must be unchanged; both outcomes pass.
    if (moved)
        EXPECT_EQ(x, x0 + 7);
    else
        EXPECT_EQ(x, x0);
    int w, h;
    n->screenSize(w, h);
    EXPECT_GT(w, 0);
    Top top;
    // The point is given in view coordinates and converted in place to screen coordinates. It lies
    // inside both the window and its view, and the view must be found as the innermost.
    int sx = 20, sy = 20;
    top.view->mapToScreen(sx, sy);
    EXPECT_EQ(n->windowFromPoint(sx, sy), top.view);
    EXPECT_GT(h, 0);
}

TEST(VNotifier, RunEndsWithTheExitCodeWhenTheLastTopLevelWindowGoes) {
    VNotifier* n = VNotifier::instance();
    auto* w = new VWindow(VFrame(0, 0, 50, 50), nullptr);
    w->show();
    // Set before the loop starts: the quit caused by deleting the last window carries this code,
    // and run() answers it.
    n->setExitCode(3);
    VTimer timer;
    // run() blocks, so the window has to be deleted from inside the loop, by a timer.
    timer.setCallback([&] { delete w; });
    ASSERT_TRUE(timer.start(1, false));
    EXPECT_EQ(n->run(), 3);
    n->setExitCode(0);
    // Outside run() the end of the last window posts nothing that would
    // end a later loop.
    auto* other = new VWindow(VFrame(0, 0, 50, 50), nullptr);
    delete other;
    t::ScriptedUser user;
    // Pressing button 2 calls its click handler, which stops the dialog. Had the deletion above
    // left a quit message waiting, this loop would be the one to receive it.
    user.onDialog("TESTINNER", [](t::DialogDriver& d) { d.press(2); });
    VDialog dlg("TESTINNER", nullptr);
    VButton cancel(2, &dlg);
    cancel.uponClick([&] { dlg.stop(); });
    dlg.runModal();
    EXPECT_TRUE(dlg.isHidden());
}

namespace {
struct Focused : VView {
    Focused(VWindow* p, int x) : VView(VFrame(x, 0, 50, 50), p) {}
    int givenFocus() override { return ++given; }
    int lostFocus() override { return ++lost; }
    int given = 0, lost = 0;
};
}  // namespace

TEST(VNotifier, FocusMovesTellBothWindows) {
    VWindow top(VFrame(0, 0, 300, 100), nullptr);
    auto* a = new Focused(&top, 0);
    auto* b = new Focused(&top, 60);
    auto* edit = new VEditLine(VFrame(120, 0, 80, 20), &top);
    top.show();
    top.bringToTop();
    t::drain();
    VNotifier* n = VNotifier::instance();
    EXPECT_EQ(n->setFocusTo(a), 1);
    EXPECT_EQ(a->given, 1);
    n->setFocusTo(b);
    EXPECT_EQ(a->lost, 1);
    EXPECT_EQ(b->given, 1);
    EXPECT_EQ(n->focusWindow(), b);
    // A control taking the focus: the view loses it, and gets it back when
    // it is clicked.
    if (!widgetOfForTest(&top)->isActiveWindow()) GTEST_SKIP() << "no active window here";
    // Moves the focus through Qt itself, past setFocusTo, so the view must hear of the loss from
    // the focus event.
    widgetOfForTest(edit)->setFocus();
    t::drain();
    EXPECT_EQ(b->lost, 1);
    t::click(b, 5, 5);
    EXPECT_EQ(b->given, 2);
    // A window made without a frame or parent has no native window, so it cannot take the focus
    // and the answer is 0.
    VWindow none;
    EXPECT_EQ(n->setFocusTo(&none), 0);
}

namespace {
struct Scrolled : VView {
    explicit Scrolled(VWindow* p) : VView(VFrame(0, 0, 200, 150), p) {}
    int lineDown() override { return ++downs; }
    int pageUp() override { return ++pageUps; }
    int thumbTracking(int pos) override {
        tracked = pos;
        return 1;
    }
    int downs = 0, pageUps = 0, tracked = -1;
};
}  // namespace

TEST(VWindow, ScrollBarsOfAViewCallItsScrollOperations) {
    VWindow top(VFrame(0, 0, 200, 150), nullptr);
    auto* v = new Scrolled(&top);
    top.show();
    int w0, h0;
    v->getClientSize(w0, h0);
    v->setScrollBars(true, false);
    v->setScrollRange(true, 0, 100);
    v->setScrollSteps(true, 1, 20);
    v->setScrollFactor(4);
    int w, h;
    v->getClientSize(w, h);
    // The vertical bar takes its room from the width of the client area and leaves the height
    // alone.
    EXPECT_LT(w, w0);
    EXPECT_EQ(h, h0);
    auto* bar = static_cast<QScrollBar*>(v->impl()->vbar.data());
    ASSERT_NE(bar, nullptr);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // The bar works in its own units and the view is told the position times the scroll factor: 10
    // * 4 = 40.
    bar->setSliderPosition(10);
    bar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(v->downs, 1);
    EXPECT_EQ(v->pageUps, 1);
    EXPECT_EQ(v->tracked, 40);
    v->setScrollPos(true, 30);
    // 30 is not a multiple of the factor 4, so this also shows that a position that is set comes
    // back unrounded.
    EXPECT_EQ(v->getScrollPos(true), 30);
}

// The loop's own help, with a help file named after the program: F1 opens
// it, Shift+F1 enters help mode, where a click or a menu command opens a
// topic instead of acting and Escape leaves; without the file F1 is an
// ordinary key.
TEST(VNotifier, HelpModeOfTheLoopsOwnHelpFile) {
    Top top;
    VNotifier* n = VNotifier::instance();
    vantrel::gui::NotifierState* s = n->state();
    std::vector<int> opened;
    bool hadFile = s->helpFileExists;
    // Set by hand so that the test needs no help file on disk. The earlier value is put back at
    // the end, and the opener below just records the contexts it is asked for.
    s->helpFileExists = true;
    s->helpContext = 0;
    n->setHelpOpener([&](const std::string&, int context) {
        opened.push_back(context);
        return true;
    });
    n->setFocusTo(top.view);
    VPopupMenu popup("Tools");
    popup.setOwner(top.view);
    VMenuItem* item = popup.addItem(9201, "Measure");
    item->setHelpContext(77);

    t::typeKey(top.view, kVkF1);
    EXPECT_EQ(opened, std::vector<int>{0});
    EXPECT_EQ(top.view->lastKey, 0);
    t::typeKey(top.view, kVkF1, t::kShift);
    // A second Shift+F1 does not switch help mode off again; Escape, a click or a menu command
    // leaves it.
    t::typeKey(top.view, kVkF1, t::kShift);
    EXPECT_TRUE(n->helpMode());
    t::typeKey(top.view, kVkEscape);
    EXPECT_FALSE(n->helpMode());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the help cursor goes";
    EXPECT_EQ(top.view->lastKey, 0);

    t::typeKey(top.view, kVkF1, t::kShift);
    // In help mode the item opens its own topic 77 instead of sending its command, and the mode
    // ends with it, so the second fire() below sends 9201 as usual.
    item->fire();
    EXPECT_EQ(top.view->lastCommand, 0);
    EXPECT_EQ(opened.back(), 77);
    EXPECT_FALSE(n->helpMode());
    item->fire();
    EXPECT_EQ(top.view->lastCommand, 9201);

    t::typeKey(top.view, kVkF1, t::kShift);
    // Both the press and the release are swallowed, though the press already opens the topic;
    // otherwise the view would get a release without a press. This is the third topic, after F1
    // and the menu item.
    t::click(top.view, 10, 10);
    EXPECT_EQ(top.view->downs, 0);
    EXPECT_EQ(top.view->ups, 0) << "the release belongs to the help-mode click";
    EXPECT_EQ(opened.size(), 3u);
    t::click(top.view, 10, 10);
    EXPECT_EQ(top.view->ups, 1);
    EXPECT_FALSE(n->helpMode());
    t::typeKey(top.view, kVkF1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // An open menu keeps its keys; F1 there opens the highlighted item's
    // topic.
    Counter downs;
    n->RegisterKey(kVkDown, &Counter::hit, &downs);
    QMenu* menu = popup.impl()->menu.get();
    menu->popup(QPoint(30, 30));
    t::drain();
    if (QApplication::activePopupWidget() == menu) {
        // Sets the topic by hand in place of highlighting the item. The keys go straight to the Qt
        // menu, because the open popup is what holds the keyboard.
        s->helpContext = 77;
        for (int key : {int(Qt::Key_Down), int(Qt::Key_F1)}) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(menu, &down);
        }
        EXPECT_EQ(downs.n, 0);
        EXPECT_EQ(opened.back(), 77);
        // The F1 before the menu opened the fourth topic and the F1 inside it the fifth. Down
        // stayed with the menu, so its registered key did not fire.
        EXPECT_EQ(opened.size(), 5u);
        menu->close();
    } else {
        ADD_FAILURE() << "the menu did not open";
    }
    n->UnregisterKey(kVkDown);

    s->helpFileExists = false;
    t::typeKey(top.view, kVkF1, t::kShift);
    EXPECT_FALSE(n->helpMode());
    EXPECT_EQ(top.view->lastKey, int(kKeyShift) | kVkF1);
    EXPECT_EQ(opened.size(), 5u);
    s->helpFileExists = hadFile;
    n->setHelpOpener(nullptr);
}

namespace {

// The status text of the highlighted item goes when the menu closes.
TEST(VNotifier, AClosedMenuTakesItsItemsStatusTextAway) {
    Top top;
    VPopupMenu popup("File");
    popup.setOwner(top.view);
    popup.addItem(9202, "Open")->setStatusText("Open an existing project.");
    QMenu* menu = popup.impl()->menu.get();
    menu->popup(QPoint(30, 30));
    t::drain();
    // Nothing below means anything unless the menu is really open, so the test stops here if it is
    // not.
    ASSERT_EQ(QApplication::activePopupWidget(), menu);
    menu->actions().front()->hover();
    EXPECT_EQ(top.view->menuTexts, std::vector<std::string>{"Open an existing project."});
    menu->close();
    t::drain();
    // Compares the whole list, so a second clearing or a repeated text would fail as well; the
    // last entry is the null text sent after the close.
    EXPECT_EQ(top.view->menuTexts,
              (std::vector<std::string>{"Open an existing project.", "<idle>"}));
}

}  // namespace
