/*
 * Tests how failures are reported: numbered and literal message boxes, fatal exits, stored version
 * checks and floating-point faults. A scripted box stands in for the real one and records each
 * request, so the tests can read caption, text and flags. Captions, owner, low-memory texts and
 * floating-point flags outlast a single call, so tests set what they need and put back what could
 * disturb others.
 */
#include "platform/views/v_archiver.h"
#include "platform/views/v_string.h"
#include "platform/win32/fatal.h"
#include "platform/win32/message_box.h"
#include "services/assertion.h"
#include "services/check_version.h"
#include "services/fpe.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/version_exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using win32::ScopedScriptedMessageBox;

TEST(NumberedMessages, ScriptedBoxRecordsStringTextAndCaption) {
    ScopedScriptedMessageBox boxes;
    SetMessageCaption("Vantrel - project.zvr");
    // Any address will do as owner, since the test only compares the pointer.
    int owner = 0;
    SetMessageOwner(&owner);
    ShowMathError(2);
    ASSERT_EQ(boxes->shown().size(), 1u);
    const auto& box = boxes->shown()[0].request;
    EXPECT_EQ(box.stringId, 528);
    EXPECT_EQ(box.text, "A math exception occurred: Overflow.");
    EXPECT_EQ(box.caption, "Vantrel - project.zvr");
    EXPECT_EQ(box.owner, &owner);
    EXPECT_EQ(box.flags & win32::MB_ICONMASK, unsigned(win32::MB_ICONEXCLAMATION));
    EXPECT_TRUE(box.flags & win32::MB_SYSTEMMODAL);
    // The owner is a local variable, so its address must be dropped before the test ends.
    SetMessageOwner(nullptr);

    for (int kind : {0, 1, 3, 4, 9}) ShowMathError(kind);
    // Index 0 holds the overflow box from above, so the loop's boxes start at index 1.
    EXPECT_EQ(boxes->shown()[1].request.text, "A math exception occurred: unknown.");
    EXPECT_EQ(boxes->shown()[2].request.text, "A math exception occurred: Invalid number.");
    EXPECT_EQ(boxes->shown()[3].request.text, "A math exception occurred: Underflow.");
    EXPECT_EQ(boxes->shown()[4].request.text, "A math exception occurred: Divide by zero.");
}

TEST(NumberedMessages, LongTextsAreCutAndAnUnshownBoxFallsBackToLowMemory) {
    ScopedScriptedMessageBox boxes;
    SetMessageCaption(std::string(100, 'T').c_str());
    // Must come before the failing box: the fallback uses the caption given here, not the one set
    // with SetMessageCaption.
    KeepLowMemoryMessages("Vantrel");
    boxes->answerString(528, 0);  // the box cannot be shown
    std::string longName(1000, 'x');
    EXPECT_EQ(ShowStringMessage(528, longName.c_str()), 0);
    // One call leaves two requests: the box that failed and the low-memory box shown in its place.
    ASSERT_EQ(boxes->shown().size(), 2u);
    EXPECT_EQ(boxes->shown()[0].request.text.size(), 399u);
    EXPECT_EQ(boxes->shown()[0].request.caption.size(), 63u);
    EXPECT_EQ(boxes->shown()[1].request.stringId, 443);
    EXPECT_EQ(boxes->shown()[1].request.caption, "Vantrel");
    EXPECT_EQ(boxes->shown()[1].request.text,
              "Low memory.\nClose other applications or photographs.");

    ShowLowMemoryCorruption();
    EXPECT_EQ(
        boxes->last()->request.text,
        "Low memory.\nClose other applications or photographs.\nYour project may be corrupted.");
    EXPECT_EQ(boxes->last()->request.flags & win32::MB_ICONMASK, unsigned(win32::MB_ICONHAND));
    FreeLowMemoryMessages();
    SetMessageCaption("");
}

TEST(LiteralWarnings, CaptionWarning) {
    ScopedScriptedMessageBox boxes;
    ShowWarning("Bad unit string setup %d", 3);
    ASSERT_TRUE(boxes->last());
    EXPECT_EQ(boxes->last()->request.caption, "Warning");
    EXPECT_EQ(boxes->last()->request.text, "Bad unit string setup 3");
    // Literal text comes from no string resource, so the number is 0.
    EXPECT_EQ(boxes->last()->request.stringId, 0);
}

