/*
 * Builds a top-level window on a Qt main window whose central widget is either a plain client
 * widget or an MDI area. Both constructors that take a frame go through build, which binds the
 * main window, adopts the client and only then sets the geometry. The status-line calls look the
 * main window up each time, so without one they do nothing or return an empty string.
 */
#include "platform/views/gui/vappview.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

#include "platform/views/gui/detail/guiprivate.h"
#include "platform/views/gui/detail/mainwindow.h"
#include "platform/views/gui/detail/notifierstate.h"
#include "platform/views/gui/detail/windowwidget.h"
#include "platform/views/gui/vmenubar.h"
#include "platform/views/gui/vnotifier.h"

using namespace vantrel::gui;

VANTREL_DEFINE_CLASS(VAppView, VWindow)

namespace vantrel::gui {
// The event is ignored in each case, so Qt does not close the window by itself: the owner decides
// in requestClose.
void MainWindow::closeEvent(QCloseEvent* e) {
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
    QWidget* client;
    if (mdi) {
        auto* area = new QMdiArea(mw);
        // Stepping through the subwindows follows the order they were made in, not the order of
        // last use.
        area->setActivationOrder(QMdiArea::CreationOrder);
        client = area;
        adoptWidget(client, true, false);
    } else {
        client = new WindowWidget(this, mw);
        adoptWidget(client, true, true);
    }
    mw->setCentralWidget(client);
    impl()->frame = mw;
    // QMainWindow makes its status bar on the first call, so the line is already there when the
    // frame is set.
    mw->statusBar();
    setFrame(frame);
    VNotifier::instance()->state()->topLevels.push_back(this);
}

VAppView::~VAppView() {
    // The menu bar was made with a pointer to this window, so it goes before the main window is
    // detached.
    menuBar_.reset();
    if (auto* mw = dynamic_cast<MainWindow*>(impl()->frame.data())) mw->detach();
}

VMenuBar* VAppView::menuBar() {
    if (!menuBar_) menuBar_ = std::make_unique<VMenuBar>(this);
    return menuBar_.get();
}

void VAppView::showStatus(const std::string& text) {
    if (auto* mw = dynamic_cast<QMainWindow*>(impl()->frame.data()))
        mw->statusBar()->showMessage(toQString(text));
}

void VAppView::clearStatus() {
    if (auto* mw = dynamic_cast<QMainWindow*>(impl()->frame.data()))
        mw->statusBar()->clearMessage();
}

std::string VAppView::statusText() const {
    if (auto* mw = dynamic_cast<QMainWindow*>(impl()->frame.data()))
        return fromQString(mw->statusBar()->currentMessage());
    return {};
}

int VAppView::close() {
    return 0;
}
