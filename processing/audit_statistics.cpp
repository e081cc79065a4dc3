/*
 * Measures how well a project is marked and lowers the use state of points and photographs that
 * fall short, from 2 (good) through 1 (weak) to 0 (unused). The states live in the project's own
 * objects and are shared by the passes, which only lower them, so both entry points first promote
 * everything back to good. RunAudit then grades each statistic and hands it to the report at once,
 * while ClassifyForProcessing keeps just the demotions. The use states are counted after the last
 * demoting pass.
 */
#include "processing/audit_statistics.h"

#include "features/object_point.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/v_ord_collect.h"
#include "processing/audit_report.h"
#include "services/preferences.h"
#include "services/progress.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kSection = "Audit";
constexpr int kPointsTask = 18;
constexpr int kCoverageTask = 19;
constexpr int kRaysTask = 20;
constexpr int kAnglesTask = 21;
constexpr int kTightnessTask = 22;

ObjectPoint* AsPoint(VObject* o) {
    return static_cast<ObjectPoint*>(o);
}
Photograph* AsPhoto(VObject* o) {
    return static_cast<Photograph*>(o);
}

// The selection belongs to the caller, so it is held in a unique_ptr. It can be null, which
// callers have to test before iterating.
std::unique_ptr<VOrdCollect> PhotosInUse(Project& project) {
    return std::unique_ptr<VOrdCollect>(project.GetPhotoCollection()->SelectPhotographs(4));
}

int PointCount(Project& project) {
    return project.GetObjectPoints()->count();
}

// Points per image and coverage: one value per photograph in use, with the
// photograph demoted at or below the thresholds.
template <class Value>
AuditStatistics::Statistic PerPhoto(Project& project, int taskName, int start, int bad, int weak,
                                    Value value) {
    // Without photographs the result is three zeros, not the -1 that marks a missing statistic.
    AuditStatistics::Statistic s{0, 0, 0};
    std::unique_ptr<VOrdCollect> photos = PhotosInUse(project);
    if (!photos) return s;
    // The start value must lie above any real result, or the minimum would never be replaced.
    s.min = start;
    Progress progress(taskName, 1, photos->count(), 0);
    long sum = 0;
    int step = 0;
    for (VObject* o : *photos) {
        Photograph* photo = AsPhoto(o);
        const int n = value(photo);
        // With the audit defaults 5 and 9 for points per image, 5 marks make a photograph not
        // oriented, 9 make it weak and 10 leave it alone. The test for state 0 keeps a photograph
        // that an earlier pass ruled out from being raised to weak.
        if (n <= bad)
            photo->SetOrientationState(Photograph::kNotOriented);
        else if (n <= weak && photo->GetOrientationState() != 0)
            photo->SetOrientationState(Photograph::kWeaklyOriented);
        if (n < s.min) s.min = n;
        if (n > s.max) s.max = n;
        sum += n;
        progress.Step(++step);
    }
    s.avg = static_cast<int>(sum / photos->count());
    return s;
}

}  // namespace

AuditStatistics::Thresholds AuditStatistics::ReadThresholds(bool forAudit) {
    const Preferences& prefs = Preferences::Global();
    // A stored setting serves both modes; they differ only in the default used when the key is
    // missing.
    auto read = [&](const char* key, int audit, int classify) {
        return prefs.GetInt(key, forAudit ? audit : classify, kSection);
    };
    Thresholds t{};
    t.pointsPerImageBad = read("PntsPerImageBadThr", 5, 4);
    t.pointsPerImageWeak = read("PntsPerImageWeakThr", 9, 5);
    t.imageCoverBad = read("ImageCoverBadThr", 3, 2);
    t.imageCoverWeak = read("ImageCoverWeakThr", 8, 8);
    t.angleWeak = read("AngleAvgWeakThr", 15, 10);
    t.tightnessWeak = read("TightnessWeakThr", 15, 20);
    t.goodPointThr = forAudit ? prefs.GetInt("GoodPointThr", 25, kSection) : 0;
    return t;
}

