#include "app/conversation_link.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/app_test_support.h"
#include "conversation/dde_manager.h"
#include "platform/views/gui/v_notifier.h"
#include "services/change_agent.h"

namespace {

using apptest::AppTest;

std::string Reply(XqView& view, const std::string& line) {
    return view.GetConversation()->GetManager()->Execute(line).data;
}

// The main view's side: the open project is closed before another opens,
// and nothing the user has not saved is dropped.
TEST_F(AppTest, TheConversationOpensAndSavesThroughTheMainView) {
    const std::string first = SaveProjectFile("first.zvr", 3);
    const std::string second = SaveProjectFile("second.zvr", 1);
    XqView& view = Make();
    EXPECT_EQ(Reply(view, "GETPHOTOLIST"), "0");
    EXPECT_EQ(Reply(view, "OPENPROJECT " + first), "1");
    EXPECT_EQ(view.GetProjectFile(), first);
    EXPECT_EQ(Reply(view, "GETPHOTOLIST"), "1 1 2 3");

    EXPECT_EQ(Reply(view, "MP 1 5 10 10"), "1");
    EXPECT_TRUE(view.IsModified());
    EXPECT_EQ(Reply(view, "OPENPROJECT " + second), "0");
    EXPECT_EQ(Reply(view, "GETPHOTOLIST"), "1 1 2 3");
    // The remote mark is committed at once: the user's Undo does not take it
    // back as part of an edit of their own.
    EXPECT_TRUE(view.GetChangeAgent()->IsEmpty());
    view.UndoCommand();
    EXPECT_NE(view.GetProject()->FindObjectPoint(5), nullptr);

    const std::string copy = (dir / "copy.zvr").string();
    EXPECT_EQ(Reply(view, "SAVEPROJECT " + copy), "1");
    EXPECT_FALSE(view.IsModified());
    EXPECT_EQ(Reply(view, "OPENPROJECT " + second), "1");
    EXPECT_EQ(Reply(view, "GETPHOTOLIST"), "1 1");
    EXPECT_EQ(Reply(view, "OPENPROJECT " + copy), "1");
    EXPECT_EQ(Reply(view, "GETNUM3DPOINTS"), "1 1");
    for (const auto& box : Boxes().shown()) ADD_FAILURE() << box.request.text;
}

// Requests wait while a long operation or a modal tool runs.
TEST_F(AppTest, TheConversationWaitsWhileTheProgramIsBusy) {
    XqView& view = Make();
    ConversationLink* link = view.GetConversation();
    EXPECT_FALSE(link->IsBusy());
    VNotifier::instance()->beginWait();
    EXPECT_TRUE(link->IsBusy());
    VNotifier::instance()->endWait();
    view.SetModal(1);
    EXPECT_TRUE(link->IsBusy());
    view.SetModal(0);
    EXPECT_FALSE(link->IsBusy());
}

// The real program under a virtual display, driven by gdbus and a Python
// client on the session bus of the test's own dbus-run-session.
TEST_F(AppTest, OtherProgramsDriveTheRunningProgramOverTheSessionBus) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") || !std::getenv("VANTREL_PROGRAM"))
        GTEST_SKIP() << "needs a session bus and the program";
    const std::string start = SaveProjectFile("start.zvr", 3);
    // Big enough that opening it takes a while.
    const std::string big = SaveProjectFile("big.zvr", 2000);
    const std::string command = std::string("/usr/bin/python3 ") + VANTREL_CLIENT + " " +
                                std::getenv("VANTREL_PROGRAM") + " " +
                                (dir / "vtrl3.ini").string() + " " + start + " " + big + " '" +
                                (dir / "saved copy.zvr").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace
