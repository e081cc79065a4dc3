#pragma once

#include "marking/point_manager.h"

class ControlPointHooks;

// The point manager of the main view: the plain one, with the control-point
// steps of the Mark Control Points mode and the checks that keep two
// control points from merging.
class ZvPointManager : public PointManager {
    VANTREL_CLASS(ZvPointManager)

  public:
    ZvPointManager() = default;
    // Tells the control-point manager who its point manager is.
    ZvPointManager(ReferenceManager* references, SurfaceDrawHooks* surfaces,
                   ControlPointHooks* controlPoints);

    ControlPointHooks* GetControlPointManager() const { return controlPointManager; }

    int MarkAdded(MarkedPoint* mark) override;
    int ReferencePoints(ObjectPoint* a, ObjectPoint* b) override;
    void SetProject(Project* newProject) override;
    void EndMarkSequence() override;
    int ReferenceToReferencePoint(MarkedPoint* mark) override;
    void SetActiveView(MdiPhotoView* view) override;
    void AssignObjectPoint(MarkedPoint* mark) override;

  private:
    ControlPointHooks* controlPointManager = nullptr;
};

VANTREL_CLASS_RECORD(ZvPointManager);
