#pragma once

// One 3D point of the measured model. It gathers the marks that measure it
// (at most one per photograph) and holds one coordinate set with variances:
// before processing the first approximation, intersected on demand from the
// rays of its marks; after processing the adjusted result. It knows whether
// it is a control point, its use state, the features built from it, its
// material and object name, and how many coordinate-system definitions use
// it. Every live point is on the list of all object points.

#include "services/object_pool.h"
#include "numerics/point_3d_double.h"
#include "numerics/point_3d_random.h"
#include "services/registration.h"
#include "model/live_registry.h"

#include <vector>

class ChangableCollection;
class ChangeAgent;
class ChangeRecord;
class Feature;
class GeomPoint;
class MarkedPoint;
class Material;
class ObjectName;
class Photograph;
class Point2DDouble;
class Project;
class VOrdCollect;
class VString;

class ObjectPoint : public VObject {
    VANTREL_CLASS(ObjectPoint)
    VANTREL_POOLED_STORAGE(ObjectPoint)
  public:
    // Use states.
    enum State { kNotUsed = 0, kWeak = 1, kGood = 2 };

    ObjectPoint();
    ObjectPoint(ChangableCollection* owner, long pointId, ChangeAgent* agent);
    ObjectPoint(const ObjectPoint&) = delete;
    ObjectPoint& operator=(const ObjectPoint&) = delete;
    // Leaves every feature's point list and the list of all points; the
    // marks are not touched.
    ~ObjectPoint() override;

    // The virtual operations, in their slot order.
    virtual bool IsReferenced();
    virtual void ApplyChange(ChangeRecord* record);
    virtual void ReleaseChange(ChangeRecord* record);
    // True for a new PositionChange: the pending record keeps the older state.
    virtual int CanMergeChange(ChangeRecord* newRecord, ChangeRecord* pending);
    virtual GeomPoint* GetControlPoint() { return controlPoint; }
    virtual bool IsTagged() { return tagged != 0; }
    virtual void SetTagged(int flag) { tagged = flag; }
    virtual void ComputeApproximation();
    virtual void RemoveMark(MarkedPoint* mark);
    virtual void AddMark(MarkedPoint* mark);
    // The largest miss distance of the last ray intersection (cached); -1.0
    // when the point cannot be intersected.
    virtual double GetMaxMissDistance(int* pairFailed = nullptr);
    // The largest angle between the point's rays in whole degrees, folded
    // into 0..90 (cached); -1 with fewer than two usable photographs.
    virtual int GetMaxRayAngle(int* pairFailed = nullptr);
    virtual void RecordControlChange();
    virtual void ResetApproximation();
    virtual bool HasApproximation(int requireOriented = 0);
    virtual bool IsControl() { return control != 0; }
    virtual bool GetApproximation(Point3DRandom& out);
    // The same approximation without a copy, for a walk over many points;
    // null when there is none. It holds until the point next changes.
    const Point3DRandom* Approximation();

    bool free() override;

