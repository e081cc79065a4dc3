#pragma once

// The overall orientation: the first camera stations of a project's
// photographs, before the bundle adjustment, on a deep copy of the project
// (the Transform result; the given project is never touched). Photographs
// with enough control marks are resected; the others are oriented in chains
// of relative orientations against a base photograph, each new photograph's
// distance from the base scaled so that the points already known fit its
// rays; at the end an absolute orientation moves, turns and scales the
// model onto the control points, or scales a free network to the project's
// approximate size.

#include "numerics/point_2d_random.h"
#include "numerics/point_3d_double.h"
#include "numerics/transform.h"
#include "platform/views/v_ord_collect.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class BasicAffine;
class BundleEngine;
struct BundleData;
class CameraStation;
class ObjectPoint;
class Photograph;
class Progress;
class Project;
class WorkPool;

class OverallOrientation : public Transform {
    VANTREL_CLASS(OverallOrientation)
  public:
    // Largest absolute cosine between the optical axes of base and new
    // photograph before the narrow-angle relaxation.
    static constexpr double kMaxAxisCosine = 0.93;
    // A scale along the base is refused when the median reprojection error
    // of the known points at that scale is above this share of the
    // photograph's larger side (25 pixels of 3600): the median, so that a
    // far or wrongly referenced point does not refuse a true scale.
    static constexpr double kMaxScaleError = 25.0 / 3600.0;
    // When nothing more can be oriented and a scale was refused, the share
    // is relaxed once to this: a relative orientation of real marks may be
    // out by a few degrees (the adjustment mends that), a wrong one is out
    // by far more. Tried last, so that what fits closely comes first.
    static constexpr double kRelaxedScaleError = 0.05;
    // The largest median error of a scale on a photograph, in pixels, with
    // the share in force.
    double MaxScaleError(Photograph* photo) const;

    OverallOrientation() = default;
    // orientAll: 1 "orient all photos", 0 "orient only unoriented photos".
    OverallOrientation(Project* project, int orientAll);
    OverallOrientation(const OverallOrientation&) = delete;
    OverallOrientation& operator=(const OverallOrientation&) = delete;
    ~OverallOrientation() override;

    // 1: the oriented copy is the result (the caller owns it); 0: failed,
    // the copy deleted and the result null. Shows its own messages.
    int Run();

    // A point's error that cannot be had (no position, mark or projection):
    // larger than any limit.
    static constexpr double kNoError = 1e10;
    // The reprojection error in pixels of a point on a photograph, the
    // point's model position intersected from its rays at the oriented
    // stations (a control point's too, without touching its control state);
    // kNoError when it cannot be had.
    static double PointError(Photograph* photo, ObjectPoint* point);
    // A point's position in the model frame: a control point's from its rays
    // (its control coordinates are in another frame), any other point's
    // approximation. The point is not changed.
    static bool ModelPosition(ObjectPoint* point, Point3DDouble& out);

    // The factor s of a station at base + s (station - base) whose rays (the
    // directions) best pass through the known points, by least squares; 0
    // when it cannot be found or is not positive.
    static double FitScale(const Point3DDouble& base, const Point3DDouble& station,
                           const std::vector<Point3DDouble>& points,
                           const std::vector<Point3DDouble>& directions);

    // Test access.
    int GetFrameFixed() const { return frameFixed; }
    int GetNarrowAngleSeen() const { return narrowAngleSeen; }
    double GetMaxAxisCosine() const { return maxAxisCosine; }
    const VOrdCollect& GetAbsOriented() const { return absOrientedPhotos; }
    const VOrdCollect& GetUnOriented() const { return unOrientedPhotos; }
    int GetRelaxations() const { return relaxations; }
    int GetScaleRelaxed() const { return maxScaleError > kMaxScaleError; }

