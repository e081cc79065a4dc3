#pragma once

// The audit's measures of a project's marking and the use states they
// give: every point and photograph is made good, then the statistics demote
// (weak 1, unused 0) what is poorly marked. Each statistic is reduced to a
// minimum, a maximum and an average (-1 in all three: not available) and
// graded against the [Audit] settings.

class AuditReport;
class Progress;
class Project;

class AuditStatistics {
  public:
    struct Statistic {
        int min = -1;
        int max = -1;
        int avg = -1;
    };
    struct RayCounts {
        int oneRayCount = 0;
        int oneRayPercent = 0;
        int twoRayCount = 0;
        int twoRayPercent = 0;
    };
    struct UseCounts {
        int goodPoints = 0;
        int weakPoints = 0;
        int unusedPoints = 0;
        int goodPhotos = 0;
        int weakPhotos = 0;
        int unusedPhotos = 0;
    };
    // The demotion thresholds; the audit run and the silent classification
    // read the same keys with different defaults.
    struct Thresholds {
        int pointsPerImageBad;
        int pointsPerImageWeak;
        int imageCoverBad;
        int imageCoverWeak;
        int angleWeak;
        int tightnessWeak;
        int goodPointThr;
    };
    static Thresholds ReadThresholds(bool forAudit);

    // Grades: -1 not available, 0 unacceptable, 1 marginal, 2 acceptable.
    static int GradeStatistic(int min, int avg, int max, const char* itemName, int defaultMarg,
                              int defaultOK, int defaultAvgMarg, int defaultAvgOK);

    static Statistic AuditPointsPerImage(Project& project, int badThreshold, int weakThreshold);
    static Statistic AuditImageCoverage(Project& project, int badThreshold, int weakThreshold);
    static Statistic AuditRaysPerPoint(Project& project);
    static Statistic AuditAngles(Project& project, int weakThreshold);
    static Statistic AuditTightness(Project& project, float weakPercent);
    static RayCounts AuditOneTwoRayPoints(Project& project, int classify);
    // Photographs in use by state, all ordinary points by state.
    static UseCounts CountUseStates(Project& project);

    // The audit run: statistics, grades and every result to the report;
    // steps the progress from 1 to 7. Returns the use states afterwards.
    static UseCounts RunAudit(Project& project, AuditReport& report, Progress* progress);
    // The classification before the adjustment: as the audit run, without
    // grades and report, with the classification defaults.
    static void ClassifyForProcessing(Project& project);
};
