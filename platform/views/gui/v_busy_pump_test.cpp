#include "platform/views/gui/v_busy_pump.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/v_notifier.h"

namespace {

// Counts the key presses that reach a widget.
class KeyCounter : public QObject {
  public:
    int keys = 0;

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++keys;
        return false;
    }
};

void postKey(QWidget* w) {
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
}

}  // namespace

// During a long operation the program's windows get no input, except the
// open ones; a window of no program window (the help viewer) keeps its own.
TEST(VBusyPump, DropsInputToTheProgramsWindowsOnly) {
    VNotifier::instance();
    VAppView main(VFrame(10, 10, 300, 200));
    main.show();
    VAppView open(VFrame(320, 10, 200, 100));
    open.show();
    QWidget* mainWidget = vantrel::gui::widgetOf(&main);
    QWidget* openWidget = vantrel::gui::widgetOf(&open);
    // A popup opened from a program window belongs to it.
    QWidget popup(mainWidget, Qt::Popup);
    QWidget helpViewer(nullptr, Qt::Window);
    auto* search = new QLineEdit(&helpViewer);
    helpViewer.show();
    KeyCounter atMain, atOpen, atPopup, atHelp;
    mainWidget->installEventFilter(&atMain);
    openWidget->installEventFilter(&atOpen);
    popup.installEventFilter(&atPopup);
    search->installEventFilter(&atHelp);
    QCoreApplication::processEvents();

    for (QWidget* w : {mainWidget, openWidget, &popup, static_cast<QWidget*>(search)}) postKey(w);
    VBusyPump::pump({&open});
    EXPECT_EQ(atMain.keys, 0);
    EXPECT_EQ(atPopup.keys, 0);
    EXPECT_EQ(atOpen.keys, 1);
    EXPECT_EQ(atHelp.keys, 1);
}
