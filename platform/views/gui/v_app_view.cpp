/*
 * Builds the frame window, the client widget inside it and, for an MDI frame, a QMdiArea within
 * that client, then runs the status line, the bars and the size queries on them. The constructors
 * that take a frame go through build(); the default one skips it, so the methods that use the
 * frame widget test it for null first. Status text goes to the bottom bar's callback when there is
 * one, otherwise to the QMainWindow's own status bar.
 */
#include "platform/views/gui/v_app_view.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/main_window.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/detail/window_widget.h"
#include "platform/views/gui/v_menu_bar.h"
#include "platform/views/gui/v_notifier.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VAppView, VWindow)

namespace vantrel::gui {
void MainWindow::closeEvent(QCloseEvent* e) {
    // The event is refused in both cases, so Qt does not hide the frame by itself; what happens
    // next is up to requestClose().
    e->ignore();
    // While a modal loop runs the main window cannot be closed.
    if (owner_ && !VNotifier::instance()->inModal()) owner_->requestClose();
}
}  // namespace vantrel::gui

VAppView::VAppView() : VWindow(NoNative{}) {}

VAppView::VAppView(const VFrame& frame, int style) : VWindow(NoNative{}) {
    build(frame, false);
}

VAppView::VAppView(const VFrame& frame, ClientIsMdi) : VWindow(NoNative{}) {
    build(frame, true);
}

void VAppView::build(const VFrame& frame, bool mdi) {
    VNotifier::instance();
    auto* mw = new MainWindow(this);
    bindWidget(mw, this);
    // The client area the program's children (bars) live in; an MDI frame's
    // client is one child of it, placed between the bars.
    auto* client = new WindowWidget(this, mw);
    adoptWidget(client, true, true);
    if (mdi) {
        auto* area = new QMdiArea(client);
        area->setActivationOrder(QMdiArea::CreationOrder);
        impl()->mdiClient = area;
        layoutMdiClient(impl());
    }
    mw->setCentralWidget(client);
    impl()->frame = mw;
    setFrame(frame);
    VNotifier::instance()->state()->topLevels.push_back(this);
}

VAppView::~VAppView() {
    // Reset by hand so that the menu bar goes before the frame is detached; as a plain member it
    // would be destroyed only after this body.
    menuBar_.reset();
    if (auto* mw = dynamic_cast<MainWindow*>(impl()->frame.data())) mw->detach();
}

VMenuBar* VAppView::menuBar() {
    if (!menuBar_) menuBar_ = std::make_unique<VMenuBar>(this);
    return menuBar_.get();
}

void VAppView::showStatus(const std::string& text) {
    // Kept before a route is chosen, so statusText() gives the last text whether a bar, the frame
    // or nothing shows it.
    statusText_ = text;
    if (impl()->statusSink) {
        impl()->statusSink(text);
        return;
    }
    if (auto* mw = dynamic_cast<QMainWindow*>(impl()->frame.data())) {
        // QMainWindow::statusBar() creates a bar when there is none, so clearing a line that was
        // never shown stops here. The search covers direct children only, which leaves out status
        // bars deeper in the client area.
        if (text.empty() && !mw->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
            return;
        mw->statusBar()->showMessage(toQString(text));
    }
}

void VAppView::clearStatus() {
    showStatus(std::string());
}

std::string VAppView::statusText() const {
    return statusText_;
}

void VAppView::setTopBar(VWindow* bar) {
    impl()->topBar = bar;
    layoutClient();
}

void VAppView::setBottomBar(VWindow* bar, std::function<void(const std::string&)> showText) {
    impl()->bottomBar = bar;
    // A callback passed with a null bar is dropped, so removing the bar also hands the status line
    // back to the frame.
    impl()->statusSink = bar ? std::move(showText) : nullptr;
    // One status line: the program's bar takes the place of the frame's.
    if (impl()->statusSink)
        if (auto* mw = dynamic_cast<QMainWindow*>(impl()->frame.data()))
            if (mw->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
                mw->setStatusBar(nullptr);
    layoutClient();
}

VWindow* VAppView::topBar() const {
    return impl()->topBar;
}

VWindow* VAppView::bottomBar() const {
    return impl()->bottomBar;
}

void VAppView::layoutClient() {
    layoutMdiClient(impl());
}

void VAppView::showMaximized() {
    if (QWidget* f = impl()->frame) f->showMaximized();
}

bool VAppView::isMaximized() const {
    QWidget* f = impl()->frame;
    return f && f->isMaximized();
}

void VAppView::getNormalSize(int& w, int& h) const {
    QWidget* f = impl()->frame;
    // While the frame is maximised or minimised, geometry() does not give the size to restore, so
    // normalGeometry() is used. Without a frame the null rectangle yields 0 by 0.
    QRect g =
        f ? (f->isMaximized() || f->isMinimized() ? f->normalGeometry() : f->geometry()) : QRect();
    w = g.width();
    h = g.height();
}

int VAppView::close() {
    return 0;
}

int VAppView::erase() {
    return eraseBackground(this, impl()->mdiClient ? QPalette::Window : QPalette::Base);
}
