/*
 * Maps a view direction to the next standard one and lays out the axis indicator for it. Both
 * methods test elevation before azimuth, so a view from straight above or below counts as such
 * whatever its azimuth.
 */
#include "planning/standard_view_cycle.h"

#include "resources/resource_ids.h"

StandardViewCycle::Turn StandardViewCycle::Next(int e, int a) {
    if (e == 90) return {-90, a, ids::kPlanBottomView};
    if (e == -90) return {90, a, ids::kPlanTopView};
    if (a == 90) return {e, -90, ids::kPlanRightView};
    if (a == -90) return {e, 90, ids::kPlanLeftView};
    if (a == 180) return {e, 0, ids::kPlanFrontView};
    // Azimuth 0 and odd angles end here: (0, 45) turns to (0, 180), and from there the view
    // alternates between 0 and 180.
    return {e, 180, ids::kPlanBackView};
}

StandardViewCycle::Indicator StandardViewCycle::AxisIndicator(int e, int a, int h) {
    // The arm points right where the first axis grows to the right on
    // screen, left where it grows to the left.
    const Indicator right{10, h - 10, 30, h - 30, 0, 35, h - 20, 0, 7, h - 50};
    // Mirrors the other layout, with the arm running from x 37 to 17 instead of 10 to 30. With h
    // 100 the corner is at y 90 and the upright ends at 70.
    const Indicator left{37, h - 10, 17, h - 30, 0, 7, h - 20, 0, 37, h - 50};
    auto with = [](Indicator i, int first, int second) {
        i.firstId = first;
        i.secondId = second;
        return i;
    };
    if (e == 90) return with(right, ids::kAxisNameX, ids::kAxisNameY);
    if (e == -90) return with(left, ids::kAxisNameX, ids::kAxisNameY);
    if (a == 90) return with(left, ids::kAxisNameY, ids::kAxisNameZ);
    if (a == -90) return with(right, ids::kAxisNameY, ids::kAxisNameZ);
    if (a == 180) return with(left, ids::kAxisNameX, ids::kAxisNameZ);
    return with(right, ids::kAxisNameX, ids::kAxisNameZ);
}
