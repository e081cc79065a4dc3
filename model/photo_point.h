#pragma once

// The base of every measurement on a photograph: a pixel position (x to the
// right, y downwards) with variances and fixed flags, the photograph it lies
// on, the change agent that receives its undo records and its observers.
// Marks of object points, fiducial marks and cylinder edge points derive
// from it and replace some of its virtual operations.

#include "numerics/point_2d_random.h"
#include "platform/views/v_object.h"
#include "services/registration.h"

class ChangeAgent;
class ChangeRecord;
class Photograph;
class Project;
class VOrdCollect;

class PhotoPoint : public VObject {
    VANTREL_CLASS(PhotoPoint)
  public:
    // Position (0, 0) with zero variances, no photograph, no agent.
    PhotoPoint();
    PhotoPoint(const Point2DRandom& position, ChangeAgent* agent);
    // The same position and photograph; no agent and no observers.
    PhotoPoint(const PhotoPoint& other);
    PhotoPoint& operator=(const PhotoPoint&) = delete;
    ~PhotoPoint() override;

    // The point's part of a consistency check; a plain photo point is sound.
    virtual int Check(Project* project, VOrdCollect* messages, int pass);
    // Stores the pointer; nothing recorded, nobody told.
    virtual void SetPhotograph(Photograph* photograph);
    // Undo callback: a PositionChange gives SetPosition the saved x and y.
    virtual void ApplyChange(ChangeRecord* record);
    // Records a position change, stores the position, notifies the observers
    // with a MovementRegChng.
    virtual void SetPosition(const Point2DRandom& position);
    // Release callback: nothing to free.
    virtual void ReleaseChange(ChangeRecord* record);

    void GetPosition(Point2DRandom& out) const { out = position; }
    const Point2DRandom& Position() const { return position; }
    Photograph* GetPhotograph() const { return photograph; }
    Registration& GetRegistration() { return registration; }
    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }

    // With an agent: a PositionChange holding the current position (x and y
    // with variances and flags; z unused), merged into a pending one.
    void RecordPositionChange();
    // Merge callback: a new PositionChange is absorbed by the pending one.
    int CanMergeChange(ChangeRecord* newRecord, ChangeRecord* pending);

    // Deletes the point; answers 1.
    int Free();

    using VObject::getFrom;
    // Version 1.2: the position record, then the photograph's record.
    void putTo(VArchiver& archive) override;
    void getFrom(VArchiver& archive) override;

  protected:
    Photograph* photograph = nullptr;
    ChangeAgent* changeAgent = nullptr;
    Point2DRandom position;
    Registration registration;
};

VANTREL_CLASS_RECORD(PhotoPoint);
