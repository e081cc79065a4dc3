#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/views/gui/v_frame.h"
#include "platform/views/v_object.h"
#include "platform/views/gui/v_rect.h"

class VBrush;
class VKeyTable;
class VMouseCursor;
class VPopupMenu;

namespace vantrel::gui {
struct WindowImpl;
}

// The base of every window. A window object stands for one native window
// (a Qt widget) and receives its events through the event operations below;
// each returns nonzero when it handled the event.
//
// A window deletes the child window objects still on its child list when it
// is deleted; a child deleted first takes itself off its parent's list.
class VWindow : public VObject {
    VANTREL_CLASS(VWindow)

  public:
    // An object without a native window.
    VWindow();
    // A child window at the frame in the parent (top-level when the parent is null). Styles, added:
    // 0 plain, 1 a thin border, 32 a title bar showing the title (a press on it does nothing).
    VWindow(const VFrame& frame, VWindow* parent, int style = 0);
    virtual ~VWindow();
    VWindow(const VWindow&) = delete;
    VWindow& operator=(const VWindow&) = delete;

    bool hasNativeWindow() const;

    // --- family
    VWindow* getParent() const { return parent_; }
    // The child window objects, in creation order.
    const std::vector<VWindow*>& children() const { return children_; }
    // Moves the window (and its native window) under another parent.
    void setParent(VWindow* parent);

    // --- visibility and state
    void show();
    void hide();
    bool isHidden() const;
    void enable();
    // A disabled child window the program draws into lets the mouse through
    // to its parent.
    void disable();
    void enable(bool on) { on ? enable() : disable(); }
    bool isEnabled() const;
    void bringToTop();
    void setTitle(const std::string& title);
    std::string getTitle() const;
    // The text that pops up while the mouse rests on the window.
    void setToolTip(const std::string& text);
    std::string toolTip() const;
    // The help topic of the window for F1 and help mode: the string number
    // of the topic's keyword; 0 (none) leaves it to the window around it.
    void setHelpContext(int context) { helpContext_ = context; }
    int helpContext() const { return helpContext_; }

    // --- geometry (pixels)
    void setFrame(const VFrame& frame);
    const VFrame& frame() const { return frame_; }
    void move(int x, int y);
    void resize(int w, int h);
    void moveResize(int x, int y, int w, int h);
    // The smallest size the user can drag the window to, and that resize
    // and moveResize keep to; 0 by 0 lifts it.
    void setMinimumSize(int w, int h);
    // Position and size relative to the parent's client area (screen for a
    // top-level window, where the position is that of the outer frame).
    void getRel(int& x, int& y, int& w, int& h) const;
    // Size of the client area.
    void getClientSize(int& w, int& h) const;
    void mapToScreen(int& x, int& y) const;
    void mapFromScreen(int& x, int& y) const;

    // --- drawing
    // Marks the whole window, or one rectangle, to be erased and painted.
    void invalidate();
    void invalidateRect(const VRect& r);
    // Paints what is invalid now, without waiting for the event loop.
    void updateNow();
    // Moves the window's pixels by (dx, dy); the uncovered strip is
    // invalidated.
    void scrollPixels(int dx, int dy);
    // The brush the default erase fills with (not owned); null gives the
    // system's window colour.
    void setBackground(const VBrush* brush);
    const VBrush* getBackground() const;
    // The window shows nothing but its background brush over its client
    // area where its children leave it (its paint draws no more): it keeps
    // no picture of its own, and each paint fills the background onto the
    // screen. Drawing on it outside a paint makes it an ordinary window
    // again.
    void setShowsBackgroundOnly();
    // The cursor shown while the mouse is over the window (not owned);
    // null gives the arrow.
    void setCursor(const VMouseCursor* cursor);
    const VMouseCursor* getCursor() const { return cursor_; }

    // --- scroll bars of the window itself (views): they stand at the right
    // and bottom edges and take their width off the client size; moving
    // them calls the scroll operations below.
    void setScrollBars(bool vertical, bool horizontal);
    void setScrollRange(bool vertical, int min, int max);
    void setScrollSteps(bool vertical, int line, int page);
    void setScrollPos(bool vertical, int pos);
    int getScrollPos(bool vertical) const;
    // Hides or shows a scroll bar made by setScrollBars; a hidden bar takes
    // no room off the client size.
    void showScrollBar(bool vertical, bool show);
    bool isScrollBarShown(bool vertical) const;
    // The room a scroll bar takes: the width of a vertical one, the height
    // of a horizontal one.
    static int scrollBarExtent(bool vertical);
    // Thumb positions reach thumbPosition and thumbTracking multiplied by
    // this factor (1 by default).
    void setScrollFactor(int factor) { scrollFactor_ = factor; }

