#pragma once

class MarkedPoint;
class MdiPhotoView;
class PointManager;
class Project;

// What the point manager asks of control-point marking (the Mark Control
// Points mode). The control-point manager implements it.
class ControlPointHooks {
  public:
    ControlPointHooks() = default;
    ControlPointHooks(const ControlPointHooks&) = delete;
    ControlPointHooks& operator=(const ControlPointHooks&) = delete;
    virtual ~ControlPointHooks() = default;

    virtual void SetPointManager(PointManager* manager) = 0;
    virtual void SetProject(Project* project) = 0;
    virtual void SetActiveView(MdiPhotoView* view) = 0;
    // Ties the mark's point to the control point asked for.
    virtual void MarkControlPoint(MarkedPoint* mark) = 0;
    virtual void ShowControlMark(MarkedPoint* mark) = 0;
    virtual void NextControlPoint() = 0;
    virtual void SkipControlPoint() = 0;
};
