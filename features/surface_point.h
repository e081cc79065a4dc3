#pragma once

// An object point on a surface element, marked on a single photograph: its
// position is the intersection of its mark's ray with the facet's plane.

#include "features/object_point.h"

class SurfaceElement;

class SurfacePoint : public ObjectPoint {
    VANTREL_CLASS(SurfacePoint)
  public:
    SurfacePoint();
    SurfacePoint(ChangableCollection* owner, long pointId, ChangeAgent* agent);
    // Leaves its facet's list, so that neither side outlives the other there.
    ~SurfacePoint() override;

    bool IsReferenced() override;
    void ApplyChange(ChangeRecord* record) override;
    GeomPoint* GetControlPoint() override { return nullptr; }
    bool IsTagged() override { return false; }
    void SetTagged(int) override { tagged = 0; }
    void ComputeApproximation() override;
    void RemoveMark(MarkedPoint* mark) override;
    // A new mark replaces the earlier ones, which also leave their
    // photographs (recorded), so the point keeps only its newest mark.
    void AddMark(MarkedPoint* mark) override;
    double GetMaxMissDistance(int* = nullptr) override { return -1.0; }
    int GetMaxRayAngle(int* = nullptr) override { return -1; }
    void RecordControlChange() override {}
    bool HasApproximation(int requireOriented = 0) override;
    bool IsControl() override { return false; }

    // Moves the point to another facet or to none (recorded).
    void SetSurfaceElement(SurfaceElement* facet);
    SurfaceElement* GetSurfaceElement() const { return surfaceElement; }
    int IsPlaced() const { return placed; }
    void SetPlaced(int flag);

    using VObject::getFrom;
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  private:
    friend class SurfaceElement;
    // The facet is being destroyed: no facet, nothing recorded.
    void ForgetSurfaceElement();
    // The client of the point's records: the callbacks are ObjectPoint's
    // virtual operations, which reach this class's.
    ObjectPoint* AsPoint() { return this; }

    int placed = 0;
    SurfaceElement* surfaceElement = nullptr;
    // Facets whose corners are surface points of each other's facets must
    // not send a computation or a question round for ever.
    bool computing = false;
    bool asking = false;
};

VANTREL_CLASS_RECORD(SurfacePoint);
