/*
 * Connects VWindow objects to Qt widgets: events on a widget become calls on its owner, and what
 * the owner paints goes into a backing image that paint events copy to the screen. A widget
 * carries its owner's address in a dynamic property, which the lookups read. Three regions steer
 * the painting: dirty waits for the owner's paint, unfilled waits for a stored fill function, and
 * mirrored is left out of the copy to the screen. fitBacking makes, resizes or drops the image and
 * must run before a paint event copies from it.
 */
#include "platform/views/gui/detail/window_widget.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_port.h"
#include "platform/views/gui/v_window.h"

namespace vantrel::gui {

namespace {
const char* kOwnerProperty = "vantrelWindow";
}

QString toQString(const std::string& s) {
    return QString::fromUtf8(s.data(), int(s.size()));
}
std::string fromQString(const QString& s) {
    return s.toUtf8().toStdString();
}

QWidget* widgetOf(const VWindow* w) {
    return w ? w->impl()->widget.data() : nullptr;
}

// Climbs to the nearest ancestor bound to a window, so a plain Qt child inside a control resolves
// to that control's window. A stored zero counts as unbound and the climb goes on.
VWindow* windowOf(const QObject* o) {
    while (o) {
        QVariant v = o->property(kOwnerProperty);
        if (v.isValid() && v.value<quintptr>() != 0)
            return reinterpret_cast<VWindow*>(v.value<quintptr>());
        o = o->parent();
    }
    return nullptr;
}

// Looks at this object alone, without climbing to its parents.
VWindow* boundWindowOf(const QObject* o) {
    QVariant v = o ? o->property(kOwnerProperty) : QVariant();
    return v.isValid() ? reinterpret_cast<VWindow*>(v.value<quintptr>()) : nullptr;
}

// The property holds a bare address and keeps nothing alive, so a widget that outlives its owner
// has to be bound to null first.
void bindWidget(QWidget* widget, VWindow* owner) {
    widget->setProperty(kOwnerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(owner)));
}

WindowImpl* implOf(const VWindow* w) {
    return w->impl();
}

bool isWindowDisabled(const QWidget* w) {
    return w && w->property("vantrelDisabled").toBool();
}

void setWindowDisabled(QWidget* w, bool disabled) {
    if (w) w->setProperty("vantrelDisabled", disabled);
}

