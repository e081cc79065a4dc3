#pragma once

class VWindow;
class XqMdiView;

// The mouse worked from the keyboard: the arrows move the cursor one
// screen pixel at a time, Shift with an arrow drags, Enter clicks. The
// system pointer is moved along; where the windowing system refuses that,
// the cursor goes on by itself. The pane under the cursor gets the presses,
// moves and releases it would have got from the mouse. Touching the real
// mouse puts the cursor where the pointer is.
class KeyboardMouse {
  public:
    KeyboardMouse() = default;

    // An arrow: (dx, dy) one of the four unit steps; shift starts or
    // continues a drag, no shift ends one. Nothing happens when the cursor
    // is over no pane of the active child.
    void MoveCursor(XqMdiView* active, int dx, int dy, int shift);
    // Ends a drag at the cursor, else clicks the pane under it.
    void EnterKey(XqMdiView* active);
    // A closing child's pane takes no more events.
    void ChildClosing(XqMdiView* child);

    void GetCursor(int& x, int& y);
    int IsDragging() const { return keyDragWindow != nullptr; }

  private:
    void SyncWithPointer();
    VWindow* ChildAtCursor(XqMdiView* active);
    void BeginKeyDrag(XqMdiView* child, VWindow* pane);
    void EndKeyDrag();
    void Send(VWindow* pane, int kind);

    int cursorX = 0, cursorY = 0;
    // Where the system pointer was when last looked at.
    int pointerX = 0, pointerY = 0;
    bool started = false;
    VWindow* keyDragWindow = nullptr;
    XqMdiView* keyDragChild = nullptr;
};