// The preference keys are the item name plus a suffix, such as TightnessMarg and TightnessAvgOK.
// The average comes before the maximum here, unlike in Statistic and the report calls.
int AuditStatistics::GradeStatistic(int min, int avg, int max, const char* itemName,
                                    int defaultMarg, int defaultOK, int defaultAvgMarg,
                                    int defaultAvgOK) {
    // A single -1 among the three makes the whole statistic unavailable, before any setting is
    // read.
    if (min == -1 || avg == -1 || max == -1) return -1;
    const Preferences& prefs = Preferences::Global();
    const std::string item = itemName ? itemName : "";
    const int marg = prefs.GetInt((item + "Marg").c_str(), defaultMarg, kSection);
    const int ok = prefs.GetInt((item + "OK").c_str(), defaultOK, kSection);
    const int avgMarg = prefs.GetInt((item + "AvgMarg").c_str(), defaultAvgMarg, kSection);
    const int avgOk = prefs.GetInt((item + "AvgOK").c_str(), defaultAvgOK, kSection);
    // The order of the two limits sets the direction. Marginal not above OK means larger is
    // better, so the minimum is tested: with 5, 10, 7 and 20, a minimum of 6 and an average of 12
    // grade 1, and a minimum of 4 grades 0. Stored settings can turn the direction round.
    if (marg <= ok) {
        if (min < marg || avg < avgMarg) return 0;
        return min >= ok && avg >= avgOk ? 2 : 1;
    }
    // Here smaller is better and the maximum is tested: with 100, 60, 80 and 15, a maximum of 60
    // and an average of 15 grade 2, and a maximum of 70 grades 1.
    if (max > marg || avg > avgMarg) return 0;
    return max <= ok && avg <= avgOk ? 2 : 1;
}

AuditStatistics::Statistic AuditStatistics::AuditPointsPerImage(Project& project, int badThreshold,
                                                                int weakThreshold) {
    return PerPhoto(project, kPointsTask, PointCount(project) + 1, badThreshold, weakThreshold,
                    [](Photograph* photo) { return photo->GetMarkedPoints()->count(); });
}

AuditStatistics::Statistic AuditStatistics::AuditImageCoverage(Project& project, int badThreshold,
                                                               int weakThreshold) {
    // Tested here because PerPhoto would answer zeros, which would be graded as a real coverage of
    // 0.
    if (!PhotosInUse(project)) return Statistic{};
    Statistic s = PerPhoto(project, kCoverageTask, 101, badThreshold, weakThreshold,
                           [](Photograph* photo) { return photo->MarkedPointRange(nullptr); });
    // The start value surviving means no photograph gave a value below it, so the statistic is
    // unavailable.
    if (s.min == 101) return Statistic{};
    return s;
}

AuditStatistics::Statistic AuditStatistics::AuditRaysPerPoint(Project& project) {
    const int n = project.CountPointsOfKind();
    if (n == 0 || project.GetPhotoCollection()->GetPhotographs()->count() == 0) return Statistic{};
    Statistic s{project.GetPhotoCollection()->GetPhotographs()->count() + 1, 0, 0};
    Progress progress(kRaysTask, 1, n, 0);
    long sum = 0;
    int step = 0;
    for (VObject* o : *project.GetObjectPoints()) {
        if (!o) continue;
        const int r = AsPoint(o)->NumPhotographs(4);
        // Points on no photograph are left out, otherwise they would pull the minimum to 0.
        if (r < 1) continue;
        if (r < s.min) s.min = r;
        if (r > s.max) s.max = r;
        sum += r;
        progress.Step(++step);
    }
    // The divisor is n, not the number of points that passed the loop. The mean is rounded up only
    // above one half: 2.5 gives 2 and 2.75 gives 3.
    const float mean = static_cast<float>(sum) / static_cast<float>(n);
    s.avg = static_cast<int>(mean);
    if (mean - static_cast<float>(s.avg) > 0.5f) ++s.avg;
    return s;
}

// Counts points seen on exactly one or two photographs and, when classify is set, demotes them:
// none or one ray gives state 0, two rays give weak unless the point is already unused.
AuditStatistics::RayCounts AuditStatistics::AuditOneTwoRayPoints(Project& project, int classify) {
    RayCounts c;
    const int n = project.CountPointsOfKind();
    if (n < 1) return c;
    Progress progress(kRaysTask, 1, PointCount(project), 0);
    int step = 0;
    for (VObject* o : *project.GetObjectPoints()) {
        ++step;
        ObjectPoint* point = AsPoint(o);
        // Control points are neither counted nor demoted. The step was advanced before this, so
        // the progress stays in line with the loop.
        if (!point || point->IsControl()) continue;
        const int r = point->NumPhotographs(4);
        if (r == 0) {
            if (classify) point->SetState(0);
        } else if (r == 1) {
            ++c.oneRayCount;
            if (classify) point->SetState(0);
        } else if (r == 2) {
            ++c.twoRayCount;
            if (classify && point->GetState() != 0) point->SetState(1);
        }
        progress.Step(step);
    }
    // Percentages are truncated: 1 of 3 points gives 33.
    c.oneRayPercent = static_cast<int>(static_cast<double>(c.oneRayCount) / n * 100.0);
    c.twoRayPercent = static_cast<int>(static_cast<double>(c.twoRayCount) / n * 100.0);
    return c;
}