    // Identity.
    long GetId() const { return id; }
    void SetId(long pointId) { id = static_cast<int>(pointId); }
    ChangableCollection* GetOwnerCollection() const { return ownerCollection; }
    void SetOwnerCollection(ChangableCollection* owner) { ownerCollection = owner; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    Registration& GetRegistration() { return registration; }
    static LiveRegistry* AllInstances();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    // Coordinates.
    void GetPosition(Point3DRandom& out) const { out = position; }
    // Stores the coordinates as valid, clears the caches and tells the
    // features; records nothing and sends no notice.
    void SetApproximation(const Point3DRandom& p);
    void SetPrecision(double sd);
    // The position's variances and fixed flags only: records nothing and
    // clears no cache.
    void SetVariances(const Point3DRandom& p);

    // Control, processing and use state.
    void SetControl(int isControl, GeomPoint* gp);
    void SetProcessed(int flag);
    bool IsProcessed() const { return processed != 0; }
    void SetState(int newState) { state = newState; }
    int GetState() const { return state; }
    void CountTransformUse(int add) { transformUseCount += add ? 1 : -1; }
    bool IsUsedByTransform() const { return transformUseCount > 0; }

    // Marks and photographs.
    VOrdCollect* GetMarks() const { return markedPoints; }
    bool HasMark(const MarkedPoint* mark) const;
    MarkedPoint* GetMarkOn(const Photograph* photo) const;
    // A new list (the caller deletes it) of the marks' photographs that pass
    // the filter: 0 all, 1 with a station, 2 use state 2, 3 use state not 0,
    // 4 use flag set, any other none.
    VOrdCollect* GetPhotographs(int filter) const;
    int NumPhotographs(int filter) const;
    static void PhotoNumbersText(VString& out, const VOrdCollect* photos);
    // The mark's measured position when the point is marked there, else the
    // projection. Pixels.
    bool BestProjectionOnto(Photograph* photo, Point2DDouble& out);
    // The approximation projected through the station and the camera, with
    // the lens distortion applied at the ideal point. Pixels.
    bool ProjectOnto(Photograph* photo, Point2DDouble& out);

    // The first approximation by multi-ray intersection, on p's values; the
    // point itself is not changed.
    bool ApproximateFromRays(Point3DRandom& p, double& maxMiss, int& pairFailed);
    // Where each pair of the rays at oriented stations meets (the middle of
    // their closest points, in front of both) and by how much they miss;
    // false when no pair meets. pairFailed: some pair did not.
    struct RayPair {
        Point3DDouble point;
        double miss = 0.0;
    };
    bool IntersectRayPairs(std::vector<RayPair>& pairs, int& pairFailed);
    // The point nearest the rays at oriented stations in the angles they are
    // seen under, by reweighted least squares that a few wrong marks do not
    // move far; false when the rays do not fix one in front of most of
    // their stations. The point itself is not changed.
    bool IntersectRaysRobustly(Point3DDouble& out);

    // Features, material and name.
    void AddFeature(Feature* feature);
    void RemoveFeature(Feature* feature);
    // The features the point belongs to; null when it belongs to none yet.
    VOrdCollect* GetFeatures() const { return featureCollection; }
    void NotifyFeatures();
    void SetMaterial(Material* m);
    Material* GetMaterial() const { return material; }
    void SetObjectName(ObjectName* name);
    ObjectName* GetObjectName() const { return objectName; }
    // The string a version 2.0 file named the point with, until the project
    // replaces it (compared by identity only, never used).
    VObject* GetStoredNameString() const { return storedNameString; }
    void ForgetStoredNameString() { storedNameString = nullptr; }

    // Undo and notices.
    void RecordPositionChange();
    // Records the coordinates and both flags for undo.
    void RecordApproximationChange();
    void NotifyChanged();

    // Tells the observers that the photographs the point is marked on
    // changed, or holds the notice.
    void MarksChanged();
    // While one lives, a point whose list of marks changes tells its
    // observers once, when the last hold ends, instead of at each change: a
    // photograph that lets go of all its marks holds the notices so that no
    // observer reads its marks while they are being freed. A point deleted
    // meanwhile is not told.
    class MarkNoticeHold {
      public:
        MarkNoticeHold();
        ~MarkNoticeHold();
        MarkNoticeHold(const MarkNoticeHold&) = delete;
        MarkNoticeHold& operator=(const MarkNoticeHold&) = delete;
    };

    // Orderings: -10 when other is not an object point, else 0 for equal
    // keys, 1 when other's key is smaller, -1 otherwise.
    int CompareById(const VObject* other) const;
    int CompareByPhotoCount(const VObject* other) const;
    int CompareByMissDistance(const VObject* other) const;
    int CompareByRayAngle(const VObject* other) const;
    // The names the table viewer knows them by.
    int CompareId(const VObject* other) const { return CompareById(other); }
    int ComparePhotoCount(const VObject* other) const { return CompareByPhotoCount(other); }
    int CompareMissDistance(const VObject* other) const { return CompareByMissDistance(other); }
    int CompareRayAngle(const VObject* other) const { return CompareByRayAngle(other); }

    // Integrity check and repair (stage 0 checks; stages 1..4 repair).
    bool CheckIntegrity(Project* project, VOrdCollect* report, int stage, int* deleteMe);
    // The same, told whether every mark the point lists is known to name it.
    bool CheckIntegrity(Project* project, VOrdCollect* report, int stage, int* deleteMe,
                        bool ownMarksOnly);
    void DeleteFeaturesUsing(Project* project, VOrdCollect* report);

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  protected:
    // Removes the point from its owner collection (recorded) when it has one.
    void LeaveOwnerCollection();
    // A usable photograph for intersections (station oriented, in use,
    // enough fiducial marks).
    static bool TakesPartInIntersection(Photograph* photo);

    // The registry place and the lists first: a walk over a project reads
    // them together.
    RegistrySlot registryPlace;
    VOrdCollect* markedPoints = nullptr;  // owned list, marks owned by their photographs
    // Owned list, features not owned; made with the first feature: most
    // points belong to none.
    VOrdCollect* featureCollection = nullptr;
    ObjectName* objectName = nullptr;
    VObject* storedNameString = nullptr;
    Material* material = nullptr;
    GeomPoint* controlPoint = nullptr;
    int id = 0;
    int transformUseCount = 0;
    ChangeAgent* changeAgent = nullptr;
    Registration registration;
    int missCacheValid = 0;
    double maxMissDistance = 0.0;
    int state = 0;
    int processed = 0;
    Point3DRandom position;
    ChangableCollection* ownerCollection = nullptr;
    int approximation = 0;
    int angleCacheValid = 0;
    double maxRayAngle = 0.0;
    int control = 0;
    int tagged = 0;
};

VANTREL_CLASS_RECORD(ObjectPoint);
