#pragma once

// One pass of the bundle adjustment over a project: the simultaneous
// least-squares estimation of the camera stations, the object points and,
// on request, the camera calibration from the marks. A pass never changes
// the project it is given: it works on a deep copy, hands that copy to the
// caller as its result (Transform::GetResult) and never deletes it.
//
// Adjusted quantities, one reading for every caller: the stations' angles
// and positions always; with selfCalibration each station's own copy of its
// camera (focal length, principal point, format, K1, K2, P1, P2); with
// cameraCalibration the default camera (the same nine and the pixel aspect).
// Which of them move is decided by their fixed flags and variances alone
// (set beforehand by ProjectVariances); a zero variance holds a quantity
// like a fixed flag.

#include "features/object_point.h"
#include "numerics/transform.h"
#include "processing/bundle_data.h"

#include <array>
#include <vector>

class BundleEngine;
class Camera;
class CameraStation;
class MarkedPoint;
class Photograph;
class Point2DRandom;
class Project;
class VOrdCollect;

class Bundle : public Transform {
    VANTREL_CLASS(Bundle)
  public:
    using ProgressMethod = int (VObject::*)(int iteration, double totalError);

    // What a pass adjusts and how long it iterates.
    struct Options {
        int cameraCalibration = 0;   // the default camera's calibration
        int selfCalibration = 0;     // each station's own camera
        int freeNetwork = 0;         // seven inner constraints instead of point weights
        int keepApproximations = 0;  // 0: the points' approximations are computed anew
        int iterations = 15;
        double tolerance = 1.0;
        int passes = 1;
        int pass = 1;  // this pass among them, from 1
    };

    Bundle();
    Bundle(Project* inProject, const Options& options);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;
    ~Bundle() override;

    // Called after each iteration with the iteration and the total error E;
    // answering 0 aborts the pass.
    void SetProgressCallback(VObject* client, ProgressMethod callback);
    template <class C>
    void SetProgressCallback(C* client, int (C::*callback)(int, double)) {
        SetProgressCallback(static_cast<VObject*>(client), static_cast<ProgressMethod>(callback));
    }

    // Runs the pass: 1 when it converged within the iteration limit. A
    // working copy, when made, is marked processed (or not) afterwards.
    virtual int Run();

    // Object points in state 2.
    static int CountGoodPoints(Project* project);

    // A mark further than this many standard deviations from a point's start
    // takes no part in placing it.
    static constexpr double kIntersectionLimit = 20.0;
    // A mark as the engine's data, its photo coordinates through the camera
    // the equations use (point and station left to the caller); false when
    // it has none (outside the fiducial frame, a photograph without a size).
    // Weighed by its stored deviations, or by `deviation` (pixels) when given.
    static bool FillMark(Photograph* photo, Camera* camera, MarkedPoint* mark, BundleMark& out,
                         const Point2DRandom* deviation = nullptr);
    // The camera's ten values as the engine's camera, each observed at its
    // present value.
    static void FillCamera(const Camera& camera, BundleCamera& out);
    // The starts a point is placed from: the meeting point of each pair of
    // its rays and the robust intersection of them all (`pairs` a buffer).
    static void StartCandidates(ObjectPoint* point, std::vector<ObjectPoint::RayPair>& pairs,
                                std::vector<std::array<double, 3>>& candidates);

    double GetWorkingScale() const { return workingScale; }
    Camera* GetCalibCamera() const { return calibCamera; }
    double GetTotalError() const { return totalError; }
    int GetIterationsDone() const { return iterationsDone; }

  private:
    int Solve();
    void SplitSharedCameras();
    void MergeStationCameras();
    // 1: to working size, 0: back.
    void ScaleToWorkingSize(int toWorking);
    void FillData(BundleData& data);
    void RecomputeApproximations(BundleData& data, BundleEngine& engine);
    void CopyObjectPoints();
    void WriteBack(const BundleData& data, bool variances);
    int CallProgress(int iteration, double error);

    int pass = 1;
    int passes = 1;
    VObject* progressClient = nullptr;
    ProgressMethod progressCallback = nullptr;
    int goodPointCount = 0;
    Camera* calibCamera = nullptr;
    VOrdCollect* origObjPnts = nullptr;
    Project* outProject = nullptr;
    Project* inProject = nullptr;
    double workingScale = 1.0;
    int keepApproximations = 0;
    int cameraCalibration = 0;
    double tolerance = 1.0;
    int iterations = 15;
    int selfCalibration = 0;
    int freeNetwork = 0;
    double totalError = 0.0;
    int iterationsDone = 0;

    // The cameras that were split, each with the stations that got copies.
    struct Split {
        Camera* shared;
        std::vector<CameraStation*> stations;
    };
    std::vector<Split>* stationCameras = nullptr;

    // The good photographs of the copy with their input counterparts, and the
    // good points of the copy, in the order of the engine's data.
    std::vector<Photograph*> goodPhotos, inGoodPhotos;
    std::vector<ObjectPoint*> goodPoints;
    std::vector<int> goodPointIndex;  // position of each good point in outObjPnts
};

VANTREL_CLASS_RECORD(Bundle);
