/*
 * Dispatches waiting events in the middle of a long operation, while an application-wide event
 * filter drops input and close requests for windows that are not permitted. pump() installs the
 * filter, takes the key table and accelerators out of the shared notifier state, runs the events
 * and leaves a local guard to put everything back. Pumps can nest, each with its own filter and
 * saved pointers, and g_depth counts those running.
 */
#include "platform/views/gui/v_busy_pump.h"

#include <unordered_map>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/detail/notifier_state.h"
#include "platform/views/gui/v_notifier.h"

using namespace vantrel::gui;

namespace {

int g_depth = 0;
int g_dropped = 0;

bool isInput(QEvent::Type t) {
    switch (t) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
    }
}

class InputGate : public QObject {
  public:
    // A QPointer turns null when its widget is deleted, so a window destroyed by an event during
    // the pump is simply skipped in allowed().
    std::vector<QPointer<QWidget>> open;

    bool allowed(QWidget* w) {
        if (!w) return false;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && (modal == w || modal->isAncestorOf(w))) return true;
        for (const QPointer<QWidget>& o : open)
            if (o && (o == w || o->isAncestorOf(w))) return true;
        return isForeign(w->window());
    }

  private:
    // A top-level window that holds no window of the program and was
    // opened from none (the help viewer, which stands in for a separate
    // help program): its input is not the operation's business.
    bool isForeign(QWidget* top) {
        // The answer is remembered per top-level window for the life of this gate, one pump,
        // because findChildren() walks the whole widget tree and mouse moves would repeat that
        // walk.
        auto known = foreign_.find(top);
        if (known != foreign_.end()) return known->second;
        bool mine = top->parentWidget() != nullptr || windowOf(top) != nullptr;
        if (!mine)
            for (QWidget* c : top->findChildren<QWidget*>())
                if (windowOf(c)) {
                    mine = true;
                    break;
                }
        foreign_[top] = !mine;
        return !mine;
    }
    std::unordered_map<QWidget*, bool> foreign_;

  protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (!receiver->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(receiver);
        if (e->type() == QEvent::Close && !allowed(w)) {
            ++g_dropped;
            VNotifier::instance()->beep();
            // Qt creates close events as accepted, and filtering one out does not change that;
            // without ignore() the window would still be closed.
            e->ignore();
            return true;
        }
        if (isInput(e->type()) && !allowed(w)) {
            ++g_dropped;
            return true;
        }
        return false;
    }
};

}  // namespace

void VBusyPump::pump(const std::vector<VWindow*>& open, bool wait) {
    VNotifier* n = VNotifier::instance();
    NotifierState* s = n->state();
    InputGate gate;
    for (VWindow* w : open)
        if (QWidget* q = widgetOf(w)) gate.open.emplace_back(q);
    qApp->installEventFilter(&gate);
    // Registered keys and accelerators run before any filter sees a key, so
    // they are switched off for the pump.
    VKeyTable* keys = s->currentKeys;
    VAccelerators* accelerators = s->accelerators;
    s->currentKeys = nullptr;
    s->accelerators = nullptr;
    ++g_depth;
    // Declared after gate and so destroyed before it, which removes the filter while the gate
    // still exists. In a nested pump the saved pointers are null: the inner guard puts back null,
    // and the outer one restores the real tables as g_depth goes from 2 to 1 to 0.
    struct Restore {
        NotifierState* s;
        VKeyTable* keys;
        VAccelerators* accelerators;
        InputGate* gate;
        ~Restore() {
            --g_depth;
            qApp->removeEventFilter(gate);
            s->currentKeys = keys;
            s->accelerators = accelerators;
        }
    } restore{s, keys, accelerators, &gate};
    QCoreApplication::sendPostedEvents();
    // With wait, this pass blocks until something arrives; the pass after it does not block and
    // picks up whatever else is queued by then.
    if (wait)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool VBusyPump::isPumping() {
    return g_depth > 0;
}