void applyControlBackground(QWidget* w, const VBrush* brush) {
    if (!brush) {
        // An empty palette drops the colours set for an earlier brush.
        w->setPalette(QPalette());
        w->setAutoFillBackground(false);
        return;
    }
    QPalette p = w->palette();
    QColor c = toQColor(brush->color());
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Puts the bars along the right and bottom edges, each shortened by the other so the corner stays
// free; a hidden bar counts as zero thick. In a 200 by 100 widget with both bars 16 thick, the
// vertical one gets (184, 0, 16, 84) and the horizontal one (0, 84, 184, 16).
void WindowImpl::layoutScrollBars() {
    if (!widget) return;
    int w = widget->width(), h = widget->height();
    int vw = vbar && !vbar->isHidden() ? vbar->sizeHint().width() : 0;
    int hh = hbar && !hbar->isHidden() ? hbar->sizeHint().height() : 0;
    if (vbar) vbar->setGeometry(w - vw, 0, vw, h - hh);
    if (hbar) hbar->setGeometry(0, h - hh, w - vw, hh);
}

void WindowImpl::settle(const QRegion& area) {
    if (unfilled.isEmpty()) return;
    const QRegion now = unfilled & area;
    if (now.isEmpty()) return;
    // The region and the stored fill are updated before the fill runs, so a nested call does not
    // fill the same pixels twice. The local copy keeps the function usable after the member is
    // cleared.
    unfilled -= now;
    Fill f = fill;
    if (unfilled.isEmpty()) fill = nullptr;
    if (f) f(backing, now);
}

void WindowImpl::replaceUnfilled(const QRegion& area, const QRegion& later, Fill f) {
    // Only one fill can be pending. What the old one still owes outside the area is written now;
    // inside the area it is given up.
    settle(unfilled - area);
    unfilled = later;
    fill = later.isEmpty() ? nullptr : std::move(f);
}

void WindowImpl::syncBacking() {
    if (!drawable || !widget) return;
    // At least one pixel each way: an image of zero size would be null, and null means that there
    // is no backing.
    QSize sz = widget->size().expandedTo(QSize(1, 1));
    if (backing.size() == sz) return;
    // Postponed pixels must be in the old image before it is copied into the new one.
    settleAll();
    QImage img(sz, QImage::Format_RGB32);
    img.fill(Qt::white);
    // A window of its background alone is the same picture, painted or not.
    const bool whole = backgroundOnly && backing.isNull();
    if (whole || !backing.isNull()) {
        QPainter p(&img);
        if (whole)
            fillBackgroundOnly(p, img.rect());
        else
            p.drawImage(0, 0, backing);
    }
    backing = img;
    if (whole) return;
    // The old picture stays at the top left until the owner paints, but the whole new size is
    // marked, not just the part that was added.
    dirty = QRegion(0, 0, sz.width(), sz.height());
    eraseDirty = true;
}

void WindowImpl::fillBackgroundOnly(QPainter& p, const QRegion& area) const {
    QColor colour = widget ? widget->palette().color(QPalette::Base) : QColor(Qt::white);
    if (background) colour = toQColor(background->color());
    // The client area; where the scroll bars meet, the picture's first white.
    QRect client = widget ? widget->rect() : QRect();
    if (vbar && !vbar->isHidden()) client.setRight(client.right() - vbar->sizeHint().width());
    if (hbar && !hbar->isHidden()) client.setBottom(client.bottom() - hbar->sizeHint().height());
    for (const QRect& r : area) {
        p.fillRect(r, Qt::white);
        p.fillRect(r & client, colour);
    }
}

// True when a single child hides the whole window; children that cover it only together do not
// count. The child must have no mask and must fill its own pixels. isVisibleTo lets the answer
// hold even before the window itself is shown.
bool WindowImpl::coveredByChild() const {
    if (!widget) return false;
    const QRect all = widget->rect();
    for (QObject* o : widget->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || !c->isVisibleTo(widget) || !c->mask().isEmpty()) continue;
        if (!c->testAttribute(Qt::WA_OpaquePaintEvent) && !c->autoFillBackground()) continue;
        if (c->geometry().contains(all)) return true;
    }
    return false;
}

void WindowImpl::fitBacking() {
    if (!drawable || !widget) return;
    // An image is needed while a port is open, or when there is more than background to show and
    // no child covers it. Otherwise it is dropped below to save its memory.
    if (openPorts > 0 || (!backgroundOnly && !coveredByChild())) {
        syncBacking();
        return;
    }
    if (backing.isNull()) return;
    backing = QImage();
    unfilled = QRegion();
    fill = nullptr;
    // Nothing has to stay marked: syncBacking marks the full size when it makes a new image,
    // unless the background alone completes it.
    dirty = QRegion();
    eraseDirty = true;
}