  private:
    void Setup();
    int ResectOnControl();
    // The photographs not resected on control, oriented in chains against
    // base photographs, the limits relaxed in turn when nothing more can be
    // oriented, then the absolute orientation: 0 on a failure (reported).
    int OrientInChains();
    // Deletes the working copy; no result.
    void DiscardCopy();
    int ChooseNextBase();
    int ChooseBase(VOrdCollect& candidates);
    int OrientAgainstBase();
    void JoinPending();
    void ReturnPending();
    void JoinOriented(Photograph* photo);
    void CollectTiePoints(VOrdCollect& points, const VOrdCollect& photos,
                          const VOrdCollect* exclude);
    // The tie points (kept and new) marked on the photograph.
    void KnownPoints(Photograph* photo, VOrdCollect& known) const;
    int ScaleToKnownPoints(Photograph* photo);
    // The photograph's station resected on its known points, its present
    // one a start: 1 when the median error is within the limit of a scale.
    int ResectOnKnownPoints(Photograph* photo);
    double ScaleFactor(Photograph* photo, const VOrdCollect& points) const;
    void AbsoluteOrientation();
    void CollectControl(class Extents& box, VOrdCollect& controls,
                        std::vector<Point3DDouble>& approximations);
    static int FarthestThree(const VOrdCollect& found, VOrdCollect& controls);
    int TwoPoint(const VOrdCollect& controls, const std::vector<Point3DDouble>& model,
                 BasicAffine& transform);
    int ThreePoint(const VOrdCollect& controls, const std::vector<Point3DDouble>& model,
                   BasicAffine& transform);
    void ApplyToStations(const BasicAffine& transform);
    void ScaleStations(double s);
    void ReportFailure();
    void Advance();
    // A few iterations of the adjustment over the photographs oriented so
    // far and the tie points they see, in the chain's own frame, so that
    // each new photograph is oriented against what the adjustment has
    // mended and the errors of the chain do not add up. Marks far off the
    // fit are left out of a further round; a photograph the refined points
    // still do not fit is resected on them and, unless `again`, all is
    // refined once more.
    void RefineOriented(bool again = false);
    struct Refinement;
    // The steps of a refinement: the oriented photographs' stations, held
    // by weak weights about where they are (false for fewer than three or
    // no spread); the tie points with two or more marks on them (false for
    // fewer than three points); the rounds of the adjustment (false when it
    // cannot be made); its stations and points taken into the chain; the
    // resection of the photographs the refined points do not fit (true when
    // one moved).
    bool RefinementStations(Refinement& r) const;
    bool RefinementPoints(Refinement& r) const;
    static bool AdjustRefinement(Refinement& r, WorkPool* pool);
    void StoreRefinement(const Refinement& r);
    bool ResectUnfitted();
    // Leaves out of the data the marks far off the engine's fit, and the
    // points left with fewer than two marks; false when none is far.
    static bool LeaveOutFarMarks(const BundleEngine& engine, BundleData& data);
    // A point's position for the orientation: its refined one, else its
    // model position.
    bool KnownPosition(ObjectPoint* point, Point3DDouble& out) const;
    // The median reprojection error of the known points on the photograph.
    double MedianKnownError(Photograph* photo, const VOrdCollect& known) const;
    // The reprojection error of the point at the position on the photograph.
    static double ErrorAt(Photograph* photo, ObjectPoint* point, const Point3DDouble& model);

    int orientAll = 0;
    std::unique_ptr<Progress> progress;
    // The threads of a run, started once for all its relative orientations
    // and refinements.
    std::unique_ptr<WorkPool> pool;
    Photograph* basePhoto = nullptr;
    Project* workProject = nullptr;
    Project* sourceProject = nullptr;
    VOrdCollect orientedPhotos;
    VOrdCollect unOrientedPhotos;
    VOrdCollect absOrientedPhotos;
    VOrdCollect tiePoints;
    VOrdCollect keptTiePoints;
    VOrdCollect triedBases;
    int frameFixed = 1;
    int scaleFree = 0;
    int narrowAngleSeen = 0;
    double maxAxisCosine = kMaxAxisCosine;
    int relaxations = 0;
    double maxScaleError = kMaxScaleError;  // the share in force
    int scaleRefusedSeen = 0;  // a scale was refused for its error since the last relaxation
    std::unordered_set<const VObject*> knownSet;  // keptTiePoints and tiePoints
    int ownFrame = 0;      // the chain began from a photograph of its own choice
    int refinedCount = 0;  // photographs in the last refinement
    std::unordered_map<const ObjectPoint*, Point3DDouble> refined;  // from the last refinement
    // Whether each point met by the choice of a base is marked on more than
    // one photograph.
    std::unordered_map<const ObjectPoint*, bool> referencedPoints;
    // The marks' deviations of the first pass, read at the start of a run:
    // the refinement and the resections weigh every mark by them, whatever
    // the marks store (the pass sets them only once the orientation is done).
    Point2DRandom markDeviation;
};

VANTREL_CLASS_RECORD(OverallOrientation);
