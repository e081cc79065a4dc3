/*
 * Tests counting and rebuilding of an ordered collection that has a null slot, then the colour
 * table, the degree factor, and the disk space and debug print calls. Each test builds its own
 * data.
 */
#include "services/colltest.h"

#include "platform/views/vordcoll.h"
#include "platform/views/vstring.h"
#include "services/colours.h"
#include "services/debugout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

TEST(CollectionChecks, CountStopsAtNullAndRebuildKeepsEveryMember) {
    // These strings are on the stack and the list merely points to them, so nothing here may
    // delete its members.
    VString a("a"), b("b"), c("c");
    VOrdCollect list;
    list.add(&a);
    list.add(nullptr);
    list.add(&b);
    list.add(&c);
    // Only a is reached, because the null after it ends the walk.
    EXPECT_EQ(CountByIteration(&list), 1);
    EXPECT_EQ(CountByIteration(nullptr), 0);
    RebuildCollection(&list);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(CountByIteration(&list), 3);
    // Closing the gap moves c from slot 3 to slot 2.
    EXPECT_EQ(list.idAt(2), &c);
}

TEST(CollectionChecks, BadClassCodeReports) {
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
    log.freeAll();
}

TEST(SharedValues, ColoursAndAngles) {
    EXPECT_EQ(ColourFromIndex(7), VColor(255, 0, 0));
    // Samples of the default case: zero and both ends of the gap between 8 and 15.
    for (int black : {0, 9, 14}) EXPECT_EQ(ColourFromIndex(black), VColor(0, 0, 0));
    EXPECT_DOUBLE_EQ(DegToRad * 180.0, 3.141592653589793);
    EXPECT_GT(FreeDiskSpace(), 0.0);
    EXPECT_EQ(DebugPrint("%s", "debug line"), 0);
}

}  // namespace
