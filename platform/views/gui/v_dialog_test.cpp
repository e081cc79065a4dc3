/*
 * Exercises dialogs, bound controls, menus, accelerators and MDI children with real Qt widgets and
 * templates from the test resources, and checks that number formatting keeps the C locale. Much of
 * the work happens in queued events, so the tests drain the event queue before they look at the
 * result. The modal case hands its steps to a scripted user, because runModal() does not return
 * until the dialog is stopped. The locale test starts this same program again as a child process.
 */
#include "platform/views/gui/v_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QScrollBar>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_accelerators.h"
#include "platform/views/gui/v_app_view.h"
#include "platform/views/gui/detail/gui_private.h"
#include "platform/views/gui/v_brush.h"
#include "platform/views/gui/v_button.h"
#include "platform/views/gui/v_edit_line.h"
#include "platform/views/gui/v_mdi_app_view.h"
#include "platform/views/gui/v_mdi_view.h"
#include "platform/views/gui/v_menu_bar.h"
#include "platform/views/gui/v_menu_item.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_popup_menu.h"
#include "platform/testing/scripted_user.h"

extern char** environ;

namespace t = vantrel::testing;

TEST(VDialog, TemplatesAreFoundByNameInAnyCaseAndMissingOnesThrow) {
    VDialog a("testinner", nullptr);
    VDialog b("TestInner", nullptr);
    EXPECT_TRUE(a.hasItem(201));
    EXPECT_TRUE(b.hasItem(1));
    EXPECT_EQ(a.getTitle(), "Inner");
    EXPECT_THROW(VDialog("NO_SUCH_TEMPLATE", nullptr), CMemoryException);
    // The size comes from dialog units and the template font: 8-point
    // "MS Sans Serif" falls back to DejaVu Sans, 7 by 13 pixels a base unit,
    // so 160 x 60 units are 280 x 98 pixels.
    int w, h;
    a.getClientSize(w, h);
    EXPECT_EQ(a.baseUnitX(), 7);
    EXPECT_EQ(a.baseUnitY(), 13);
    EXPECT_EQ(w, 280);
    EXPECT_EQ(h, 98);
}

TEST(VDialog, ControlsDeletedBeforeTheDialogLeaveItsItemsAlone) {
    VDialog d("TESTINNER", nullptr);
    int clicks = 0;
    auto* ok = new VButton(1, &d);
    ok->uponClick([&] { ++clicks; });
    ok->press();
    EXPECT_EQ(clicks, 1);
    delete ok;
    EXPECT_TRUE(d.hasItem(1));
    EXPECT_EQ(d.itemWindow(1), nullptr);
    // The new object has no callback. A count that stays at 1 after its press shows that the
    // deleted control's callback is no longer attached to the item.
    VButton again(1, &d);
    again.press();
    EXPECT_EQ(clicks, 1);
}

namespace {
// Opens the protected bindItem() to the tests, so that a control can be bound after it has been
// constructed.
struct Probe : VControl {
    bool bind(int id, VDialog* d) { return bindItem(id, d); }
};
}  // namespace

