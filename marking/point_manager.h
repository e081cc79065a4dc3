#pragma once

#include "platform/views/v_object.h"

class ChangableCollection;
class ChangeAgent;
class FeatureCollection;
class MarkedPoint;
class MdiPhotoView;
class ObjectPoint;
class PhotoCollection;
class Project;

// Where marks made on photographs become changes of the model: each new mark
// gets its object point here, and every action of a photo window begins with
// CommitChanges so that one undo takes back one action.
class PointManager : public VObject {
    VANTREL_CLASS(PointManager)

  public:
    PointManager() = default;
    PointManager(const PointManager&) = delete;
    PointManager& operator=(const PointManager&) = delete;

    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    // The a-priori standard deviation of each coordinate of a new point.
    void SetNewPointStdDev(double sd) { newPointStdDev = sd; }
    double GetNewPointStdDev() const { return newPointStdDev; }
    virtual void SetProject(Project* newProject);
    Project* GetProject() const { return project; }
    void SetMode(int uiMode) { mode = uiMode; }

    // Gives a new mark a new object point.
    virtual void AssignObjectPoint(MarkedPoint* mark);
    // After the mark joined its photograph; nothing to reference yet.
    virtual int MarkAdded(MarkedPoint* mark);
    virtual void EndMarkSequence();
    virtual void SetActiveView(MdiPhotoView* view) { activeView = view; }
    // The window is going: it must not be used as the active one after.
    void ViewClosed(MdiPhotoView* view);
    MdiPhotoView* GetActiveView() const { return activeView; }

    // A point with the next id, coordinates 0 of variance su^2 on each axis
    // and no valid approximation, added to the project (recorded for undo).
    ObjectPoint* NewObjectPoint();
    void CommitChanges();

  private:
    double newPointStdDev = 10.0;
    PhotoCollection* photoCollection = nullptr;
    FeatureCollection* featureCollection = nullptr;
    MarkedPoint* lastMarkedPoint = nullptr;
    ChangeAgent* changeAgent = nullptr;
    ChangableCollection* objectPointCollection = nullptr;
    Project* project = nullptr;
    MdiPhotoView* activeView = nullptr;
    int mode = 0;
};

VANTREL_CLASS_RECORD(PointManager);
