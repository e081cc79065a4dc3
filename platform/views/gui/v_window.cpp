/*
 * Joins a window object to its Qt widget and to a tree of parent and child objects. Position,
 * visibility and titles act on the outer widget, which may be a pane with a border or title bar;
 * client size, painting and coordinate mapping act on the inner one. Every change of geometry ends
 * in applyFrame, which turns the stored frame into pixels. Invalidation gathers a dirty region and
 * leaves the painting to Qt's update. Scroll bar signals become calls of the virtual scroll
 * operations, and closing ends in a deletion from the event loop.
 */
#include "platform/views/gui/v_window.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/detail/pane_frame.h"
#include "platform/views/gui/detail/window_widget.h"
#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_mouse_cursor.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"

using namespace vantrel::gui;

VANTREL_DEFINE_UNSTORED_ABSTRACT_CLASS(VWindow, VObject)

namespace {
// Styles of a child window: a thin border, and a title bar above the client
// area. The frame is the outer rectangle, the client area lies inside.
constexpr int kBorderStyle = 1;
constexpr int kCaptionStyle = 32;

QWidget* outerOf(const VWindow* w) {
    return w->impl()->outer();
}
}  // namespace

VWindow::VWindow() : impl_(std::make_unique<WindowImpl>()) {}

VWindow::VWindow(NoNative) : impl_(std::make_unique<WindowImpl>()) {}

VWindow::VWindow(const VFrame& frame, VWindow* parent, int style)
    : impl_(std::make_unique<WindowImpl>()), frame_(frame) {
    VNotifier::instance();
    QWidget* pw = widgetOf(parent);
    PaneFrame* pane = nullptr;
    // Only a window with a native parent gets a pane. The styles are bits: 33 is 32 + 1, so it
    // passes this test and also asks for the title bar.
    if (pw && (style & (kBorderStyle | kCaptionStyle)))
        pane = new PaneFrame(pw, (style & kCaptionStyle) != 0);
    auto* w = new WindowWidget(this, pane ? pane : pw, pw ? Qt::Widget : Qt::Window);
    adoptWidget(w, true, true);
    if (pane) {
        impl_->frame = pane;
        pane->setClient(w);
    }
    // Comes before applyFrame, which reads parent_ to choose how the window is placed and whose
    // size it is measured against.
    if (parent) parent->addChild(this);
    applyFrame();
    // A child appears at once, already in place. A window without a parent stays hidden until
    // show() and is entered in the notifier's list of top-level windows.
    if (parent)
        outerOf(this)->show();
    else
        VNotifier::instance()->state()->topLevels.push_back(this);
}

VWindow::~VWindow() {
    // Children first, newest first, as their native windows go with ours.
    while (!children_.empty()) {
        VWindow* c = children_.back();
        // The child's own destructor calls our removeChild, which shortens children_; that is what
        // ends the loop.
        delete c;
    }
    if (parent_) parent_->removeChild(this);
    VNotifier::instance()->state()->windowGone(this);
    if (QWidget* w = impl_->widget.data()) {
        if (auto* ww = dynamic_cast<WindowWidget*>(w)) ww->detach();
        // Unbinds only if the widget is still bound to this object. A borrowed widget goes back to
        // its earlier owner while previousContext is set; otherwise it is left with none.
        if (boundWindowOf(w) == this)
            bindWidget(w, impl_->previousContext ? impl_->previousOwner : nullptr);
        if (impl_->ownsWidget) {
            QWidget* f = impl_->frame.data();
            // The inner widget goes before the pane around it: a Qt parent deletes its children,
            // so the other order would delete w twice.
            delete w;
            if (f && f != w) delete f;
        }
    }
}

void VWindow::adoptWidget(void* qwidget, bool owns, bool drawable) {
    auto* w = static_cast<QWidget*>(qwidget);
    impl_->widget = w;
    impl_->ownsWidget = owns;
    impl_->drawable = drawable;
    // A widget that is not owned may already stand for another window object. That one is
    // remembered, so that the destructor can hand the widget back.
    if (VWindow* prev = boundWindowOf(w); prev && prev != this && !owns) {
        impl_->previousOwner = prev;
        impl_->previousContext = prev->impl()->context.get();
    }
    bindWidget(w, this);
    impl_->syncBacking();
}

