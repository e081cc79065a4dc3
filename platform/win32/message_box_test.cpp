/*
 * Checks message box answers against flags, scripts and backend scopes. The tests install a
 * scripted backend for a scope, send boxes through showMessageBox or MessageBoxA, and compare the
 * returned answers with the backend's record.
 */
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

namespace {

using namespace win32;

TEST(MessageBox, DefaultAnswersFollowTheFlags) {
    EXPECT_EQ(defaultMessageBoxAnswer(MB_OK), IDOK);
    EXPECT_EQ(defaultMessageBoxAnswer(MB_YESNO), IDYES);
    EXPECT_EQ(defaultMessageBoxAnswer(MB_YESNO | MB_DEFBUTTON2), IDNO);
    // The default button is a position in the list, so the third of Yes, No, Cancel answers
    // IDCANCEL.
    EXPECT_EQ(defaultMessageBoxAnswer(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(messageBoxButtons(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
}

TEST(MessageBox, ScriptedAnswersByNumberThenTextAndRecordsEveryBox) {
    ScopedScriptedMessageBox boxes;
    boxes->answerString(330, IDNO);
    boxes->answerText("Overwrite", IDCANCEL);

    MessageBoxRequest numbered;
    numbered.caption = "Vantrel";
    numbered.text = "Save Changes to a.zvr?";
    numbered.flags = MB_YESNOCANCEL;
    numbered.stringId = 330;
    EXPECT_EQ(showMessageBox(numbered), IDNO);
    // MessageBoxA passes no string number, so this box can only match the text rule, through the
    // part "Overwrite".
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite b?", "Vantrel", MB_YESNOCANCEL), IDCANCEL);
    // Nothing matches: the default button.
    EXPECT_EQ(MessageBoxA(nullptr, "Other", "Vantrel", MB_YESNO | MB_DEFBUTTON2), IDNO);

    ASSERT_EQ(boxes->shown().size(), 3u);
    EXPECT_EQ(boxes->shown()[0].request.stringId, 330);
    EXPECT_EQ(boxes->shown()[0].request.text, "Save Changes to a.zvr?");
    EXPECT_EQ(boxes->shown()[1].answer, IDCANCEL);
    EXPECT_EQ(boxes->countString(330), 1);
}

TEST(MessageBox, QueuedAnswersAreUsedInTurn) {
    ScopedScriptedMessageBox boxes;
    boxes->answerString(7, IDYES);
    boxes->answerString(7, 0);  // then "cannot be shown", and so on
    MessageBoxRequest r;
    r.stringId = 7;
    EXPECT_EQ(showMessageBox(r), IDYES);
    EXPECT_EQ(showMessageBox(r), 0);
    // The queue holds two answers, so the third box gets the last one, 0, again.
    EXPECT_EQ(showMessageBox(r), 0);
}

TEST(MessageBox, ScopesRestoreThePreviousBackend) {
    // Addresses are compared because scopes must bring back the same backend object, not an equal
    // one.
    MessageBoxBackend* before = &messageBoxBackend();
    {
        ScopedScriptedMessageBox outer;
        {
            ScopedScriptedMessageBox inner;
            EXPECT_EQ(&messageBoxBackend(), &inner.script());
        }
        EXPECT_EQ(&messageBoxBackend(), &outer.script());
    }
    EXPECT_EQ(&messageBoxBackend(), before);
}

}  // namespace
