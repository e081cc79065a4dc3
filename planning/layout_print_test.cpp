// Layout printing: the scale division and its ticks.
#include "planning/layout_print.h"

#include <gtest/gtest.h>

TEST(LayoutPrintDivisions, ATenthOfThePowerOfTenBelowTheLengthOrOfFiveTimesIt) {
    struct Case {
        double length, division;
    } cases[] = {{250, 50},  {100, 5},    {3, 0.5},     {10, 1},    {15, 1},  {25, 5},
                 {1000, 50}, {0.3, 0.05}, {0.12, 0.01}, {0.0, 0.0}, {-4, 0.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(LayoutPrint::DivisionFor(c.length), c.division, 1e-12 * (1 + c.division))
            << c.length;
}