namespace {
// Where the painter on a widget shows its pixels, when that is a plain
// raster image of 32-bit pixels at one device pixel per pixel, placed by a
// whole-pixel offset and clipped by the paint's region only.
void findScreen(WindowImpl* im, QPainter& p) {
    // Cleared first, so each early return leaves no screen image to write to.
    im->screen = nullptr;
    QPaintEngine* engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()) return;
    if (engine->paintDevice()->devType() != QInternal::Image) return;
    auto* image = static_cast<QImage*>(engine->paintDevice());
    if (image->format() != QImage::Format_RGB32 &&
        image->format() != QImage::Format_ARGB32_Premultiplied)
        return;
    if (image->devicePixelRatio() != 1.0 || p.hasClipping() || p.opacity() != 1.0) return;
    const QTransform& t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate) return;
    const QPoint offset(int(t.dx()), int(t.dy()));
    // The conversion to int cuts fractions: a shift of 10.5 becomes 10, differs from the original
    // and is turned down.
    if (offset.x() != t.dx() || offset.y() != t.dy()) return;
    const QRegion clip = engine->systemClip();
    if (clip.isEmpty()) return;
    im->screen = image;
    im->screenOffset = offset;
    // The clip is in image coordinates and is shifted back to the widget's: with an offset of (10,
    // 20), image pixel (10, 20) is widget pixel (0, 0).
    im->screenArea = (clip & image->rect()).translated(-offset) & im->backing.rect();
}
}  // namespace

namespace {
// Runs the erase and paint operations for the dirty area into the backing
// image; with a painter on the screen, photograph rows may go there.
void paintDirty(VWindow* owner, QWidget* widget, QPainter* onScreen) {
    WindowImpl* im = owner->impl();
    if (im->dirty.isEmpty()) return;
    NotifierState* s = VNotifier::instance()->state();
    QRegion area = im->dirty;
    bool erase = im->eraseDirty;
    // Taken and cleared before the owner runs, so an area marked dirty during the painting is kept
    // for a later round.
    im->dirty = QRegion();
    im->eraseDirty = false;
    QRect b = area.boundingRect();
    bool wasPainting = s->painting;
    VRect wasRect = s->paintRect;
    s->painting = true;
    // The right and bottom of a QRect are its last pixels, those of a VRect lie one past: a width
    // of 100 from 0 has right 99 and becomes 100.
    s->paintRect = VRect(b.left(), b.top(), b.right() + 1, b.bottom() + 1);
    im->inPaint = true;
    im->paintClip = area;
    if (onScreen) findScreen(im, *onScreen);
    if (erase) owner->erase();
    int handled = owner->paint();
    im->inPaint = false;
    im->screen = nullptr;
    // The earlier values are put back rather than cleared, so a paint that runs inside another
    // leaves the outer one's rectangle intact.
    s->painting = wasPainting;
    s->paintRect = wasRect;
    if (!handled) {
        // Painted again later, without erasing.
        im->dirty += area;
        widget->update(b);
    }
}
}  // namespace

// Handles one paint event in a fixed order: fit the image, let the owner paint what is dirty,
// write postponed pixels, then copy. What was mirrored during the owner's paint is not copied
// again.
void dispatchPaint(VWindow* owner, QWidget* widget, QPaintEvent* event) {
    WindowImpl* im = owner->impl();
    im->fitBacking();
    // Under a child that covers it, nothing of the window shows; one that
    // shows only its background has it filled where the paint asks.
    if (im->drawable && im->backing.isNull()) {
        if (!im->backgroundOnly) return;
        im->dirty = QRegion();
        im->eraseDirty = false;
        QPainter p(widget);
        im->fillBackgroundOnly(p, event->region());
        return;
    }
    QPainter p(widget);
    im->mirrored = QRegion();
    paintDirty(owner, widget, &p);
    const QRegion rest = event->region() - im->mirrored;
    im->mirrored = QRegion();
    // Only the pixels about to be copied are filled; the others stay postponed.
    im->settle(rest);
    for (const QRect& r : rest) p.drawImage(r.topLeft(), im->backing, r);
}

// Paints the dirty area into the image of a window that is visible to Qt but not yet exposed on
// the screen. It does nothing during a paint or while a port is open, and once the window is
// exposed the work is left to paint events.
void paintBeforeShown(VWindow* owner) {
    WindowImpl* im = owner->impl();
    QWidget* widget = im->widget;
    if (!im->drawable || !widget || im->inPaint || im->openPorts > 0 || im->dirty.isEmpty()) return;
    // Under a child that covers it, nothing of the window would show.
    if (!widget->isVisible() || im->backing.isNull() || im->coveredByChild()) return;
    const QWindow* native = widget->window()->windowHandle();
    if (native && native->isExposed()) return;
    paintDirty(owner, widget, nullptr);
}

