#include "platform/views/gui/windowed_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <map>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"

using namespace vantrel::gui;

namespace {
QMessageBox::StandardButton buttonOf(int answer) {
    switch (answer) {
        case win32::IDOK:
            return QMessageBox::Ok;
        case win32::IDCANCEL:
            return QMessageBox::Cancel;
        case win32::IDABORT:
            return QMessageBox::Abort;
        case win32::IDRETRY:
            return QMessageBox::Retry;
        case win32::IDIGNORE:
            return QMessageBox::Ignore;
        case win32::IDYES:
            return QMessageBox::Yes;
        case win32::IDNO:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
    }
}

QMessageBox::Icon iconOf(unsigned flags) {
    switch (flags & win32::MB_ICONMASK) {
        case win32::MB_ICONERROR:
            return QMessageBox::Critical;
        case win32::MB_ICONQUESTION:
            return QMessageBox::Question;
        case win32::MB_ICONWARNING:
            return QMessageBox::Warning;
        case win32::MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}
}  // namespace

int WindowedMessageBox::show(const win32::MessageBoxRequest& request) {
    VNotifier* n = VNotifier::instance();
    // The box belongs to the dialog the person works in, else to the given
    // owner or the active window: centred over it, the focus back after.
    QWidget* owner = nullptr;
    if (!n->modalStack().empty()) owner = widgetOf(n->modalStack().back());
    if (owner && !owner->isVisible()) owner = nullptr;
    if (!owner) owner = widgetOf(static_cast<VWindow*>(request.owner));
    if (!owner) owner = QApplication::activeWindow();
    if (owner) owner = owner->window();
    const FocusReturn returnTo;
    QMessageBox box(iconOf(request.flags), toQString(request.caption), toQString(request.text),
                    QMessageBox::NoButton, owner);
    box.setWindowModality(Qt::ApplicationModal);
    std::map<QAbstractButton*, int> answers;
    std::vector<int> buttons = win32::messageBoxButtons(request.flags);
    int def = win32::defaultMessageBoxAnswer(request.flags);
    for (int a : buttons) {
        QAbstractButton* b = box.addButton(buttonOf(a));
        answers[b] = a;
        if (a == def) box.setDefaultButton(static_cast<QPushButton*>(b));
        if (a == win32::IDCANCEL || (buttons.size() == 1)) box.setEscapeButton(b);
    }
    // The busy state's capture must not swallow the answer.
    bool busy = n->isBusy();
    if (busy) n->endWait();
    const unsigned ends = n->waitEnds();
    // As when a box comes up: the window that held the mouse loses it.
    if (n->mouseCapture()) n->releaseCapture();
    box.exec();
    // The busy state comes back unless its owner ended it while the box was
    // up (a progress dialog that showed meanwhile): begun again, nobody
    // would end it and every mouse click would be swallowed from then on.
    if (busy && n->waitEnds() == ends) n->beginWait();
    returnTo.restore();
    auto it = answers.find(box.clickedButton());
    if (it != answers.end()) return it->second;
    // Closed without a button: the escape button's answer.
    for (int a : buttons)
        if (a == win32::IDCANCEL) return a;
    return buttons.size() == 1 ? buttons[0] : def;
}

void WindowedMessageBox::install() {
    win32::setMessageBoxBackend(std::make_unique<WindowedMessageBox>());
}