AuditStatistics::Statistic AuditStatistics::AuditAngles(Project& project, int weakThreshold) {
    const int total = PointCount(project);
    if (total == 0) return Statistic{};
    // 91 lies above the largest angle expected, 90 degrees, and doubles as the sign that no point
    // had an angle.
    Statistic s{91, 0, 0};
    float sum = 0.0f;
    int k = 0;
    Progress progress(kAnglesTask, 1, total, 0);
    int step = 0;
    for (VObject* o : *project.GetObjectPoints()) {
        ++step;
        if (ObjectPoint* point = AsPoint(o)) {
            const int a = point->GetMaxRayAngle();
            // A negative angle means the point has none; it counts in neither the average nor the
            // demotion.
            if (a >= 0) {
                if (a < s.min) s.min = a;
                if (a > s.max) s.max = a;
                sum += static_cast<float>(a);
                ++k;
                // The threshold itself is weak: at 15, an angle of 15 demotes and 16 does not.
                // Only good points are touched, so unused ones are not raised.
                if (a <= weakThreshold && point->GetState() == 2) point->SetState(1);
            }
        }
        progress.Step(step);
    }
    if (k > 0) s.avg = static_cast<int>(sum / static_cast<float>(k));
    if (s.min == 91) return Statistic{};
    return s;
}

AuditStatistics::Statistic AuditStatistics::AuditTightness(Project& project, float weakPercent) {
    const int total = PointCount(project);
    if (total == 0) return Statistic{};
    const double size = project.GetApproximateSize();
    // The limit is a share of the project's size: 15 percent of a size of 200 is a distance of 30,
    // and a point at exactly 30 becomes weak.
    const float thr = static_cast<float>(weakPercent / 100.0f * size);
    Progress progress(kTightnessTask, 1, total, 0);
    // With a size of 0 no distance is below this start, so found stays false and the divisions by
    // size at the end are not reached.
    double smallest = size * 10000.0;
    double largest = 0.0;
    double sum = 0.0;
    int count = 0;
    bool found = false;
    int step = 0;
    for (VObject* o : *project.GetObjectPoints()) {
        ++step;
        if (ObjectPoint* point = AsPoint(o)) {
            const double d = point->GetMaxMissDistance();
            if (d >= 0.0) {
                if (d < smallest) {
                    smallest = d;
                    found = true;
                }
                if (d > largest) largest = d;
                sum += d;
                ++count;
                if (d >= thr && point->GetState() == 2) point->SetState(1);
            }
        }
        progress.Step(step);
    }
    if (!found) return Statistic{};
    // Distances are returned as whole percentages of the size, cut off: 3.9 on a size of 200 is
    // 1.95 percent and gives 1.
    return Statistic{static_cast<int>(smallest / size * 100.0),
                     static_cast<int>(largest / size * 100.0),
                     static_cast<int>(sum / count / size * 100.0)};
}

// Reads the states as the demoting passes left them, so it has to follow those passes. A state
// other than 0, 1 or 2 is not counted.
AuditStatistics::UseCounts AuditStatistics::CountUseStates(Project& project) {
    UseCounts c;
    if (std::unique_ptr<VOrdCollect> photos = PhotosInUse(project))
        for (VObject* o : *photos) {
            const int state = AsPhoto(o)->GetOrientationState();
            if (state == 2)
                ++c.goodPhotos;
            else if (state == 1)
                ++c.weakPhotos;
            else if (state == 0)
                ++c.unusedPhotos;
        }
    for (VObject* o : *project.GetObjectPoints()) {
        if (!o) continue;
        const int state = AsPoint(o)->GetState();
        if (state == 2)
            ++c.goodPoints;
        else if (state == 1)
            ++c.weakPoints;
        else if (state == 0)
            ++c.unusedPoints;
    }
    return c;
}