// Returns 1 after filling the whole widget, and 0 without a widget, for a window that is not
// drawable or when the port does not open. The window's own background goes before the palette
// colour of the role.
int eraseBackground(VWindow* w, QPalette::ColorRole role) {
    QWidget* q = widgetOf(w);
    if (!q || !w->impl()->drawable) return 0;
    VPort port(w);
    if (!port.open()) return 0;
    VColor c =
        w->getBackground() ? w->getBackground()->color() : fromQColor(q->palette().color(role));
    port.fillRect(VRect(0, 0, q->width(), q->height()), c);
    port.close();
    return 1;
}

// Gives the MDI client the full width between the bars; a missing or hidden bar takes no room. In
// an area 300 high, a top bar 30 high at y 0 and a bottom bar 20 high leave y 30 and height 250.
// Bars taller than the area give height 0, not a negative one.
void layoutMdiClient(WindowImpl* frame) {
    QWidget* client = frame->mdiClient;
    QWidget* area = frame->widget;
    if (!client || !area) return;
    auto barGeometry = [](VWindow* bar) {
        QWidget* w = bar ? bar->impl()->outer() : nullptr;
        return w && !w->isHidden() ? w->geometry() : QRect();
    };
    QRect top = barGeometry(frame->topBar);
    QRect bottom = barGeometry(frame->bottomBar);
    int y = top.isNull() ? 0 : std::max(0, top.bottom() + 1);
    int h = area->height() - y - (bottom.isNull() ? 0 : bottom.height());
    client->setGeometry(0, y, area->width(), std::max(0, h));
}

void layoutChildren(VWindow* w) {
    for (VWindow* c : w->children())
        if (c->frame().isProportional()) c->setFrame(c->frame());
}

// The key code comes from the notifier's state, not from the event, so it must be set before this
// call. The character is 0 for keys without text and for control codes other than return,
// backspace, tab and escape: a text of code 1 arrives as 0. True means the window took the key;
// keyPressEvent hands the others to Qt.
bool deliverKey(VWindow* w, QKeyEvent* e) {
    NotifierState* s = VNotifier::instance()->state();
    QString t = e->text();
    char ch = 0;
    if (!t.isEmpty() && t[0].unicode() < 256 && t[0].unicode() >= 32) ch = char(t[0].unicode());
    if (!t.isEmpty() && (t[0] == '\r' || t[0] == '\b' || t[0] == '\t' || t[0].unicode() == 27))
        ch = char(t[0].unicode());
    return w->key(s->pendingKeyCode, ch) != 0;
}

WindowWidget::WindowWidget(VWindow* owner, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), owner_(owner) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not clear the widget before a paint, and coveredByChild counts it as a child
    // that fills its own pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    bindWidget(this, owner);
}

void WindowWidget::paintEvent(QPaintEvent* e) {
    if (owner_) dispatchPaint(owner_, this, e);
}

namespace {
// A child that grew or showed may now cover its window.
void fitParentBacking(QWidget* child) {
    if (VWindow* parent = boundWindowOf(child->parentWidget())) parent->impl()->fitBacking();
}
}  // namespace

void WindowWidget::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fitParentBacking(this);
}

void WindowWidget::resizeEvent(QResizeEvent* e) {
    if (!owner_) return;
    owner_->impl()->layoutScrollBars();
    // The status line follows the bottom edge at full width, as a frame's
    // does, and the MDI client fits between the bars, before a resize
    // handler looks at them.
    if (VWindow* bar = owner_->impl()->bottomBar) {
        int x, y, w, h;
        bar->getRel(x, y, w, h);
        bar->moveResize(0, height() - h, width(), h);
    }
    layoutMdiClient(owner_->impl());
    if (isWindow() && isMinimized())
        owner_->iconised();
    else
        owner_->resized(width(), height());
    layoutChildren(owner_);
    // After the children have their places (a port opened meanwhile makes
    // the backing image itself).
    owner_->impl()->fitBacking();
    fitParentBacking(this);
}

