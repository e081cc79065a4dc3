#include "platform/views/gui/v_mdi_view.h"

#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/detail/resource_image.h"
#include "platform/views/gui/detail/window_widget.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_notifier.h"

using namespace vantrel::gui;

namespace vantrel::gui {

// Tells a child of the presses on its frame and of its being maximised or
// minimised, which reach the frame window and not the child's own widget.
class FrameWatcher : public QObject {
  public:
    FrameWatcher(QMdiSubWindow* frame, VMdiView* view) : QObject(frame), view_(view) {
        frame->installEventFilter(this);
    }
    void forget() { view_ = nullptr; }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!view_) return false;
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::NonClientAreaMouseButtonPress:
                view_->framePressed();
                break;
            case QEvent::WindowStateChange: {
                constexpr Qt::WindowStates kChosen = Qt::WindowMaximized | Qt::WindowMinimized;
                const Qt::WindowStates now = static_cast<QWidget*>(watched)->windowState();
                const Qt::WindowStates before =
                    static_cast<QWindowStateChangeEvent*>(e)->oldState();
                if ((now & kChosen) && (now & kChosen) != (before & kChosen))
                    view_->maximisedOrMinimised();
                // The frame is sized before its state changes, so a child
                // that followed its size would see the state it left.
                if ((before ^ now) & Qt::WindowMinimized) view_->minimisedOrRestored();
                break;
            }
            default:
                break;
        }
        return false;
    }

  private:
    VMdiView* view_;
};

}  // namespace vantrel::gui

VANTREL_DEFINE_ABSTRACT_CLASS(VMdiView, VWindow)

VMdiView::VMdiView(VMdiAppView* frameView, const std::string& title, const std::string& iconName,
                   const VFrame& frame)
    : VWindow(NoNative{}), frameView_(frameView) {
    auto* area = qobject_cast<QMdiArea*>(frameView->impl()->mdiClient.data());
    auto* client = new WindowWidget(this, nullptr);
    auto* sw = new QMdiSubWindow();
    sw->setWidget(client);
    sw->setAttribute(Qt::WA_DeleteOnClose, false);
    sw->setMinimumSize(64, 64);
    frameWatcher_ = new FrameWatcher(sw, this);
    QImage icon = loadResourceImage("ICON", iconName);
    if (icon.isNull()) {
        // No toolkit logo in place of a missing icon.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        sw->setWindowIcon(QIcon(blank));
    } else {
        sw->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
    if (area) area->addSubWindow(sw);
    impl()->frame = sw;
    adoptWidget(client, true, true);
    frameView->addChildWindow(this);
    setTitle(title);
    if (!frame.isDefault()) {
        setFrame(frame);
    } else if (area) {
        // The default frame: a good part of the client, cascaded by the
        // number of children.
        QSize a = area->size();
        int n = int(area->subWindowList().size()) - 1;
        int step = 24 * (n % 8);
        int width = 0, height = 0;
        VMdiAppView::defaultChildSize(a.width(), a.height(), width, height);
        sw->setGeometry(step, step, width, height);
    }
    sw->show();
}

VMdiView::~VMdiView() {
    // The watcher goes with the frame window, which may be gone already.
    if (frameWatcher_ && impl()->frame) frameWatcher_->forget();
    if (frameView_ && frameView_->activeChild() == this) frameView_->childActivated(nullptr);
}

bool VMdiView::isMaximized() const {
    QWidget* f = impl()->outer();
    return f && f->isMaximized();
}

bool VMdiView::isIconic() const {
    QWidget* f = impl()->outer();
    return f && f->isMinimized();
}

void VMdiView::maximize() {
    if (QWidget* f = impl()->outer()) f->showMaximized();
}

void VMdiView::restore() {
    if (QWidget* f = impl()->outer()) f->showNormal();
}

void VMdiView::minimize() {
    if (QWidget* f = impl()->outer()) f->showMinimized();
}