AuditStatistics::UseCounts AuditStatistics::RunAudit(Project& project, AuditReport& report,
                                                     Progress* progress) {
    auto step = [progress](int n) {
        if (progress) progress->Step(n);
    };
    // Demotions from an earlier run are undone first; since the passes only lower states, a point
    // once weak would otherwise stay weak after its marking improved.
    project.PromoteWeakToGood();
    project.PromoteUnusedToGood();
    project.MarkUnusablePhotos();
    const Thresholds t = ReadThresholds(true);

    VOrdCollect* photos = project.GetPhotoCollection()->SelectPhotographs(4);
    // The count is taken before CheckConnectivity, because the report takes the collection over
    // and it must not be used afterwards.
    const int numPhotos = photos ? photos->count() : 0;
    report.CheckConnectivity(photos);
    // Told to the report before the counts and ray results, whose rating depends on this mode.
    if (numPhotos == 1 && project.CountKind4Points() >= 3) report.SetSinglePhoto(1);

    const int numPoints = project.CountPointsOfKind();
    // Only the count matters here: the fixed ones pass the average limits of 0. With the defaults,
    // 40 points grade 1 and 50 grade 2.
    report.SetCounts(numPoints, numPhotos,
                     GradeStatistic(numPoints, 1, 1, "NumPoints", 6, 50, 0, 0),
                     GradeStatistic(numPhotos, 1, 1, "NumPhotos", 0, 4, 0, 0));

    Statistic s = AuditPointsPerImage(project, t.pointsPerImageBad, t.pointsPerImageWeak);
    report.SetPointsPerImage(s.min, s.max, s.avg,
                             GradeStatistic(s.min, s.avg, s.max, "PntsPerImage", 5, 10, 7, 20));

    project.FiducialStatistics(s.min, s.max, s.avg);
    // A missing fiducial statistic is graded acceptable instead of unavailable.
    report.SetFiducials(
        s.min, s.max, s.avg,
        s.avg == -1 ? 2 : GradeStatistic(s.min, s.avg, s.max, "FidsPerImage", 51, 51, 51, 90));
    step(1);

    s = AuditImageCoverage(project, t.imageCoverBad, t.imageCoverWeak);
    report.SetCoverage(s.min, s.max, s.avg,
                       GradeStatistic(s.min, s.avg, s.max, "ImgCover", 3, 15, 6, 30));
    step(2);

    s = AuditRaysPerPoint(project);
    report.SetRays(s.min, s.max, s.avg,
                   GradeStatistic(s.min, s.avg, s.max, "RaysPerPnt", 0, 0, 2, 3));
    step(3);

    s = AuditAngles(project, t.angleWeak);
    // With both minimum limits at 0 the average decides by default: 30 grades 1 and 45 grades 2.
    report.SetAngles(s.min, s.max, s.avg,
                     GradeStatistic(s.min, s.avg, s.max, "AngleAvg", 0, 0, 15, 45));
    step(4);

    s = AuditTightness(project, static_cast<float>(t.tightnessWeak));
    report.SetTightness(s.min, s.max, s.avg,
                        GradeStatistic(s.min, s.avg, s.max, "Tightness", 100, 60, 80, 15));
    step(5);

    // Passing 1 also demotes points, so this must come before CountUseStates.
    const RayCounts rays = AuditOneTwoRayPoints(project, 1);
    // Only the percentage is graded, as the maximum: by default up to 10 is acceptable, up to 25
    // marginal, and 26 unacceptable.
    int oneRayGrade = GradeStatistic(0, 0, rays.oneRayPercent, "OneRay", 25, 10, 1, 1);
    report.SetOneRay(rays.oneRayCount, rays.oneRayPercent, oneRayGrade);
    report.SetTwoRay(rays.twoRayCount, rays.twoRayPercent,
                     GradeStatistic(0, 0, rays.twoRayPercent, "TwoRay", 35, 15, 1, 1));
    report.SetMultiRayPoints(numPoints - rays.oneRayCount);
    step(6);

    const UseCounts use = CountUseStates(project);
    report.SetUseCounts(use.goodPoints, use.weakPoints, use.unusedPoints, use.goodPhotos,
                        use.weakPhotos, use.unusedPhotos, numPoints, numPhotos);
    // Enough good points override the one-ray grade: with the default 25, it takes 26. The report
    // therefore gets SetOneRay a second time, after the use counts that decide it, and must accept
    // the repeat.
    if (use.goodPoints > t.goodPointThr) {
        oneRayGrade = 2;
        report.SetOneRay(rays.oneRayCount, rays.oneRayPercent, oneRayGrade);
    }
    step(7);
    return use;
}

// Runs the passes in the same order as the audit but drops their results; what remains is the
// changed states in the project.
void AuditStatistics::ClassifyForProcessing(Project& project) {
    project.PromoteWeakToGood();
    project.PromoteUnusedToGood();
    project.MarkUnusablePhotos();
    // The classification defaults are mostly milder: a photograph with 5 marks is only weak here,
    // while the audit defaults rule it out.
    const Thresholds t = ReadThresholds(false);
    AuditPointsPerImage(project, t.pointsPerImageBad, t.pointsPerImageWeak);
    int min = 0, max = 0, avg = 0;
    project.FiducialStatistics(min, max, avg);
    AuditImageCoverage(project, t.imageCoverBad, t.imageCoverWeak);
    AuditRaysPerPoint(project);
    AuditAngles(project, t.angleWeak);
    AuditTightness(project, static_cast<float>(t.tightnessWeak));
    AuditOneTwoRayPoints(project, 1);
}
