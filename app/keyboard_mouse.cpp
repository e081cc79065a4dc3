/*
 * Turns key steps into mouse events for the pane under a cursor of its own. Each public action on
 * the cursor first syncs it with the system pointer, then finds the pane and sends events in that
 * pane's coordinates. A drag remembers its pane and child, so later moves and the release reach
 * the same pane wherever the cursor has gone.
 */
#include "app/keyboard_mouse.h"

#include "platform/views/gui/v_notifier.h"
#include "services/assertion.h"
#include "windows/xq_mdi_view.h"

namespace {

enum EventKind { kDown, kMove, kDragMove, kUp };

}  // namespace

void KeyboardMouse::SyncWithPointer() {
    int x = 0, y = 0;
    VNotifier::instance()->getCursorPos(x, y);
    // Compared with the pointer's last seen place, not with the cursor: a cursor that went on
    // alone is not pulled back until the pointer itself moves.
    if (!started || x != pointerX || y != pointerY) {
        cursorX = x;
        cursorY = y;
    }
    pointerX = x;
    pointerY = y;
    started = true;
}

void KeyboardMouse::GetCursor(int& x, int& y) {
    SyncWithPointer();
    x = cursorX;
    y = cursorY;
}

VWindow* KeyboardMouse::ChildAtCursor(XqMdiView* active) {
    return active ? active->PaneAtScreenPoint(cursorX, cursorY) : nullptr;
}

void KeyboardMouse::Send(VWindow* pane, int kind) {
    int x = cursorX, y = cursorY;
    pane->mapFromScreen(x, y);
    switch (kind) {
        case kDown:
            pane->mouseDown(x, y);
            break;
        case kMove:
            pane->mouseMove(x, y, 0);
            break;
        case kDragMove:
            pane->mouseMove(x, y, 1);
            break;
        default:
            pane->mouseUp(x, y);
            break;
    }
}

void KeyboardMouse::BeginKeyDrag(XqMdiView* child, VWindow* pane) {
    VANTREL_ASSERT(pane);
    keyDragWindow = pane;
    keyDragChild = child;
    Send(pane, kDown);
}

void KeyboardMouse::EndKeyDrag() {
    VANTREL_ASSERT(keyDragWindow);
    // The drag is over before the release goes out, so IsDragging is already false while the pane
    // handles it.
    VWindow* pane = keyDragWindow;
    keyDragWindow = nullptr;
    keyDragChild = nullptr;
    Send(pane, kUp);
}

void KeyboardMouse::MoveCursor(XqMdiView* active, int dx, int dy, int shift) {
    SyncWithPointer();
    VWindow* pane = ChildAtCursor(active);
    if (!pane && !keyDragWindow) return;
    // Press and release are both sent before the step, at the old position.
    if (shift && !keyDragWindow) BeginKeyDrag(active, pane);
    if (!shift && keyDragWindow) EndKeyDrag();
    cursorX += dx;
    cursorY += dy;
    // The pointer shows where the cursor is; where the windowing system
    // refuses to move it, the cursor goes on by itself.
    VNotifier::instance()->setCursorPos(cursorX, cursorY);
    // Read back, not assumed: after a refused move the next sync must not take the difference for
    // a moved mouse.
    VNotifier::instance()->getCursorPos(pointerX, pointerY);
    if (keyDragWindow)
        Send(keyDragWindow, kDragMove);
    else if (VWindow* under = ChildAtCursor(active))
        Send(under, kMove);
}

void KeyboardMouse::EnterKey(XqMdiView* active) {
    SyncWithPointer();
    if (keyDragWindow) {
        EndKeyDrag();
        return;
    }
    if (VWindow* pane = ChildAtCursor(active)) {
        Send(pane, kDown);
        Send(pane, kUp);
    }
}

void KeyboardMouse::ChildClosing(XqMdiView* child) {
    // The drag is dropped without a release to the pane.
    if (child && child == keyDragChild) {
        keyDragWindow = nullptr;
        keyDragChild = nullptr;
    }
}