TEST(AssertionDeathTest, EndsTheProgramWithAFailureCode) {
    // The threadsafe style runs the test program afresh for each child instead of going on from a
    // bare fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected output is a regular expression, so the brackets and the plus sign of the
    // condition are escaped.
    EXPECT_EXIT(VANTREL_ASSERT(1 + 1 == 3), ::testing::ExitedWithCode(win32::kFatalExitCode),
                "Assertion Failure: A fatal error has occured. Please report the following to "
                "Oru:\n\\( 1 \\+ 1 == 3 \\) file:failure_test.cpp at line:");
    EXPECT_EXIT(FatalError("Unable to set up %s", "floating point error handler"),
                ::testing::ExitedWithCode(win32::kFatalExitCode),
                "Fatal Error: Unable to set up floating point error handler");
    // A true condition must let the program go on; otherwise this test process itself would end.
    VANTREL_ASSERT(1 + 1 == 2);
}

// A stored double in an in-memory archive, read back by CheckStoredVersion.
double readVersion(double stored, double lowest, double highest) {
    VArchiver a("", 1);
    a.putDouble(stored);
    // Without going back to the start, the read would begin behind the double just written.
    a.rewind();
    return CheckStoredVersion(a, &VStringCls, lowest, highest);
}

TEST(StoredVersion, AcceptsTheRangeAndThrowsOutsideIt) {
    for (double ok : {1.0, 2.0, 2.4}) EXPECT_EQ(readVersion(ok, 1.0, 2.4), ok);
    // Comparisons with NaN are false, so a range check that only looks for too low or too high
    // would let it through.
    for (double bad : {0.9, 2.5, std::numeric_limits<double>::quiet_NaN()}) {
        try {
            readVersion(bad, 1.0, 2.4);
            ADD_FAILURE() << bad;
        } catch (const VersionException& e) {
            // NaN equals nothing, itself included, so its file version cannot be compared.
            if (!std::isnan(bad)) {
                EXPECT_FLOAT_EQ(e.GetFileVersion(), float(bad));
            }
            EXPECT_FLOAT_EQ(e.GetCurrentVersion(), 2.4f);
            EXPECT_EQ(e.GetClassName(), "VString");
        }
    }
    try {
        VArchiver a("", 1);
        a.putDouble(3.0);
        a.rewind();
        // With no class to name, the message says "unnamed"; both versions are printed with two
        // decimals, 3.0 as 3.00.
        CheckStoredVersion(a, nullptr, 1.0, 1.8);
        ADD_FAILURE() << "3.0 accepted over 1.0 to 1.8";
    } catch (const VersionException& e) {
        EXPECT_EQ(e.className, "unnamed");
        EXPECT_EQ(e.message(),
                  "Incorrect file version.\nVersion 3.00 for unnamed does not match current "
                  "version 1.80.");
    }
    // Data that ran out is a damaged file: the archive fails, no version error.
    VArchiver empty("", 1);
    // Nothing was stored, so the call returns 1.0 without throwing and the archive's damaged state
    // carries the failure.
    EXPECT_EQ(CheckStoredVersion(empty, &VStringCls, 1.0, 1.0), 1.0);
    EXPECT_TRUE(empty.isDamaged());
}

// Volatile keeps the compiler from working out the results in advance, so the operations run and
// raise their flags.
volatile double gZero = 0.0;
volatile double gHuge = 1e308;
volatile double gTiny = 1e-308;

TEST(FloatingPoint, FaultsBecomeMathExceptionsOfTheirKind) {
    InstallFpeHandler();
    // The kinds are the numbers ShowMathError takes: 1 invalid, 2 overflow, 4 divide by zero.
    struct Case {
        double (*compute)();
        int code;
        int kind;
    } cases[] = {
        {[] { return std::sqrt(-1.0 - gZero); }, MathException::kInvalid, 1},
        {[] { return 1.0 / gZero; }, MathException::kDivideByZero, 4},
        {[] { return gHuge * 10.0; }, MathException::kOverflow, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        // The volatile store keeps the calculation from being dropped or moved past the check.
        volatile double r = c.compute();
        (void)r;
        try {
            CheckFloatingPoint();
            ADD_FAILURE() << "no fault for code " << c.code;
        } catch (const MathException& e) {
            EXPECT_EQ(e.code, c.code);
            EXPECT_EQ(e.GetKind(), c.kind);
        }
        CheckFloatingPoint();  // the flags were cleared
    }
    // Underflow counts only when asked for.
    volatile double small = gTiny * 1e-10;
    (void)small;
    // 1e-308 times 1e-10 is about 1e-318, below the smallest normal double, yet the default check
    // lets it pass.
    EXPECT_NO_THROW(CheckFloatingPoint());
    // Computed again so that the flag is raised afresh, whatever the check before did with it.
    small = gTiny * 1e-10;
    EXPECT_EQ(TakeFloatingPointFault(kFpeDefault | kFpeUnderflow), MathException::kUnderflow);
    EXPECT_EQ(MathException(0).GetKind(), 0);
    EXPECT_EQ(MathException(MathException::kOverflow).message(), "Overflow");
}

}  // namespace
