#pragma once

#include <map>
#include <memory>

#include "marking/control_point_hooks.h"
#include "platform/views/v_object.h"

class ControlPointList;
class GeomPoint;
class ObjectPoint;
class RegisteredChange;
class RegisteredObject;
class VOrdCollect;

// The Mark Control Points mode: a press on a photograph ties the mark's
// point to the control point the dialog offers (or merges it with the point
// already tied to it), and the walk moves on to the next control point not
// yet marked on the active photograph. It keeps a map of the project's
// control points, follows undo of the control state through the points'
// notices, and turns selected control points back into ordinary points.
class ControlPointManager : public VObject, public ControlPointHooks {
    VANTREL_CLASS(ControlPointManager)

  public:
    // The highlight of the control point asked for.
    static constexpr int kHighlight = 8;
    // The photo view modes the manager sets.
    static constexpr int kMarkControlPoints = 14;
    static constexpr int kNone = 9;

    ControlPointManager();
    ~ControlPointManager() override;

    void SetPointManager(PointManager* manager) override { pointManager = manager; }
    void SetDialog(ControlPointList* dialog);
    void SetState(int s);
    int GetState() const { return state; }
    void SetProject(Project* p) override;
    void SetActiveView(MdiPhotoView* view) override;
    // The dialog was bound to another shape (an import, another project):
    // nothing of the old one may be asked for or tied to again.
    void ShapeChanged();
    void ViewClosing(MdiPhotoView* view);
    void MarkControlPoint(MarkedPoint* mark) override;
    void ShowControlMark(MarkedPoint* mark) override;
    void NextControlPoint() override;
    void SkipControlPoint() override;
    int SelectControlPoint(int autoAdvance, int forward);
    void Uncontrol(VOrdCollect* points);
    int IsMarkedInActiveView(GeomPoint* gp);

    GeomPoint* GetControlPoint() const { return controlPoint; }
    GeomPoint* ControlOf(ObjectPoint* point) const;

  private:
    void MapControlPoints();
    ObjectPoint* FindControlledPoint(GeomPoint* gp);
    int FirstUnmarked();
    int NextUnmarked();
    int PreviousUnmarked();
    int Unmarked(int (ControlPointList::*step)(GeomPoint*&), bool restart);
    void SetViewMode(int found);
    void HighlightCurrent();
    void ClearHighlight();
    void WatchPoints();
    void PointsChanged(VObject* sender, RegisteredChange* change);
    void IdleOthers();

    PointManager* pointManager = nullptr;
    std::map<ObjectPoint*, GeomPoint*> controlMap;
    int ownChange = 0;
    std::unique_ptr<RegisteredObject> pointWatcher;
    Project* project = nullptr;
    int state = 0;
    GeomPoint* controlPoint = nullptr;
    // The user picked the current control point in the dialog (First, Next,
    // Prev., the list) and has not tied it yet.
    int chosen = 0;
    ControlPointList* controlDlg = nullptr;
    MdiPhotoView* activeView = nullptr;
};

VANTREL_CLASS_RECORD(ControlPointManager);