// A temporary control bound to an item that already has one (the dialog
// base reads frame rectangles that way) gives the item back when it goes.
// WS_VSCROLL decides whether a list box that overflows shows a scroll bar.
TEST(VDialog, ListBoxScrollsOnlyWithItsScrollBarStyle) {
    VDialog d("TESTLISTS", nullptr);
    d.show();
    for (int id : {330, 331}) {
        SCOPED_TRACE(id);
        auto* list = static_cast<QListWidget*>(d.itemWidget(id));
        ASSERT_TRUE(list);
        // Forty entries are meant to overflow both lists, so that only the style can account for a
        // missing scroll bar.
        for (int i = 0; i < 40; ++i) list->addItem(QString("item %1").arg(i));
    }
    // Lets the lists lay themselves out; before that their scroll bars need not be visible yet.
    QCoreApplication::processEvents();
    auto* scrolled = static_cast<QListWidget*>(d.itemWidget(330));
    auto* plain = static_cast<QListWidget*>(d.itemWidget(331));
    EXPECT_EQ(scrolled->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_TRUE(scrolled->verticalScrollBar()->isVisible());
    EXPECT_EQ(plain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(plain->verticalScrollBar()->isVisible());
    t::saveWindowPng(&d, "dialog_list_scroll_bars");
}

TEST(VDialog, ATemporaryBindingGivesTheItemBack) {
    VDialog d("TESTINNER", nullptr);
    auto* edit = new VEditLine(201, &d);
    QWidget* item = static_cast<QWidget*>(d.itemWidget(201));
    {
        // The block ends the probe's life while the edit control still exists, which is the case
        // under test: the item must go back to the earlier binding, not to none.
        Probe probe;
        ASSERT_TRUE(probe.bind(201, &d));
        EXPECT_EQ(vantrel::gui::boundWindowOf(item), &probe);
    }
    EXPECT_EQ(vantrel::gui::boundWindowOf(item), edit);
    delete edit;
    EXPECT_EQ(vantrel::gui::boundWindowOf(item), nullptr);
    // Items bound to nothing count as unbound (not as the dialog's own).
    VBrush grey(VColor(192, 192, 192));
    d.setUnboundItemsBackground(&grey);
    // No control object is bound to item 1 here, so it must have received the brush.
    auto* ok = static_cast<QWidget*>(d.itemWidget(1));
    EXPECT_EQ(ok->palette().color(QPalette::Button), QColor(192, 192, 192));
}

namespace {
// Records the last command sent to it, so a test can see which id arrived or that none did.
struct Commands : VAppView {
    explicit Commands() : VAppView(VFrame(0, 0, 400, 300)) {}
    int command(int id) override {
        last = id;
        return 1;
    }
    int last = 0;
};
}  // namespace

TEST(VMenuBar, MenusAndAcceleratorsFromResourcesSendCommands) {
    Commands app;
    app.show();
    ASSERT_TRUE(app.menuBar()->load("testmenu"));
    VMenuItem* open = app.menuBar()->findItem(9101);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(app.menuBar()->findItem(9103)->isEnabled());
    open->fire();
    EXPECT_EQ(app.last, 9101);
    app.menuBar()->findItem(9103)->fire();
    // The id is still 9101 from the call before, so an unchanged value proves that the disabled
    // item sent nothing.
    EXPECT_EQ(app.last, 9101) << "a grey item does nothing";

    VAccelerators keys(&app);
    ASSERT_TRUE(keys.load("TESTKEYS"));
    // A key is looked up as its code combined with the modifier bits.
    EXPECT_EQ(keys.commandOf(kKeyCtrl | 'O'), 9101);
    EXPECT_EQ(keys.commandOf(kKeyShift | 0x74), 9102);
    VNotifier* n = VNotifier::instance();
    n->setAccelerators(&keys);
    Commands dummy;
    n->registerKey(kKeyCtrl | 'Q', [] {});  // a key table exists
    VNotifier::instance()->setFocusTo(&app);
    t::typeKey(&app, 0x74, t::kShift);
    EXPECT_EQ(app.last, 9102);
    // The notifier is shared and outlives this test, while the key table is a local object; both
    // registrations must be undone before it goes out of scope.
    n->setAccelerators(nullptr);
    n->UnregisterKey(kKeyCtrl | 'Q');
}

namespace {
struct Child : VMdiView {
    Child(VMdiAppView* f, const char* title) : VMdiView(f, title, "UI_PVIEW") {}
    int mdiActivated(VMdiView* other) override {
        ++activated;
        return 1;
    }
    int mdiDeactivated(VMdiView* other) override {
        ++deactivated;
        return 1;
    }
    int activated = 0, deactivated = 0;
};
}  // namespace

TEST(VMdiAppView, ChildrenActivateInTurn) {
    VMdiAppView frame(VFrame(0, 0, 600, 400));
    frame.show();
    auto* a = new Child(&frame, "A");
    auto* b = new Child(&frame, "B");
    t::drain();
    frame.activate(a);
    frame.activate(b);
    t::drain();
    EXPECT_EQ(frame.activeChild(), b);
    // Creating and showing the children may activate them as well, so only lower bounds are
    // checked.
    EXPECT_GE(a->activated, 1);
    EXPECT_GE(a->deactivated, 1);
    EXPECT_EQ(frame.mdiChildren().size(), 2u);
    EXPECT_EQ(b->getTitle(), "B");
    t::saveWindowPng(&frame, "mdi_frame");

    // Minimised children line up along the bottom of the client area.
    a->minimize();
    b->minimize();
    t::drain();
    frame.arrangeIcons();
    int ax, ay, aw, ah, bx, by, bw, bh;
    a->impl()->outer()->geometry().getRect(&ax, &ay, &aw, &ah);
    b->impl()->outer()->geometry().getRect(&bx, &by, &bw, &bh);
    int area = static_cast<QMdiArea*>(frame.impl()->mdiClient.data())->viewport()->height();
    // The first icon starts at the left edge and the second where the first one ends, at x = aw.
    // Both have their lower edge on the bottom of the viewport.
    EXPECT_EQ(ax, 0);
    EXPECT_EQ(ay + ah, area);
    EXPECT_EQ(bx, aw);
    EXPECT_EQ(by + bh, area);
    a->restore();
    b->restore();

    // While a modal dialog is open a child cannot be closed.
    t::ScriptedUser user;
    // Must be registered before runModal(), which blocks; the steps run inside its loop, and
    // stop() at their end lets it return.
    user.onDialog("TESTINNER", [&](t::DialogDriver& d) {
        a->requestClose();
        t::drain();
        d.dialog()->stop();
    });
    VDialog dlg("TESTINNER", &frame);
    dlg.runModal();
    t::drain();
    // Checked after the queue has been drained again, so the close request was refused and not
    // merely put off. The same request succeeds below, once no dialog is open.
    EXPECT_EQ(frame.mdiChildren().size(), 2u);
    a->requestClose();
    t::drain();
    EXPECT_EQ(frame.mdiChildren().size(), 1u);
}

// Numbers keep the C locale after the windowing system starts, even when
// the user's locale writes a decimal comma. The check runs in a child
// process started under such a locale.
TEST(Locale, NumbersStayInTheCLocaleUnderADecimalCommaLocale) {
    // The same test plays both parts. This variable marks the child process, which makes the
    // checks and returns; without the early return it would start children without end.
    if (std::getenv("VANTREL_LOCALE_CHILD")) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", 1.5);
        EXPECT_STREQ(buf, "1.50");
        EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
        double v = 0;
        EXPECT_EQ(std::sscanf("3.5", "%lf", &v), 1);
        EXPECT_DOUBLE_EQ(v, 3.5);
        EXPECT_STREQ(std::localeconv()->decimal_point, ".");
        return;
    }
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    const char* found = nullptr;
    // Copied into a string because later setlocale() calls may overwrite the buffer that the
    // returned pointer refers to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* c : candidates)
        if (std::setlocale(LC_ALL, c)) {
            found = c;
            break;
        }
    // The search above has changed the locale of this process, which the tests that follow share.
    std::setlocale(LC_ALL, saved.c_str());
    std::setlocale(LC_NUMERIC, "C");
    if (!found)
        GTEST_SKIP() << "no decimal-comma locale installed (Debian package locales-all gives "
                        "de_DE.UTF-8)";
    std::string lc = std::string("LC_ALL=") + found;
    std::string filter = "--gtest_filter=Locale.*";
    std::vector<std::string> env = {lc, "VANTREL_LOCALE_CHILD=1", "QT_QPA_PLATFORM=offscreen"};
    // The inherited locale variables are left out so that only the chosen locale counts in the
    // child. The prefix test for LANG drops LANGUAGE too.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG", 4) != 0) env.push_back(*e);
    std::vector<char*> envp;
    // These pointers refer to the strings in env, so env must not change from here until the child
    // has been started.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    pid_t pid;
    // On Linux this path names the running program itself, so the child is the same test binary,
    // limited by the filter to the locale tests.
    ASSERT_EQ(posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status has a meaning only after a normal exit, so that is tested first; a child
    // killed by a signal counts as a failure.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child under " << found;
}
