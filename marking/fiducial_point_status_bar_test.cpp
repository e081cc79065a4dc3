/*
 * Checks the status text of a mark when the status bar is made and after the mark moves. A
 * listener counts redraws, so the move must cause exactly one as well as a new text.
 */
#include "marking/fiducial_point_status_bar.h"

#include <gtest/gtest.h>

#include "model/fiducial.h"
#include "model/fiducial_point.h"
#include "numerics/point_2d_random.h"

namespace {

TEST(FiducialPointStatusBarTest, NamesTheFiducialAndFollowsTheMark) {
    Fiducial fiducial("NE", 60.0, 60.0);
    FiducialPoint mark(Point2DRandom(RandomVariable(12.5), RandomVariable(30.254)), &fiducial,
                       nullptr);
    FiducialPointStatusBar status(&mark);
    ASSERT_EQ(status.GetTexts().size(), 1u);
    // The expected text has two decimals, so 30.254 shows as 30.25.
    EXPECT_STREQ(status.GetTexts()[0].text.gs(), "NE Fiducial at: 12.50 30.25");
    int redrawn = 0;
    struct Bar : VObject {
        int* count = nullptr;
        void Redraw() { ++*count; }
    } bar;
    bar.count = &redrawn;
    status.SetListener(&bar, &Bar::Redraw);
    mark.SetPosition(Point2DRandom(RandomVariable(100.0), RandomVariable(7.0)));
    EXPECT_EQ(redrawn, 1);
    EXPECT_STREQ(status.GetTexts()[0].text.gs(), "NE Fiducial at: 100.00 7.00");
}

}  // namespace