bool VWindow::hasNativeWindow() const {
    return impl_->widget != nullptr;
}

// The child must be off its former parent's list by now; setParent sees to that.
void VWindow::addChild(VWindow* child) {
    child->parent_ = this;
    children_.push_back(child);
}

void VWindow::removeChild(VWindow* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) children_.erase(it);
    child->parent_ = nullptr;
    // A bar that goes gives its edge back to the client.
    if (impl_->topBar == child || impl_->bottomBar == child) {
        if (impl_->topBar == child) impl_->topBar = nullptr;
        if (impl_->bottomBar == child) {
            impl_->bottomBar = nullptr;
            impl_->statusSink = nullptr;
        }
        layoutMdiClient(impl_.get());
    }
}

void VWindow::setParent(VWindow* parent) {
    if (parent_) parent_->removeChild(this);
    if (parent) parent->addChild(this);
    if (QWidget* w = outerOf(this)) {
        // Read before the move, because Qt hides a widget when its parent changes. isHidden tells
        // only whether the widget itself was hidden, so a child of a window not yet shown still
        // counts as visible here and is shown again.
        bool visible = !w->isHidden();
        w->setParent(widgetOf(parent));
        applyFrame();
        if (visible) w->show();
    }
}

void VWindow::show() {
    if (QWidget* w = outerOf(this)) w->show();
}

void VWindow::hide() {
    if (QWidget* w = outerOf(this)) w->hide();
}

// Tells the window's own state: a child of a hidden parent is not hidden by that. Without a widget
// the answer is true.
bool VWindow::isHidden() const {
    QWidget* w = outerOf(this);
    return !w || w->isHidden();
}

