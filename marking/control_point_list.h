#pragma once

// What the control-point manager asks of the Control Points dialog: its
// walk over the control points (stepping only while Auto-advance is on,
// except First), the current one, and a refresh. The dialog implements it.

class ControlPointManager;
class GeomPoint;

class ControlPointList {
  public:
    virtual ~ControlPointList() = default;

    virtual void SetControlManager(ControlPointManager* manager) = 0;
    virtual int First(GeomPoint*& point) = 0;
    virtual int Next(GeomPoint*& point) = 0;
    virtual int Previous(GeomPoint*& point) = 0;
    virtual int GetCurrent(GeomPoint*& point) = 0;
    virtual void SelectControlPoint(GeomPoint* point) = 0;
    virtual void Refresh() = 0;
};
