/*
 * Checks the audit's measures on small projects built in memory, whose counts can be worked out by
 * hand. MarkedProject makes photographs that carry chosen points but have no stations, for the
 * measures that count marks; Scene makes oriented stations from synthetic data, for angles,
 * tightness and the full run. The measures also write states into photographs and points, so the
 * tests read both the returned statistic and the states, and a later call starts from what an
 * earlier one left.
 */
#include "processing/audit_statistics.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "model/camera.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "processing/audit_rating.h"
#include "processing/testdata/project_scene.h"
#include "processing/testdata/settings.h"
#include "processing/testdata/synthetic.h"

#include <gtest/gtest.h>

namespace {

using project_scene::PhotoAt;
using project_scene::PointAt;

// A project of photographs without stations: photograph i carries the
// points of marks[i] (0-based point indexes), marked on a diagonal.
std::unique_ptr<Project> MarkedProject(int points, const std::vector<std::vector<int>>& marks) {
    // The points are made first because the marks below look them up by 0-based index: index 0
    // means the point created with number 1. An index in marks must be below the point count.
    auto project = std::make_unique<Project>();
    for (int i = 0; i < points; ++i) {
        auto* p = new ObjectPoint(project->GetObjectPoints(), i + 1, nullptr);
        project->GetObjectPoints()->add(p);
    }
    auto* camera = new Camera;
    project->SetDefaultCamera(camera);
    for (const auto& onPhoto : marks) {
        auto* photo = new Photograph;
        photo->SetImageSize(1000, 1000);
        photo->SetCamera(camera, 0);
        project->GetPhotoCollection()->AddPhotograph(photo);
        for (int k : onPhoto) {
            // Point k lies at pixel (100k, 100k), so indexes 0 to 9 stay inside the 1000 by 1000
            // image; index 9 lands at 900.
            auto* mark = new MarkedPoint(
                Point2DRandom(RandomVariable(100.0 * k, 1.0), RandomVariable(100.0 * k, 1.0)),
                nullptr, MarkedPoint::NormalMark);
            photo->AddMarkedPoint(mark);
            mark->SetObjectPoint(PointAt(project.get(), k));
        }
    }
    return project;
}

// The synthetic scene as a project whose stations are oriented.
std::unique_ptr<Project> Scene(const synthetic::Options& o, bool truth) {
    synthetic::Scene sc = synthetic::Make(o);
    std::unique_ptr<Project> p = project_scene::MakeProject(truth ? sc.truth : sc.data);
    for (int i = 0; i < o.stations; ++i) PhotoAt(p.get(), i)->GetCameraStation()->SetOriented(1);
    return p;
}

// Half-open: Range(0, 5) gives 0 to 4, five marks, and equal ends give an empty list.
std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i < to; ++i) r.push_back(i);
    return r;
}

TEST(AuditStatistics, GradesAgainstTheDefaultsAndTheSettings) {
    struct Case {
        int min, avg, max;
        const char* item;
        int marg, ok, avgMarg, avgOk;
        int grade;
    };
    // A grade needs min and avg to reach their limits, equality included. With min 5 and avg 6 the
    // minimum reaches 5 but the average misses 7, so the grade is 0; min 10 and avg 20 reach both
    // OK limits and give 2. For OneRay max is compared, and downwards: 26 exceeds 25 and gives 0.
    const Case cases[] = {
        {-1, 5, 5, "PntsPerImage", 5, 10, 7, 20, -1},
        {4, 30, 40, "PntsPerImage", 5, 10, 7, 20, 0},  // min below Marg
        {5, 6, 40, "PntsPerImage", 5, 10, 7, 20, 0},   // avg below AvgMarg
        {5, 30, 40, "PntsPerImage", 5, 10, 7, 20, 1},
        {10, 20, 40, "PntsPerImage", 5, 10, 7, 20, 2},
        {0, 0, 26, "OneRay", 25, 10, 1, 1, 0},  // lower is better
        {0, 0, 25, "OneRay", 25, 10, 1, 1, 1},
        {0, 0, 10, "OneRay", 25, 10, 1, 1, 2},
        {3, 1, 1, "NumPhotos", 0, 4, 0, 0, 1},
        {4, 1, 1, "NumPhotos", 0, 4, 0, 0, 2},
        {5, 1, 1, "NumPoints", 6, 50, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.min) + " " +
                     std::to_string(c.max));
        EXPECT_EQ(c.grade, AuditStatistics::GradeStatistic(c.min, c.avg, c.max, c.item, c.marg,
                                                           c.ok, c.avgMarg, c.avgOk));
    }
    // A NumPhotosOK setting of 3 takes the place of the 4 passed as argument: three photographs,
    // graded 1 in the table, now reach 2.
    testsettings::Settings settings({{"NumPhotosOK", 3}}, "Audit");
    EXPECT_EQ(2, AuditStatistics::GradeStatistic(3, 1, 1, "NumPhotos", 0, 4, 0, 0));
}

