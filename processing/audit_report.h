#pragma once

// What the audit hands over as soon as each result is known: the summary
// dialog shows and rates it, a test records it. The calls come in the order
// of the declarations.

class VOrdCollect;

class AuditReport {
  public:
    virtual ~AuditReport() = default;

    // The photographs in use (null when none); the report takes them over.
    virtual void CheckConnectivity(VOrdCollect* photos) = 0;
    virtual void SetSinglePhoto(int on) = 0;
    virtual void SetCounts(int numPoints, int numPhotos, int pointsGrade, int photosGrade) = 0;
    virtual void SetPointsPerImage(int min, int max, int avg, int grade) = 0;
    virtual void SetFiducials(int min, int max, int avg, int grade) = 0;
    virtual void SetCoverage(int min, int max, int avg, int grade) = 0;
    virtual void SetRays(int min, int max, int avg, int grade) = 0;
    virtual void SetAngles(int min, int max, int avg, int grade) = 0;
    virtual void SetTightness(int min, int max, int avg, int grade) = 0;
    virtual void SetOneRay(int count, int percent, int grade) = 0;
    virtual void SetTwoRay(int count, int percent, int grade) = 0;
    virtual void SetMultiRayPoints(int count) = 0;
    virtual void SetUseCounts(int goodPoints, int weakPoints, int unusedPoints, int goodPhotos,
                              int weakPhotos, int unusedPhotos, int numPoints, int numPhotos) = 0;
};
