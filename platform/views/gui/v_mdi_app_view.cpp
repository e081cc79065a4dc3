/*
 * Connects the frame's child views to the QMdiArea that shows them. Activation runs one way:
 * activate() asks the area to switch, the area's signal then reaches childActivated(), and that
 * updates active_ and tells the old and the new child. The layout methods work on the sub-windows
 * directly and leave active_ to that signal. After construction, methods that need the area look
 * it up through impl()->mdiClient and do nothing when it is gone.
 */
#include "platform/views/gui/v_mdi_app_view.h"

#include <QApplication>
#include <QMdiArea>
#include <QStyle>
#include <QMdiSubWindow>

#include <algorithm>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_mdi_view.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VMdiAppView, VAppView)

VMdiAppView::VMdiAppView(const VFrame& frame) : VAppView(frame, ClientIsMdi{}) {
    auto* area = qobject_cast<QMdiArea*>(impl()->mdiClient.data());
    // The lambda holds this without a context object, so the connection lasts until the
    // destructor's disconnect() ends it.
    QObject::connect(area, &QMdiArea::subWindowActivated, [this](QMdiSubWindow* sw) {
        VMdiView* v = nullptr;
        if (sw && sw->widget()) v = dynamic_cast<VMdiView*>(windowOf(sw->widget()));
        // Qt sends a null sub-window when none is active any more; childActivated(nullptr) then
        // clears active_.
        childActivated(v);
    });
}

// The list is fetched again after each delete, because deleting one child may change the others;
// the loop relies on a deleted child leaving children().
VMdiAppView::~VMdiAppView() {
    // The children go first, while the frame is still whole.
    for (std::vector<VMdiView*> kids = mdiChildren(); !kids.empty(); kids = mdiChildren())
        delete kids.back();
    // Comes after the children, whose deletion can still raise activation signals, and before the
    // area itself goes, when the lambda would reach a destroyed view.
    if (auto* area = qobject_cast<QMdiArea*>(impl()->mdiClient.data())) area->disconnect();
    active_ = nullptr;
}

// Going from A to B calls A.mdiDeactivated(B), then B.mdiActivated(A); active_ already names B in
// both. VMdiView's destructor also comes here with null, and by then overrides in classes derived
// from VMdiView no longer run.
void VMdiAppView::childActivated(VMdiView* child) {
    if (child == active_) return;
    VMdiView* old = active_;
    active_ = child;
    if (old) old->mdiDeactivated(child);
    if (child) child->mdiActivated(old);
}

void VMdiAppView::getMdiClientRect(int& x, int& y, int& w, int& h) const {
    QWidget* c = impl()->mdiClient;
    QRect g = c ? c->geometry() : QRect();
    x = g.x();
    y = g.y();
    w = g.width();
    h = g.height();
}

void VMdiAppView::setMdiClientRect(int x, int y, int w, int h) {
    if (QWidget* c = impl()->mdiClient) c->setGeometry(x, y, std::max(0, w), std::max(0, h));
}

std::vector<VMdiView*> VMdiAppView::mdiChildren() const {
    std::vector<VMdiView*> out;
    for (VWindow* c : children())
        if (auto* v = dynamic_cast<VMdiView*>(c)) out.push_back(v);
    return out;
}

VMdiView* VMdiAppView::activeChild() const {
    return active_;
}

// Leaves active_ alone; it changes when the area reports the switch.
void VMdiAppView::activate(VMdiView* child) {
    auto* area = qobject_cast<QMdiArea*>(impl()->mdiClient.data());
    if (!area || !child) return;
    if (auto* sw = qobject_cast<QMdiSubWindow*>(child->impl()->frame.data()))
        area->setActiveSubWindow(sw);
}

VMdiView* VMdiAppView::topChild() const {
    auto* area = qobject_cast<QMdiArea*>(impl()->mdiClient.data());
    if (!area) return nullptr;
    // Qt lists the topmost window last in stacking order, hence the search from the end.
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if ((*it)->isVisible() && (*it)->widget())
            if (auto* v = dynamic_cast<VMdiView*>(windowOf((*it)->widget()))) return v;
    return nullptr;
}

int VMdiAppView::childCaptionHeight() const {
    QWidget* c = impl()->mdiClient;
    QStyle* style = c ? c->style() : QApplication::style();
    return style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
}

// Three fifths of the client, but at least 200 by 150: a client of 1000 by 700 gives 600 by 420,
// one of 300 by 200 gives 200 by 150.
void VMdiAppView::defaultChildSize(int clientWidth, int clientHeight, int& width, int& height) {
    width = std::max(200, clientWidth * 3 / 5);
    height = std::max(150, clientHeight * 3 / 5);
}

// The area's own cascade gives each window its size hint, which for a photo
// window is a sliver of the client; the windows keep a usable size here.
void VMdiAppView::cascade() {
    auto* area = qobject_cast<QMdiArea*>(impl()->mdiClient.data());
    if (!area) return;
    const QSize client = area->viewport()->size();
    int width = 0, height = 0;
    defaultChildSize(client.width(), client.height(), width, height);
    // A step of at least 1 keeps the windows from landing exactly on each other.
    const int step = std::max(1, childCaptionHeight());
    // Remembered before the loop, which raises each window in turn and so leaves the last one on
    // top.
    QMdiSubWindow* active = area->activeSubWindow();
    int index = 0;
    for (QMdiSubWindow* sw : area->subWindowList(QMdiArea::CreationOrder)) {
        if (sw->isHidden() || sw->isMinimized()) continue;
        if (sw->isMaximized()) sw->showNormal();
        // With a client 600 high, windows 360 high and a step of 24, index 10 still fits (240 +
        // 360 = 600) and index 11 starts again at the corner.
        if (index > 0 && index * step + height > client.height()) index = 0;
        sw->setGeometry(index * step, index * step, width, height);
        sw->raise();
        ++index;
    }
    if (active && !active->isMinimized()) active->raise();
}

void VMdiAppView::tile() {
    if (auto* area = qobject_cast<QMdiArea*>(impl()->mdiClient.data())) area->tileSubWindows();
}

// bottom is the base line of the current row, and windows stand on it. In a viewport of 500 by
// 300, three icons of 200 by 30 go to (0, 270), (200, 270) and, as 400 + 200 passes 500, to (0,
// 240).
void VMdiAppView::arrangeIcons() {
    auto* area = qobject_cast<QMdiArea*>(impl()->mdiClient.data());
    if (!area) return;
    int x = 0, bottom = area->viewport()->height(), rowHeight = 0;
    for (VMdiView* v : mdiChildren()) {
        auto* sw = qobject_cast<QMdiSubWindow*>(v->impl()->frame.data());
        if (!sw || !sw->isMinimized()) continue;
        QSize s = sw->size();
        if (x > 0 && x + s.width() > area->viewport()->width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        sw->move(x, bottom - s.height());
        x += s.width();
        rowHeight = std::max(rowHeight, s.height());
    }
}
