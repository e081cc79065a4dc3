#pragma once

#include "platform/views/v_object.h"

class Cylinder;
class MarkedPoint;
class MdiPhotoView;
class ObjectPoint;
class PointManager;

// What the point manager and the photo windows ask of the referencing mode:
// the point or cylinder to reference next, and the reports that one was
// referenced. The referencing manager of the main view implements it; the
// base keeps the active window and the mode and references nothing.
class ReferenceManager : public VObject {
    VANTREL_CLASS(ReferenceManager)

  public:
    ReferenceManager() = default;
    ReferenceManager(const ReferenceManager&) = delete;
    ReferenceManager& operator=(const ReferenceManager&) = delete;

    void SetPointManager(PointManager* manager) { pointManager = manager; }
    PointManager* GetPointManager() const { return pointManager; }
    MdiPhotoView* GetActiveView() const { return activeView; }
    int GetMode() const { return mode; }

    virtual void SetReferencePoint(ObjectPoint*) {}
    // A mark was referenced to the reference point (silent: a sequence ended
    // and the walk moves on without highlighting).
    virtual int PointReferenced(MarkedPoint*, int /*silent*/) { return 0; }
    virtual int CylinderReferenced(int /*silent*/) { return 0; }
    virtual ObjectPoint* GetReferencePoint() { return nullptr; }
    virtual Cylinder* GetReferenceCylinder() { return nullptr; }
    virtual int IsReferenceView(MdiPhotoView*) { return 0; }
    // Stores the mode and passes it to the point manager.
    virtual void SetMode(int uiMode);
    virtual void SetActiveView(MdiPhotoView* view) { activeView = view; }
    // Whether the curve helper marks in this window now.
    virtual int IsCurveHelper(MdiPhotoView*) { return 0; }
    virtual MdiPhotoView* GetReferenceView() { return nullptr; }

  private:
    MdiPhotoView* activeView = nullptr;
    int mode = 0;
    PointManager* pointManager = nullptr;
};

VANTREL_CLASS_RECORD(ReferenceManager);
