/*
 * Tests the collection checks together with the small shared values: colours, the degree factor,
 * free disk space and debug output. The collection tests build lists in memory, the disk test
 * needs a real temporary folder, and the print test captures standard error.
 */
#include "services/collection_checks.h"

#include "platform/views/v_ord_collect.h"
#include "platform/views/v_string.h"
#include "services/colours.h"
#include "services/debug_output.h"

#include "platform/testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <cstdint>

namespace {

TEST(CollectionChecks, CountStopsAtNullAndRebuildKeepsEveryMember) {
    // The members live on the stack, so this list must not be emptied with freeAll.
    VString a("a"), b("b"), c("c");
    VOrdCollect list;
    list.add(&a);
    list.add(nullptr);
    list.add(&b);
    list.add(&c);
    // The null in the second slot ends the walk after a, hiding b and c.
    EXPECT_EQ(CountByIteration(&list), 1);
    EXPECT_EQ(CountByIteration(nullptr), 0);
    RebuildCollection(&list);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(CountByIteration(&list), 3);
    // After the rebuild the order is a, b, c, so c has moved from slot 3 to slot 2.
    EXPECT_EQ(list.idAt(2), &c);
}

TEST(CollectionChecks, BadClassCodeReports) {
    // The codes differ by one, so a near match must still be reported.
    const std::uint32_t expected = 0x5CB45D47, other = 0x5CB45D48;
    VOrdCollect log;
    EXPECT_EQ(ReportBadClassCode("Camera", expected, expected, 0, &log), 1);
    EXPECT_EQ(log.count(), 0);
    EXPECT_EQ(ReportBadClassCode("Camera", other, expected, 0, &log), 0);
    EXPECT_EQ(ReportBadClassCode("Camera", other, expected, 3, &log), 0);  // any repair pass
    ASSERT_EQ(log.count(), 2);
    EXPECT_EQ(*static_cast<VString*>(log.idAt(0)),
              "e A Camera object has incorrect class code so is probably corrupted.");
    EXPECT_EQ(*static_cast<VString*>(log.idAt(1)),
              "r A Camera object will be deleted or unlinked as it appears corrupted.");
    // The lines were allocated by ReportBadClassCode and belong to the log, so they are freed
    // here.
    log.freeAll();
}

TEST(SharedValues, ColoursAndAngles) {
    EXPECT_EQ(ColourFromIndex(7), VColor(255, 0, 0));
    for (int black : {0, 9, 14}) EXPECT_EQ(ColourFromIndex(black), VColor(0, 0, 0));
    // Checked while compiling, which works only as long as kDegToRad stays constexpr.
    static_assert(kDegToRad * 180.0 == 3.141592653589793);
    EXPECT_DOUBLE_EQ(std::sin(30 * kDegToRad), 0.5);
}

// Bytes free to the program on the folder's file system, as the standard
// library measures them (other processes may write in between).
TEST(SharedValues, FreeDiskSpaceOfAFolderInBytes) {
    testsupport::TempFolder folder("debugout");
    const double free = FreeDiskSpace(folder.path().c_str());
    const double expected = double(std::filesystem::space(folder.path()).available);
    EXPECT_GT(free, 0.0);
    EXPECT_NEAR(free, expected, 64.0 * 1024 * 1024);
    EXPECT_EQ(FreeDiskSpace(folder.file("missing").c_str()), 0.0);
    EXPECT_EQ(FreeDiskSpace(""), 0.0);
    EXPECT_EQ(FreeDiskSpace(nullptr), 0.0);
}

TEST(SharedValues, DebugPrintWritesOneLineOfAtMost199Characters) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(DebugPrint("%s %d", "debug line", 7), 0);
    // The buffer holds 200 characters with its terminator, so 300 are cut to 199; the CR LF is
    // written separately and survives the cut.
    DebugPrint("%s", std::string(300, 'x').c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "debug line 7\r\n" + std::string(199, 'x') + "\r\n");
}

}  // namespace