    // --- event operations
    virtual int mouseDown(int x, int y) { return 0; }
    virtual int mouseUp(int x, int y) { return 0; }
    virtual int mouseDouble(int x, int y) { return 0; }
    // The mouse wheel turned by whole notches (positive away from the
    // user); a window that does not take it passes it to its parent.
    virtual int mouseWheel(int notches) { return 0; }
    virtual int rightMouseDown(int x, int y) { return 0; }
    virtual int rightMouseUp(int x, int y) { return 0; }
    virtual int rightMouseDouble(int x, int y) { return 0; }
    virtual int mouseMove(int x, int y, int buttonDown) { return 0; }
    virtual int mouseEnter(int buttonDown) { return 0; }
    virtual int mouseExit(int buttonDown) { return 0; }
    // keyCode carries the modifier bits of VKeyCode; character is 0 when
    // the key gives none.
    virtual int key(int keyCode, char character) { return 0; }
    // Paint: a zero result marks the area to be painted again.
    virtual int paint() { return 1; }
    // Erase: the default fills the area with the background brush.
    virtual int erase();
    virtual int moved(int x, int y) { return 0; }
    virtual int resized(int w, int h) { return 0; }
    // An iconic top-level window gets this instead of resized.
    virtual int iconised() { return 0; }
    // Close request: a zero result destroys the window object (views) or
    // deletes the dialog object (dialogs).
    virtual int close() { return 0; }
    virtual int queryEnd() { return 1; }
    virtual int givenFocus() { return 0; }
    virtual int lostFocus() { return 0; }
    // A control's notification code, or a menu command (0) or a registered
    // key (0x8000) routed to a control.
    virtual int notify(int code) { return 0; }
    virtual int menuOpening(VPopupMenu* popup) { return 0; }
    virtual int menuSelected(const char* statusText) { return 0; }
    // A menu or accelerator command that no menu item handled.
    virtual int command(int id) { return 0; }
    virtual int userMessage(int message, long long wParam, long long lParam) { return 0; }
    // Scroll bars of the window itself (vertical and horizontal).
    virtual int lineUp() { return 0; }
    virtual int lineDown() { return 0; }
    virtual int pageUp() { return 0; }
    virtual int pageDown() { return 0; }
    virtual int thumbPosition(int pos) { return 0; }
    virtual int thumbTracking(int pos) { return 0; }
    virtual int lineLeft() { return 0; }
    virtual int lineRight() { return 0; }
    virtual int pageLeft() { return 0; }
    virtual int pageRight() { return 0; }
    virtual int thumbPositionH(int pos) { return 0; }
    virtual int thumbTrackingH(int pos) { return 0; }

    // A top-level window's close box and the notifier's close path: asks
    // close() and destroys the object when it answers 0.
    void requestClose();

    // The window's own key table for modal loops (dialogs may have one);
    // null when it has none.
    virtual VKeyTable* keyTable() const { return nullptr; }
    // The template item identifier of a control; 0 for other windows.
    virtual int controlId() const { return 0; }
    // True for dialogs (close deletes them, modal loops run on them).
    virtual bool isDialog() const { return false; }

    // --- for the layer
    // Puts a window made by a subclass on the child list.
    void addChildWindow(VWindow* child) { addChild(child); }
    vantrel::gui::WindowImpl* impl() const { return impl_.get(); }
    // Deletes the object later, from the event loop (a window may not
    // delete itself inside its own event operation).
    void deleteLater();

  protected:
    // For subclasses that make their own native window.
    struct NoNative {};
    explicit VWindow(NoNative);
    void adoptWidget(void* qwidget, bool owns, bool drawable);
    // Places the native window on the frame against its parent.
    void applyFrame();

  private:
    friend class VNotifier;
    void addChild(VWindow* child);
    void removeChild(VWindow* child);
    void createPlain(int style);

    std::unique_ptr<vantrel::gui::WindowImpl> impl_;
    VWindow* parent_ = nullptr;
    std::vector<VWindow*> children_;
    VFrame frame_;
    const VMouseCursor* cursor_ = nullptr;
    int scrollFactor_ = 1;
    int helpContext_ = 0;
};

VANTREL_CLASS_RECORD(VWindow);