TEST(AuditStatistics, PointsPerImageDemotesAtTheThresholds) {
    // The marks per photograph are 5, 6, 9 and 10, on and just beyond the limits 5 and 9. A count
    // equal to a limit falls in the lower class: 5 gives state 0, 6 and 9 give 1, 10 gives 2.
    std::unique_ptr<Project> p =
        MarkedProject(10, {Range(0, 5), Range(0, 6), Range(0, 9), Range(0, 10)});
    const AuditStatistics::Statistic s = AuditStatistics::AuditPointsPerImage(*p, 5, 9);
    EXPECT_EQ(5, s.min);
    EXPECT_EQ(10, s.max);
    EXPECT_EQ(7, s.avg);  // 30 / 4 truncated
    const int expected[] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], PhotoAt(p.get(), i)->GetOrientationState());
    // An unused photograph stays unused whatever the next statistic says.
    PhotoAt(p.get(), 3)->SetOrientationState(Photograph::kNotOriented);
    AuditStatistics::AuditImageCoverage(*p, -1, -1);
    EXPECT_EQ(0, PhotoAt(p.get(), 3)->GetOrientationState());
}

TEST(AuditStatistics, WithoutPhotographsOrPointsTheMeasuresAreNotAvailable) {
    std::unique_ptr<Project> p = MarkedProject(3, {{0, 1}});
    // The one photograph has marks but is out of use, so there is nothing to count: points per
    // image reports zeros while coverage reports -1, which GradeStatistic passes on as -1.
    PhotoAt(p.get(), 0)->SetUse(Photograph::kNotUsed);
    const auto perImage = AuditStatistics::AuditPointsPerImage(*p, 5, 9);
    EXPECT_EQ(0, perImage.min + perImage.max + perImage.avg);
    EXPECT_EQ(-1, AuditStatistics::AuditImageCoverage(*p, 3, 8).min);
    EXPECT_EQ(-1, AuditStatistics::GradeStatistic(-1, -1, -1, "ImgCover", 3, 15, 6, 30));
    std::unique_ptr<Project> empty = MarkedProject(0, {{}});
    EXPECT_EQ(-1, AuditStatistics::AuditAngles(*empty, 15).avg);
    EXPECT_EQ(-1, AuditStatistics::AuditTightness(*empty, 15.0f).avg);
    EXPECT_EQ(-1, AuditStatistics::AuditRaysPerPoint(*empty).avg);
}

TEST(AuditStatistics, RaysPerPointRoundsAboveOneHalf) {
    // Rays 2 and 3: 2.5 stays 2; rays 2, 3 and 3: 2.67 gives 3.
    std::unique_ptr<Project> half = MarkedProject(2, {{0, 1}, {0, 1}, {1}});
    EXPECT_EQ(2, AuditStatistics::AuditRaysPerPoint(*half).avg);
    std::unique_ptr<Project> more = MarkedProject(3, {{0, 1, 2}, {0, 1, 2}, {1, 2}});
    const auto s = AuditStatistics::AuditRaysPerPoint(*more);
    EXPECT_EQ(3, s.avg);
    EXPECT_EQ(2, s.min);
    EXPECT_EQ(3, s.max);
}

