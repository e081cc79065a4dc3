#include "platform/views/gui/windowed_message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_window.h"
#include "platform/testing/scripted_user.h"

namespace {

struct Seen {
    QString caption, text, defaultText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QColor face;
};

// Presses the button with this text on the box once it is up.
void answerWith(const QString& text, Seen& seen) {
    QTimer::singleShot(0, [text, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
        }
        ASSERT_NE(box, nullptr);
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        if (box->defaultButton()) seen.defaultText = box->defaultButton()->text();
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text().remove('&');
        seen.face = box->grab().toImage().pixelColor(2, 2);
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove('&') == text) b->click();
    });
}

}  // namespace

TEST(WindowedMessageBox, ShowsCaptionIconButtonsAndDefaultAndAnswers) {
    VWindow owner(VFrame(0, 0, 200, 100), nullptr);
    owner.show();
    win32::ScopedMessageBoxBackend scope(std::make_unique<WindowedMessageBox>());
    Seen seen;
    answerWith("No", seen);
    int answer =
        win32::MessageBoxA(&owner, "Save Changes to x?", "Vantrel",
                           win32::MB_YESNOCANCEL | win32::MB_ICONQUESTION | win32::MB_DEFBUTTON2);
    EXPECT_EQ(answer, win32::IDNO);
    EXPECT_EQ(seen.caption, "Vantrel");
    EXPECT_EQ(seen.text, "Save Changes to x?");
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons.size(), 3);
    EXPECT_EQ(seen.defaultText.remove('&'), "No");
    EXPECT_EQ(seen.face, QColor(192, 192, 192)) << "the grey of the program's own dialogs";

    Seen ok;
    answerWith("OK", ok);
    EXPECT_EQ(win32::MessageBoxA(nullptr, "Low memory.", "", win32::MB_OK | win32::MB_ICONHAND),
              win32::IDOK);
    EXPECT_EQ(ok.icon, QMessageBox::Critical);
}

// A box runs a loop of its own: keys the program registered (Escape, the
// arrows, Delete) do not act there, and Escape answers Cancel.
TEST(WindowedMessageBox, RegisteredKeysDoNotActInsideABox) {
    VWindow owner(VFrame(0, 0, 200, 100), nullptr);
    owner.show();
    VNotifier* n = VNotifier::instance();
    int hits = 0;
    n->registerKey(kVkEscape, [&] { ++hits; });
    n->registerKey(kVkDelete, [&] { ++hits; });
    win32::ScopedMessageBoxBackend scope(std::make_unique<WindowedMessageBox>());
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (int key : {int(Qt::Key_Delete), int(Qt::Key_Escape)}) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box, &down);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(box, &up);
        }
        // Never leave the box open, whatever happened.
        if (box->isVisible())
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove('&') == "No") b->click();
    });
    int answer = win32::MessageBoxA(&owner, "Save Changes to x?", "Vantrel",
                                    win32::MB_YESNOCANCEL | win32::MB_ICONQUESTION);
    EXPECT_EQ(answer, win32::IDCANCEL);
    EXPECT_EQ(hits, 0);
    n->UnregisterKey(kVkEscape);
    n->UnregisterKey(kVkDelete);
}

// A box suspends the busy state while it is up. When the owner of that
// state ends it meanwhile (a progress dialog that comes up and gives the
// mouse back), the box must not begin it again: nobody would end it, and
// every click of the program would be swallowed from then on.
TEST(WindowedMessageBox, GivesTheBusyStateBackOnlyWhenNobodyEndedIt) {
    VWindow owner(VFrame(0, 0, 200, 100), nullptr);
    owner.show();
    VNotifier* n = VNotifier::instance();
    win32::ScopedMessageBoxBackend scope(std::make_unique<WindowedMessageBox>());
    for (bool endedMeanwhile : {false, true}) {
        n->beginWait();
        QTimer::singleShot(0, [n, endedMeanwhile] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(n->isBusy()) << "the box takes clicks";
            if (endedMeanwhile) n->endWait();
            for (QAbstractButton* b : box->buttons()) b->click();
        });
        win32::MessageBoxA(&owner, "Unable to complete orientation.", "Warning", win32::MB_OK);
        EXPECT_EQ(n->isBusy(), !endedMeanwhile) << endedMeanwhile;
        if (n->isBusy()) n->endWait();
    }
}
