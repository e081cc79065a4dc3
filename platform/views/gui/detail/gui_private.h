#pragma once

// Private to the sources of platform/views/gui, platform/help and testing:
// the Qt side of the window classes. Never included by a public header.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/views/gui/v_bit_map.h"
#include "platform/views/v_color.h"
#include "platform/views/gui/v_font.h"

class VWindow;
class VBrush;
class VPen;
class VPort;
class QPainter;

namespace vantrel::gui {

struct BitMapData {
    QImage image;
};

inline QColor toQColor(const VColor& c) {
    return QColor(c.red(), c.green(), c.blue());
}
inline VColor fromQColor(const QColor& c) {
    return VColor(c.red(), c.green(), c.blue());
}
QFont toQFont(const VFont& f);
QString toQString(const std::string& s);
// The width a dialog needs for its caption in a window manager's title bar.
int dialogTitleWidth(const QString& title);
std::string fromQString(const QString& s);

// The Qt widget behind a window object, and the object behind a widget.
QWidget* widgetOf(const VWindow* w);
VWindow* windowOf(const QObject* widget);
// The object bound to this very widget (its parents are not asked), or null.
VWindow* boundWindowOf(const QObject* widget);
// Binds a widget (for example a template control) to its object.
void bindWidget(QWidget* widget, VWindow* owner);

// The state a window keeps on the Qt side.
struct WindowImpl {
    QPointer<QWidget> widget;
    // The outer native window when it differs from the client widget (an
    // application view's main window, an MDI child's sub-window); shown,
    // moved and titled in place of the client.
    QPointer<QWidget> frame;
    QWidget* outer() const { return frame ? frame.data() : widget.data(); }
    // An MDI frame's client: the area that holds the MDI children, inside
    // the frame's client widget between the bars along its edges.
    QPointer<QWidget> mdiClient;
    // Bars of an application view along the top and bottom of its client
    // area (the tool ribbon, the status line): the MDI client ends where
    // they begin. The bottom bar can take the frame's status texts.
    VWindow* topBar = nullptr;
    VWindow* bottomBar = nullptr;
    std::function<void(const std::string&)> statusSink;
    bool ownsWidget = true;
    // A template item can be bound by a second object for a while (a
    // temporary control that reads an item's rectangle); the first one gets
    // it back when the second goes, if it still exists.
    VWindow* previousOwner = nullptr;
    QPointer<QObject> previousContext;
    // Backing image of a window the program draws into; null otherwise.
    bool drawable = false;
    QImage backing;
    // Area invalidated since the last paint dispatch; erased and painted at
    // the next paint.
    QRegion dirty;
    bool eraseDirty = true;
    // Clip of the paint being dispatched; ports opened meanwhile use it.
    bool inPaint = false;
    QRegion paintClip;
    // While a paint is shown through a raster image of the toolkit's (its
    // backing store): that image, the window's place in it, and the part of
    // the window (window pixels) the paint shows there; null otherwise.
    // Drawing that fills the backing image row by row can write each row
    // there as well while it is at hand.
    QImage* screen = nullptr;
    QPoint screenOffset;
    QRegion screenArea;
    // What the paint wrote to both images and nothing has drawn over since:
    // the end of the paint shows only the rest of the backing image.
    QRegion mirrored;
    // What a paint wrote to the screen only (a photograph, row by row): the
    // part of the backing image still to be filled, and what fills it
    // (the backing image and the part asked for). It is filled before
    // anything draws over it, reads it or shows it from the backing image.
    using Fill = std::function<void(QImage&, const QRegion&)>;
    QRegion unfilled;
    Fill fill;
    // Fills the unfilled part of the backing image within the area.
    void settle(const QRegion& area);
    void settleAll() { settle(unfilled); }
    // A drawing wrote the area; of it, the part later is to be filled by
    // fill when needed. What it did not write keeps its earlier fill.
    void replaceUnfilled(const QRegion& area, const QRegion& later, Fill f);
    int openPorts = 0;
    const VBrush* background = nullptr;
    // A window that shows only its background keeps no backing image while
    // nothing draws on it outside a paint (setShowsBackgroundOnly).
    bool backgroundOnly = false;
    // Such a window's picture over the area: the colour of its background
    // brush (else the palette's base) over the client area, white elsewhere.
    void fillBackgroundOnly(QPainter& p, const QRegion& area) const;
    QPointer<QScrollBar> vbar;
    QPointer<QScrollBar> hbar;
    // Places the scroll bars at the edges of the widget.
    void layoutScrollBars();
    int cursorKind = 0;
    // Receiver of the Qt connections made for the object: deleted with it,
    // so that no signal reaches a deleted object.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();

    // Makes sure the backing image matches the widget size.
    void syncBacking();
    // True when one child that paints all its pixels covers the whole
    // widget, so that nothing of the window's own picture shows.
    bool coveredByChild() const;
    // The backing image while anything of it can show; none while a child
    // covers the window or it shows only its background (it is made again
    // when something needs it, and the whole window is painted then).
    void fitBacking();
};

WindowImpl* implOf(const VWindow* w);

// Top-level windows are disabled by a mark that the event loop honours
// (dropping their input), not by Qt's own disabling, which would disable
// the dialogs they own as well.
bool isWindowDisabled(const QWidget* topLevel);
void setWindowDisabled(QWidget* topLevel, bool disabled);

// The active window and its focused control when a box or dialog comes up,
// given back when it goes, so that the next keys reach where the person was.
class FocusReturn {
  public:
    FocusReturn();
    void restore() const;
    QWidget* window() const { return window_; }

  private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

// Puts the focus on a dialog's first control in tab order; false when it
// has none that takes the focus.
bool focusFirstControl(QWidget* dialog);

// Gives a native control a background brush (null: its own colours back).
void applyControlBackground(QWidget* w, const VBrush* brush);

// A drawable window's erase: its background brush, else the palette's
// colour of the role, over the whole window.
int eraseBackground(VWindow* w, QPalette::ColorRole role);

// Places an MDI frame's client between the frame's bars.
void layoutMdiClient(WindowImpl* frame);

// Runs the erase and paint operations for the dirty area, then shows the
// backing image. Called from the paint event of every drawable window.
void dispatchPaint(VWindow* owner, QWidget* widget, QPaintEvent* event);

// Runs a visible window's pending paint into its backing image at once
// while the windowing system has not exposed it, so that nothing paints it
// yet: a real X server exposes a window some time after it is shown, and a
// minimised window not at all. Drawing outside a paint (XOR outlines that
// are drawn twice to go away) and reading pixels then meet the picture the
// window will show, not one that its first paint replaces.
void paintBeforeShown(VWindow* owner);

// The picture and the painter of an open port; null when it is closed.
struct PortAccess {
    // The port's picture, filled throughout, for reading.
    static const QImage* image(const VPort& port);
    // The port's picture for drawing that replaces its pixels and reports
    // what it leaves unfilled (replaceUnfilled): not filled first.
    static QImage* target(const VPort& port);
    // The painter to draw with directly: what it draws is not followed, so
    // the whole window is shown again at the end of the paint.
    static QPainter* painter(VPort& port);
    // The painter, for reading its state only.
    static const QPainter* state(const VPort& port);
    // The window of an open window port, or null.
    static WindowImpl* window(const VPort& port);
    // Reports pixels written into the port's picture other than through
    // the port, so that they are shown.
    static void drawn(VPort& port, const QRect& r);
};
inline const QImage* portImage(const VPort& port) {
    return PortAccess::image(port);
}
inline QPainter* portPainter(VPort& port) {
    return PortAccess::painter(port);
}

}  // namespace vantrel::gui
