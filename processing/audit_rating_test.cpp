/*
 * Checks how AuditRating turns values into levels, suggestions and photograph groups, without
 * running an audit: the tests call its setters directly with made-up numbers. Quality and
 * suggestions accumulate inside a rating, so each scenario starts with a fresh object. The
 * connectivity test builds small projects whose photographs share a chosen number of object
 * points, and reads the groups back from the suggestion text.
 */
#include "processing/audit_rating.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "platform/views/v_ord_collect.h"
#include "processing/testdata/project_scene.h"

#include <gtest/gtest.h>

namespace {

// NextSuggestion has to run before the list is read, because its first call may cut the list down
// to the urgent entry.
std::pair<int, std::string> First(AuditRating& rating) {
    std::string counter, text;
    rating.NextSuggestion(counter, text);
    return {rating.Suggestions().empty() ? 0 : rating.Suggestions()[0].first, counter};
}

TEST(AuditRating, LevelsFollowTheTableInBothDirections) {
    struct Case {
        int row;
        float value;
        int level;
    };
    // The bounds belong to the lower level: 5 points still give 1 and 5.5 give 2. In the
    // descending row the worse level starts at the bound itself, so 150 gives 1 and 149 gives 2.
    const Case cases[] = {
        {1, 3, 4},   {1, 2, 2},    {1, 1, 1},  {1, 4, 5},     // photographs, ascending
        {0, 5, 1},   {0, 5.5f, 2}, {0, 25, 4}, {0, 26, 5},    // points
        {4, 150, 1}, {4, 149, 2},  {4, 1, 4},  {4, 0.5f, 5},  // tightness, descending
        {4, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.value));
        // A rating only ever lowers its quality, so reusing one across cases would carry an
        // earlier low level into later ones.
        AuditRating rating;
        rating.Rate(c.row, c.value, 0);
        EXPECT_EQ(c.level, rating.GetQuality());
    }
}

TEST(AuditRating, SuggestionsArriveOnceInOrderAndTheUrgentOneStandsAlone) {
    AuditRating two;
    two.Rate(1, 2, 0);
    two.Rate(5, 10, 0);  // angle level 2: 677 to 680
    // Repeating the same rating must add nothing: one suggestion from row 1 and four from row 5
    // stay five.
    two.Rate(5, 10, 0);
    ASSERT_EQ(5u, two.Suggestions().size());
    EXPECT_EQ(669, two.Suggestions()[0].first);
    EXPECT_EQ(680, two.Suggestions()[4].first);
    EXPECT_EQ("2-poor", two.QualityText());
    std::string counter, text;
    two.NextSuggestion(counter, text);
    EXPECT_EQ("Suggestion #1 of 5", counter);
    EXPECT_EQ("Try to add one or more photographs to the project.", text);
    // One call went before, so these five show numbers 2, 3, 4, 5 and then 1 again.
    for (int i = 0; i < 5; ++i) two.NextSuggestion(counter, text);
    EXPECT_EQ("Suggestion #1 of 5", counter);  // round the list

    AuditRating few;
    few.Rate(3, 20, 0);  // 673
    few.Rate(0, 5, 0);   // 666
    few.Rate(1, 1, 0);   // 668
    // 666 was added second, yet it is the one that remains, so urgency and not arrival decides.
    EXPECT_EQ(std::make_pair(666, std::string("Suggestion #1 of 1")), First(few));
    EXPECT_EQ("1-bad", few.QualityText());
}

TEST(AuditRating, SinglePhotographModeRatesNoRays) {
    AuditRating rating;
    // The mode is set first because the setters below depend on it: one ray on 100 percent of the
    // points must not lower the quality here.
    rating.SetSinglePhoto(1);
    rating.SetCounts(100, 1, 2, 1);
    rating.SetAngles(1, 1, 1, 0);
    rating.SetOneRay(100, 100, 0);
    rating.SetMultiRayPoints(0);
    rating.SetUseCounts(0, 0, 0, 0, 0, 0, 100, 1);
    EXPECT_EQ(5, rating.GetQuality());
    EXPECT_TRUE(rating.Suggestions().empty());
    rating.SetAngles(-1, -1, -1, -1);
}

// Photographs 1 and 2 share `shared` points; photograph 3 shares six with 2.
VOrdCollect* Photos(Project& project, int shared, bool third) {
    // The shared points take ids from 1 and the second set from 100, so the ids stay distinct
    // while shared is below 100.
    auto point = [&](int id) {
        auto* p = new ObjectPoint(project.GetObjectPoints(), id, nullptr);
        project.GetObjectPoints()->add(p);
        return p;
    };
    auto mark = [](Photograph* photo, ObjectPoint* p) {
        auto* m = new MarkedPoint(Point2DRandom(RandomVariable(1.0), RandomVariable(1.0)), nullptr,
                                  MarkedPoint::NormalMark);
        photo->AddMarkedPoint(m);
        m->SetObjectPoint(p);
    };
    std::vector<Photograph*> photos;
    for (int i = 0; i < (third ? 3 : 2); ++i) {
        photos.push_back(new Photograph);
        project.GetPhotoCollection()->AddPhotograph(photos.back());
    }
    for (int i = 0; i < shared; ++i) {
        ObjectPoint* p = point(i + 1);
        mark(photos[0], p);
        mark(photos[1], p);
    }
    if (third)
        for (int i = 0; i < 6; ++i) {
            ObjectPoint* p = point(100 + i);
            mark(photos[1], p);
            mark(photos[2], p);
        }
    // The selection is returned as a raw pointer because CheckConnectivity takes it over.
    return project.GetPhotoCollection()->SelectPhotographs(0);
}

TEST(AuditRating, UnconnectedPhotographsFormGroups) {
    Project five;
    AuditRating rating;
    // Five shared points are one too few for a link, as the six in the next project show.
    rating.CheckConnectivity(Photos(five, 5, false));
    EXPECT_EQ(1, rating.GetQuality());
    std::string counter, text;
    rating.NextSuggestion(counter, text);
    EXPECT_EQ(686, rating.Suggestions()[0].first);
    EXPECT_NE(std::string::npos, text.find("accuracy:[1] [2]  Reduce")) << text;

    Project linked;
    AuditRating one;
    one.CheckConnectivity(Photos(linked, 6, true));
    // Photographs 1 and 3 share no point but are joined through 2. Quality 6 is the starting
    // value, so nothing was rated.
    EXPECT_EQ(6, one.GetQuality());
    EXPECT_TRUE(one.Suggestions().empty());

    Project chain;
    AuditRating groups;
    groups.CheckConnectivity(Photos(chain, 2, true));
    // A null selection must add neither a group text nor a crash.
    groups.CheckConnectivity(nullptr);
    ASSERT_EQ(1u, groups.SuggestionTexts().size());
    EXPECT_EQ("[1] [2,3] ", groups.SuggestionTexts()[0]);
}

}  // namespace