void WindowWidget::moveEvent(QMoveEvent* e) {
    if (owner_) owner_->moved(x(), y());
}

void WindowWidget::mousePressEvent(QMouseEvent* e) {
    if (!owner_) return;
    QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        // The focus is moved before mouseDown, and only when another window or none has it.
        if (VNotifier::instance()->focusWindow() != owner_)
            VNotifier::instance()->setFocusTo(owner_);
        owner_->mouseDown(p.x(), p.y());
    } else if (e->button() == Qt::RightButton) {
        owner_->rightMouseDown(p.x(), p.y());
    }
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (!owner_) return;
    QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        owner_->mouseUp(p.x(), p.y());
    else if (e->button() == Qt::RightButton)
        owner_->rightMouseUp(p.x(), p.y());
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!owner_) return;
    QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        owner_->mouseDouble(p.x(), p.y());
    else if (e->button() == Qt::RightButton)
        owner_->rightMouseDouble(p.x(), p.y());
}

void WindowWidget::wheelEvent(QWheelEvent* e) {
    // Fine-grained wheels send parts of a notch: they add up to whole ones.
    wheelRest_ += e->angleDelta().y();
    // The division cuts toward zero, so the rest keeps its sign: three turns of 50 add up to 150,
    // which gives one notch and leaves 30.
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    // A window that does not take the wheel passes it to its parents (Qt
    // passes on only the events of the device itself).
    for (VWindow* w = notches != 0 ? owner_ : nullptr; w; w = w->getParent())
        if (w->mouseWheel(notches)) {
            e->accept();
            return;
        }
    e->ignore();
}

void WindowWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!owner_ || !VNotifier::instance()->mouseMovesEnabled()) return;
    QPoint p = e->position().toPoint();
    int down = (e->buttons() & (Qt::LeftButton | Qt::RightButton)) ? 1 : 0;
    owner_->mouseMove(p.x(), p.y(), down);
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
    if (owner_ && deliverKey(owner_, e)) return;
    QWidget::keyPressEvent(e);
}

void WindowWidget::closeEvent(QCloseEvent* e) {
    // Qt must not close the widget by itself; the owner decides in requestClose.
    e->ignore();
    if (owner_) owner_->requestClose();
}

void WindowWidget::focusInEvent(QFocusEvent* e) {
    NotifierState* s = VNotifier::instance()->state();
    if (owner_ && s->focus != owner_) {
        VWindow* old = s->focus;
        // The state names the new window before either handler runs, so lostFocus already sees
        // where the focus went. If it named this window before, neither handler is called.
        s->focus = owner_;
        if (old) old->lostFocus();
        owner_->givenFocus();
    }
    QWidget::focusInEvent(e);
}

void WindowWidget::focusOutEvent(QFocusEvent* e) {
    // The focus went to a control, another window or another program; an
    // open menu takes no focus of its own.
    NotifierState* s = VNotifier::instance()->state();
    // When the state already names another window, this one is no longer the focus holder and gets
    // no lostFocus from here.
    if (owner_ && s->focus == owner_ && e->reason() != Qt::PopupFocusReason) {
        s->focus = nullptr;
        owner_->lostFocus();
    }
    QWidget::focusOutEvent(e);
}

void WindowWidget::changeEvent(QEvent* e) {
    if (owner_ && e->type() == QEvent::WindowStateChange && isMinimized()) owner_->iconised();
    QWidget::changeEvent(e);
}

}  // namespace vantrel::gui
