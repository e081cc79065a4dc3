#pragma once

// The mark of one object point on one photograph: the pixel position where
// it was marked, the photograph, and the object point it measures. It
// supplies what processing needs of a measurement: its photo coordinates and
// its ray direction in object space (cached). Marks are owned by their
// photograph; every live mark is on the list of all marked points.

#include "services/object_pool.h"
#include "model/photo_point.h"
#include "model/live_registry.h"

#include <memory>

class ObjectPoint;
class Point2DDouble;
class Point3DDouble;

class MarkedPoint : public PhotoPoint {
    VANTREL_CLASS(MarkedPoint)
    VANTREL_POOLED_STORAGE(MarkedPoint)
  public:
    // What the mark measures: an ordinary point, a curve-helper (epipolar)
    // point, or a surface point. The number is written into project files.
    // Of a fixed width, so that a kind read from a file that this program
    // does not know is a value the mark can hold and write back.
    enum Type : int { NormalMark = 0, EpipolarMark = 1, SurfaceMark = 2 };

    MarkedPoint();
    MarkedPoint(const Point2DRandom& pixel, ChangeAgent* agent, Type markType);
    // Position, photograph, object point, caches and type; the copy joins
    // its object point's marks and the list of all marks.
    MarkedPoint(const MarkedPoint& other);
    MarkedPoint& operator=(const MarkedPoint&) = delete;
    // Leaves the object point (which leaves its collection when this was its
    // last mark) and the list of all marks.
    ~MarkedPoint() override;

    void SetPhotograph(Photograph* photo) override;
    void ApplyChange(ChangeRecord* record) override;
    void SetPosition(const Point2DRandom& p) override;
    void ReleaseChange(ChangeRecord* record) override;
    bool free() override;

    ObjectPoint* GetObjectPoint() const { return objectPoint; }
    bool RefersTo(const ObjectPoint* op) const { return objectPoint == op; }
    // References the mark to op (recorded); both points' approximations are
    // reset. op must not be null.
    void SetObjectPoint(ObjectPoint* op);
    void RecordObjectPointChange();
    Type GetType() const { return type; }
    void SetType(Type markType) { type = markType; }

    // Copies x's and y's variances into the pixel position.
    void SetPositionVariances(const Point2DRandom& p);
    void SetPrecision(const Point2DRandom& p) { SetPositionVariances(p); }

    // The photo coordinates (millimetres) of the pixel position, converted
    // again on every call. False when the photograph cannot convert it: the
    // caller must not use the mark then (out is left unchanged).
    bool GetImageCoordinates(Point2DRandom& out);
    // The cached ray direction in object space (not normalised); null when
    // the photograph cannot give one (no camera, no station, or its photo
    // coordinates cannot be had).
    const Point3DDouble* GetRayDirection();
    void InvalidateRay(int resetPoint);
    void ClearCachedCoordinates();

    // For the self-calibration terms: (x / width, y / height) of the pixel
    // position; (0, 0) with fiducials; (-100, -100) when unknown.
    void GetRelativeImagePosition(Point2DDouble& out) const;
    // The photo coordinates through the fiducial transform: false (out
    // zero) when the camera has no fiducials or the transform cannot map the
    // position. Changes no cache.
    bool GetFiducialImageCoordinates(Point2DRandom& out);

    static LiveRegistry* AllInstances();
    // Where it stands on that registry.
    const RegistrySlot& RegistryPlace() const { return registryPlace; }

    bool CheckIntegrity(Project* project, VOrdCollect* report, int repair, int* deleteMe);
    // The marks that their own photograph lists and those that their own
    // point lists, exactly, as a walk over the project saw them: the check
    // then need not search those lists.
    struct Listings {
        const SlotSet* byPhotograph;
        const SlotSet* byPoint;
    };
    // The same, with the listings when given.
    bool CheckIntegrity(Project* project, VOrdCollect* report, int repair, int* deleteMe,
                        const Listings* listed);

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    friend class ObjectPoint;
    // The object point is being destroyed: the mark no longer refers to it.
    void ForgetObjectPoint() { objectPoint = nullptr; }
    int CanMergeObjectPointChange(ChangeRecord* newRecord, ChangeRecord* pending);

    // The registry place and the point first: a walk over a project reads
    // them together.
    RegistrySlot registryPlace;
    ObjectPoint* objectPoint = nullptr;
    Type type = NormalMark;
    // The last image coordinates computed, made when first computed: most
    // marks of a big project never need them, and a point of random
    // variables is a large part of a mark.
    std::unique_ptr<Point2DRandom> imageCoordinates;
    int imageCoordinatesValid = 0;
    int rayValid = 0;
    // Made when first asked for, as the image coordinates are.
    std::unique_ptr<Point3DDouble> rayDirection;
};

VANTREL_CLASS_RECORD(MarkedPoint);