// A top-level window goes through setWindowDisabled and a child through Qt's enabled flag. disable
// and isEnabled split the cases the same way, so the three must change together.
void VWindow::enable() {
    QWidget* o = outerOf(this);
    if (o && o->isWindow()) {
        setWindowDisabled(o, false);
    } else if (QWidget* w = widgetOf(this)) {
        w->setEnabled(true);
        if (impl_->drawable) w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
}

void VWindow::disable() {
    QWidget* o = outerOf(this);
    if (o && o->isWindow()) {
        setWindowDisabled(o, true);
    } else if (QWidget* w = widgetOf(this)) {
        w->setEnabled(false);
        // The mouse over a disabled child window the program draws into is
        // over the parent, which gets its events.
        if (impl_->drawable) w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
}

bool VWindow::isEnabled() const {
    QWidget* o = outerOf(this);
    if (!o) return false;
    if (o->isWindow()) return !isWindowDisabled(o) && o->isEnabled();
    QWidget* w = widgetOf(this);
    // A child also counts as disabled while the window around it is disabled through
    // setWindowDisabled.
    return w && w->isEnabled() && !isWindowDisabled(w->window());
}

void VWindow::bringToTop() {
    if (QWidget* w = outerOf(this)) {
        w->raise();
        if (w->isWindow()) w->activateWindow();
    }
}

void VWindow::setTitle(const std::string& title) {
    if (QWidget* w = outerOf(this)) w->setWindowTitle(toQString(title));
}

void VWindow::setToolTip(const std::string& text) {
    if (QWidget* w = outerOf(this)) w->setToolTip(toQString(text));
}

std::string VWindow::toolTip() const {
    QWidget* w = outerOf(this);
    return w ? fromQString(w->toolTip()) : std::string();
}

std::string VWindow::getTitle() const {
    QWidget* w = outerOf(this);
    return w ? fromQString(w->windowTitle()) : std::string();
}

// A default frame leaves the widget where it is. Otherwise the frame is worked out against the
// native parent's size, or against the parent object's client size when the widget is a window of
// its own. Without either the size is 0 by 0. Negative results are cut to 0, so a width of -5
// becomes 0.
void VWindow::applyFrame() {
    QWidget* w = outerOf(this);
    if (!w || frame_.isDefault()) return;
    int pw = 0, ph = 0;
    if (QWidget* p = w->parentWidget(); p && !w->isWindow()) {
        pw = p->width();
        ph = p->height();
    } else if (parent_) {
        parent_->getClientSize(pw, ph);
    }
    int x, y, fw, fh;
    frame_.toPixels(pw, ph, x, y, fw, fh);
    if (w->isWindow() && !parent_) {
        // A window of its own is placed by its outer frame, title bar
        // included, so that the title bar stays on the screen.
        w->resize(std::max(fw, 0), std::max(fh, 0));
        w->move(x, y);
    } else {
        w->setGeometry(x, y, std::max(fw, 0), std::max(fh, 0));
    }
    // A hidden window gets no resize event until it is shown.
    if (!w->isVisible()) layoutChildren(this);
}

void VWindow::setFrame(const VFrame& frame) {
    frame_ = frame;
    applyFrame();
}

// Keeps the current size: a child at 10, 20 of 200 by 100 moved to 30, 40 is passed on as 30, 40,
// 200, 100.
void VWindow::move(int x, int y) {
    int ox, oy, w, h;
    getRel(ox, oy, w, h);
    moveResize(x, y, w, h);
}

void VWindow::resize(int w, int h) {
    int x, y, ow, oh;
    getRel(x, y, ow, oh);
    moveResize(x, y, w, h);
}

// Overwrites the stored frame, so a later setParent places the window by these numbers and not by
// the frame it was created with.
void VWindow::moveResize(int x, int y, int w, int h) {
    frame_ = VFrame(x, y, w, h);
    applyFrame();
}

void VWindow::setMinimumSize(int w, int h) {
    if (QWidget* wd = outerOf(this)) wd->setMinimumSize(std::max(w, 0), std::max(h, 0));
}

void VWindow::getRel(int& x, int& y, int& w, int& h) const {
    QWidget* wd = outerOf(this);
    if (!wd) {
        x = y = w = h = 0;
        return;
    }
    QRect g = wd->geometry();
    x = g.x();
    y = g.y();
    w = g.width();
    h = g.height();
}

void VWindow::getClientSize(int& w, int& h) const {
    QWidget* wd = widgetOf(this);
    w = wd ? wd->width() : 0;
    h = wd ? wd->height() : 0;
    // Tests isHidden and not isVisible, so that a bar takes its room even before the window is
    // shown. With a widget 300 wide and a bar 16 wide, the client width is 284.
    if (impl_->vbar && !impl_->vbar->isHidden()) w -= impl_->vbar->sizeHint().width();
    if (impl_->hbar && !impl_->hbar->isHidden()) h -= impl_->hbar->sizeHint().height();
}

// Can be called again at any time: a bar already there is kept with its range and position, a
// missing one is made, and one no longer wanted is deleted.
void VWindow::setScrollBars(bool vertical, bool horizontal) {
    QWidget* w = widgetOf(this);
    if (!w) return;
    for (bool v : {true, false}) {
        QPointer<QScrollBar>& bar = v ? impl_->vbar : impl_->hbar;
        bool want = v ? vertical : horizontal;
        if (want && !bar) {
            bar = new QScrollBar(v ? Qt::Vertical : Qt::Horizontal, w);
            // The context object as receiver ends the connection when the context is destroyed, so
            // the captured this is not used after that.
            QObject::connect(bar, &QAbstractSlider::actionTriggered, impl_->context.get(),
                             [this, v](int action) {
                                 // Looked up anew at each signal, as the reference bar belongs to
                                 // the loop and is gone by then.
                                 QScrollBar* b = v ? impl_->vbar : impl_->hbar;
                                 // The action is reported before the value changes, but the slider
                                 // position is already the new one. With a factor of 10, position
                                 // 12 is handed on as 120.
                                 int pos = b ? b->sliderPosition() * scrollFactor_ : 0;
                                 switch (action) {
                                     case QAbstractSlider::SliderSingleStepSub:
                                         v ? lineUp() : lineLeft();
                                         break;
                                     case QAbstractSlider::SliderSingleStepAdd:
                                         v ? lineDown() : lineRight();
                                         break;
                                     case QAbstractSlider::SliderPageStepSub:
                                         v ? pageUp() : pageLeft();
                                         break;
                                     case QAbstractSlider::SliderPageStepAdd:
                                         v ? pageDown() : pageRight();
                                         break;
                                     case QAbstractSlider::SliderMove:
                                         v ? thumbTracking(pos) : thumbTrackingH(pos);
                                         break;
                                     // Jumps to either end and other actions have no scroll
                                     // operation of their own.
                                     default:
                                         break;
                                 }
                             });
            // The end of a drag: thumbTracking has followed the moves, and thumbPosition now gets
            // the final place.
            QObject::connect(bar, &QAbstractSlider::sliderReleased, impl_->context.get(),
                             [this, v] {
                                 QScrollBar* b = v ? impl_->vbar : impl_->hbar;
                                 int pos = b ? b->sliderPosition() * scrollFactor_ : 0;
                                 v ? thumbPosition(pos) : thumbPositionH(pos);
                             });
            bar->show();
        } else if (!want && bar) {
            // The QPointer turns null by itself, so a later call sees no bar and can make a new
            // one.
            delete bar.data();
        }
    }
    impl_->layoutScrollBars();
}

namespace {
QScrollBar* barOf(const WindowImpl* im, bool vertical) {
    return vertical ? im->vbar.data() : im->hbar.data();
}
}  // namespace

void VWindow::setScrollRange(bool vertical, int min, int max) {
    if (QScrollBar* b = barOf(impl_.get(), vertical)) b->setRange(min, max);
}

void VWindow::setScrollSteps(bool vertical, int line, int page) {
    if (QScrollBar* b = barOf(impl_.get(), vertical)) {
        b->setSingleStep(line);
        b->setPageStep(page);
    }
}

// Setting the value triggers no slider action, so no scroll operation is called back. The position
// is in the bar's own units, without the scroll factor.
void VWindow::setScrollPos(bool vertical, int pos) {
    if (QScrollBar* b = barOf(impl_.get(), vertical)) b->setValue(pos);
}

void VWindow::showScrollBar(bool vertical, bool show) {
    QScrollBar* b = barOf(impl_.get(), vertical);
    // Nothing to do without a bar or when it is already in the wanted state; this spares a new
    // layout and a repaint.
    if (!b || b->isHidden() == !show) return;
    b->setVisible(show);
    impl_->layoutScrollBars();
    // The strip the bar leaves or takes is painted anew.
    if (impl_->drawable) invalidate();
}

bool VWindow::isScrollBarShown(bool vertical) const {
    QScrollBar* b = barOf(impl_.get(), vertical);
    return b && !b->isHidden();
}

// Measures a temporary bar that is never shown, so the answer needs no window with scroll bars.
int VWindow::scrollBarExtent(bool vertical) {
    QScrollBar probe(vertical ? Qt::Vertical : Qt::Horizontal);
    return vertical ? probe.sizeHint().width() : probe.sizeHint().height();
}

int VWindow::getScrollPos(bool vertical) const {
    // The thumb's position: inside a scroll operation it is already the new
    // one, while the value follows only after the operation returns.
    QScrollBar* b = barOf(impl_.get(), vertical);
    // Not multiplied by the scroll factor: with a factor of 10, thumbPosition gets 120 where this
    // gives 12.
    return b ? b->sliderPosition() : 0;
}

void VWindow::mapToScreen(int& x, int& y) const {
    if (QWidget* w = widgetOf(this)) {
        QPoint p = w->mapToGlobal(QPoint(x, y));
        x = p.x();
        y = p.y();
    }
}

void VWindow::mapFromScreen(int& x, int& y) const {
    if (QWidget* w = widgetOf(this)) {
        QPoint p = w->mapFromGlobal(QPoint(x, y));
        x = p.x();
        y = p.y();
    }
}

void VWindow::invalidate() {
    QWidget* w = widgetOf(this);
    if (!w) return;
    // The region is recorded here as well as in Qt, so the window knows which part the program
    // itself asked to have erased and painted. update only schedules the paint, and several calls
    // add up in the region.
    impl_->dirty += QRect(0, 0, w->width(), w->height());
    impl_->eraseDirty = true;
    w->update();
}

void VWindow::invalidateRect(const VRect& r) {
    QWidget* w = widgetOf(this);
    if (!w) return;
    QRect q(r.left, r.top, r.width(), r.height());
    impl_->dirty += q;
    impl_->eraseDirty = true;
    w->update(q);
}

void VWindow::updateNow() {
    if (QWidget* w = widgetOf(this)) w->repaint();
}

// Shifts the stored picture and not the screen, so it works only for windows the program draws
// into. The picture is brought up to date before it is copied.
void VWindow::scrollPixels(int dx, int dy) {
    QWidget* w = widgetOf(this);
    if (!w || !impl_->drawable) return;
    impl_->syncBacking();
    impl_->settleAll();
    // Drawn from a copy, because source and target overlap in the same image.
    QImage copy = impl_->backing.copy();
    {
        QPainter p(&impl_->backing);
        p.drawImage(dx, dy, copy);
    }
    QRegion all(0, 0, w->width(), w->height());
    // The part still covered after the shift. In a window of 100 by 80 moved by dy = -10, rows 0
    // to 69 are kept and rows 70 to 79 become dirty. A shift larger than the window keeps nothing,
    // and all of it is dirty.
    QRegion kept = QRegion(dx, dy, w->width(), w->height()) & all;
    impl_->dirty += all - kept;
    impl_->eraseDirty = true;
    // The whole widget is shown anew, since the kept pixels have moved too.
    w->update();
}

void VWindow::setBackground(const VBrush* brush) {
    impl_->background = brush;
    // A drawn window uses the brush at its next erase; a control has no such erase here, so the
    // brush is applied to its widget.
    if (impl_->drawable)
        invalidate();
    else if (QWidget* w = widgetOf(this))
        applyControlBackground(w, brush);
}

const VBrush* VWindow::getBackground() const {
    return impl_->background;
}

void VWindow::setShowsBackgroundOnly() {
    if (!impl_->drawable) return;
    impl_->backgroundOnly = true;
    impl_->fitBacking();
    if (QWidget* w = widgetOf(this)) w->update();
}

void VWindow::setCursor(const VMouseCursor* cursor) {
    // Kept even without a widget, so getCursor answers with what was set.
    cursor_ = cursor;
    if (QWidget* w = widgetOf(this)) {
        if (cursor)
            cursor->applyTo(w);
        else
            w->unsetCursor();
    }
}

int VWindow::erase() {
    return eraseBackground(this, QPalette::Base);
}

void VWindow::requestClose() {
    // While a modal loop runs, windows outside the modal dialog ignore
    // close requests.
    const auto& modal = VNotifier::instance()->modalStack();
    if (!modal.empty()) {
        bool inside = false;
        // Walks from this window up through its parents, so the innermost modal dialog itself and
        // the windows within it may close.
        for (const VWindow* w = this; w; w = w->getParent())
            if (w == modal.back()) inside = true;
        if (!inside) return;
    }
    // Not deleted here, as the request may come from inside one of the window's own event
    // operations. A nonzero answer from close() keeps the window.
    if (close() == 0) deleteLater();
}

void VWindow::deleteLater() {
    // The window vanishes at once, though the object lives on until the event loop runs.
    hide();
    VWindow* self = this;
    // The object may be deleted by its owner before the loop comes round;
    // its connection context goes with it.
    QPointer<QObject> guard = impl_->context.get();
    // A second call queues a second shot, which finds the guard null after the first and does
    // nothing.
    QTimer::singleShot(0, [self, guard] {
        if (guard) delete self;
    });
}