TEST(AuditStatistics, OneAndTwoRayPointsAreDemotedExceptControl) {
    // Point 0 on one photograph, 1 on two, 2 on three, 3 (control) on one.
    std::unique_ptr<Project> p = MarkedProject(4, {{0, 1, 2, 3}, {1, 2}, {2}});
    PointAt(p.get(), 3)->SetControl(1, nullptr);
    p->PromoteUnusedToGood();
    const auto c = AuditStatistics::AuditOneTwoRayPoints(*p, 1);
    EXPECT_EQ(1, c.oneRayCount);
    EXPECT_EQ(25, c.oneRayPercent);  // of 4 points in use, control included
    EXPECT_EQ(1, c.twoRayCount);
    EXPECT_EQ(0, PointAt(p.get(), 0)->GetState());
    EXPECT_EQ(1, PointAt(p.get(), 1)->GetState());
    EXPECT_EQ(2, PointAt(p.get(), 2)->GetState());
    EXPECT_EQ(2, PointAt(p.get(), 3)->GetState());
    const auto use = AuditStatistics::CountUseStates(*p);
    EXPECT_EQ(2, use.goodPoints);
    EXPECT_EQ(1, use.weakPoints);
    EXPECT_EQ(1, use.unusedPoints);
    EXPECT_EQ(3, use.goodPhotos);
}

TEST(AuditStatistics, AnglesAndTightnessDemoteAtTheirThresholds) {
    synthetic::Options o;
    o.stations = 4;
    o.points = 12;
    std::unique_ptr<Project> p = Scene(o, true);
    ObjectPoint* first = PointAt(p.get(), 0);
    // The threshold comes from the point's own angle, so the exact geometry of the scene does not
    // matter. One below the angle keeps state 2, one equal to it demotes to 1: the angle must
    // exceed the limit.
    const int angle = first->GetMaxRayAngle();
    ASSERT_GT(angle, 1);
    AuditStatistics::AuditAngles(*p, angle - 1);
    EXPECT_EQ(2, first->GetState());
    AuditStatistics::AuditAngles(*p, angle);
    EXPECT_EQ(1, first->GetState());

    // Marks without noise: the rays meet, every miss is below one percent.
    first->SetState(2);
    const auto s = AuditStatistics::AuditTightness(*p, 1.0f);
    EXPECT_EQ(0, s.max);
    EXPECT_EQ(2, first->GetState());
}

TEST(AuditStatistics, TheAuditRunRatesAWellMarkedProjectWell) {
    synthetic::Options o;
    o.stations = 6;
    o.points = 60;
    o.pixelNoise = 0.5;
    std::unique_ptr<Project> p = Scene(o, false);
    // A weak state is planted here; the six good photographs counted below show that RunAudit
    // classifies afresh and does not merely demote.
    PhotoAt(p.get(), 2)->SetOrientationState(Photograph::kWeaklyOriented);
    AuditRating rating;
    const auto use = AuditStatistics::RunAudit(*p, rating, nullptr);
    EXPECT_EQ(60, use.goodPoints);
    EXPECT_EQ(6, use.goodPhotos);
    // A ring of six: level 4 in the photograph count at worst.
    EXPECT_GE(rating.GetQuality(), 4);
    std::string counter, text;
    rating.NextSuggestion(counter, text);
    EXPECT_EQ("No suggestions", counter);
    EXPECT_EQ("", text);

    // The silent classification reads its own defaults: 4 and 5 marks.
    std::unique_ptr<Project> few = MarkedProject(6, {Range(0, 5), Range(0, 6), Range(0, 6)});
    AuditStatistics::ClassifyForProcessing(*few);
    // Five marks equal the upper default, so the first photograph is weak, by the same rule as at
    // the limits 5 and 9 above.
    EXPECT_EQ(1, PhotoAt(few.get(), 0)->GetOrientationState());
}

}  // namespace
