#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "model/dependent_feature_finder.h"
#include "platform/views/v_object.h"

class ChangableCollection;
class ChangeAgent;
class Cylinder;
class CylinderMark;
class CylinderPoint;
class Feature;
class FeatureCollection;
class Fiducial;
class FiducialMarkingHooks;
class MarkPhotoView;
class MarkedPoint;
class MdiPhotoView;
class ObjectPoint;
class PhotoCollection;
class PhotoView;
class Photograph;
class Project;
class ReferenceManager;
class RegisteredChange;
class RegisteredObject;
class SurfaceDrawHooks;
class SurfacePoint;
class VOrdCollect;

// Where marks made on photographs become changes of the model: each new mark
// gets its object point here, consecutive marks of Mark Lines become lines,
// four edge points per photograph a cylinder, marks of two points merge
// them, and a mark that goes takes the features that cannot stand without
// it. Every action of a photo window begins with CommitChanges so that one
// undo takes back one action. It passes each step on to the referencing,
// surface drawing and fiducial marking when they are installed.
class PointManager : public VObject, public DependentFeatureFinder {
    VANTREL_CLASS(PointManager)

  public:
    // Makes the object point of a curve-helper mark (the referencing's own
    // point class) in the given collection; none refuses the curve helper.
    using EpipolarPointMaker =
        std::function<ObjectPoint*(ChangableCollection*, long, ChangeAgent*)>;

    PointManager();
    PointManager(ReferenceManager* references, SurfaceDrawHooks* surfaces);
    ~PointManager() override;
    PointManager(const PointManager&) = delete;
    PointManager& operator=(const PointManager&) = delete;

    // --- set-up
    void SetChangeAgent(ChangeAgent* agent) { changeAgent = agent; }
    ChangeAgent* GetChangeAgent() const { return changeAgent; }
    // The a-priori standard deviation of each coordinate of a new point.
    void SetNewPointStdDev(double sd) { newPointStdDev = sd; }
    void SetReferenceManager(ReferenceManager* manager);
    ReferenceManager* GetReferenceManager() const { return referenceManager; }
    void SetSurfaceDrawManager(SurfaceDrawHooks* manager) { surfaceDrawManager = manager; }
    SurfaceDrawHooks* GetSurfaceDrawManager() const { return surfaceDrawManager; }
    void SetEpipolarPointMaker(EpipolarPointMaker maker) { epipolarPointMaker = std::move(maker); }
    Project* GetProject() const { return project; }
    void SetMode(int uiMode);
    int GetMode() const { return mode; }

    // The marking windows sign in and out, so that every one follows.
    void AddView(MarkPhotoView* view);
    void RemoveView(MarkPhotoView* view);
    const std::vector<MarkPhotoView*>& GetViews() const { return views; }

    // --- the virtual operations, in their slot order
    virtual int MarkAdded(MarkedPoint* mark);
    virtual int ReferencePoints(ObjectPoint* a, ObjectPoint* b);
    virtual int ReferenceCylinders(Cylinder* a, Cylinder* b);
    virtual void SetProject(Project* newProject);
    virtual void EndMarkSequence();
    virtual int ReferenceToReferencePoint(MarkedPoint* mark);
    virtual Cylinder* ReferenceToReferenceCylinder(Cylinder* cylinder);
    virtual void SetActiveView(MdiPhotoView* view);
    virtual void AssignObjectPoint(MarkedPoint* mark);

    // The window is going: it must not be used as the active one after.
    void ViewClosed(MdiPhotoView* view);
    MdiPhotoView* GetActiveView() const { return activeView; }
    void ReactivateView();
    void SelectionCleared(PhotoView* view);
    // Every other photo window goes to the mode that does nothing.
    void IdleOtherViews(PhotoView* view);

    // --- lines and features
    void AddLinePoint(MarkedPoint* mark);
    void MarkLine(MarkedPoint* mark);
    // Operations given a new mark or feature take it: what they refuse, or
    // find already there, they delete.
    void AddFeature(Feature* feature);
    void RemoveFeatures(VOrdCollect* features);
    Feature* FindDependentFeature(MarkedPoint* mark, Photograph* photo) override;
    VOrdCollect* FindDependentFeatures(MarkedPoint* mark, Photograph* photo);
    void UnreferenceMark(MarkedPoint* mark, Photograph* photo);
    void SetLastMarkedPoint(MarkedPoint* mark) { lastMarkedPoint = mark; }
    void ClearLastMarkedPoint() { lastMarkedPoint = nullptr; }
    MarkedPoint* GetLastMarkedPoint() const { return lastMarkedPoint; }

    // --- new points: the next id, coordinates 0 of variance su^2, added to
    // their collection (recorded for undo)
    ObjectPoint* NewObjectPoint();
    ObjectPoint* NewEpipolarPoint();
    SurfacePoint* NewSurfacePoint();

    // --- the curve helper
    int CanUseCurveHelper();
    // Takes the new mark; 0 (the mark deleted) when the helper cannot apply.
    int MarkCurveHelperPoint(MarkedPoint* mark);
    void UnreferenceCurveHelperMark(MarkedPoint* mark, Photograph* photo);
    void DeleteCurveHelperMark(MarkedPoint* mark, Photograph* photo);

    // --- surface points
    // Takes the new mark; 0 (the mark deleted) outside every surface element.
    int MarkSurfacePoint(MarkedPoint* mark);
    VOrdCollect* SurfacePointsToDelete(VOrdCollect* features, VOrdCollect* marks,
                                       Photograph* photo);
    void DeleteSurfacePoints(VOrdCollect* points);
    void EndSurfaceDrawing();
    void SurfaceMarkMoved(MarkedPoint* mark);

    // --- cylinders
    CylinderMark* AddCylinderPoint(CylinderPoint* point, Photograph* photo, int* startsEdge);
    void AbortCylinder(Photograph* photo);
    void UnreferenceCylinder(Cylinder* cylinder, Photograph* photo);

    // --- fiducials
    void SetFiducialDialog(FiducialMarkingHooks* dialog);
    void SetCurrentFiducial(Fiducial* fiducial);
    Fiducial* GetCurrentFiducial() const { return currentFiducial; }

    void CommitChanges();

  protected:
    MarkPhotoView* ActiveMarkView() const;
    // True, after the message naming the photograph, when some photograph
    // holds marks of both points: they cannot be referenced.
    bool RefusedForSharedPhotograph(ObjectPoint* a, ObjectPoint* b);

  private:
    void FeatureChanged(VObject* sender, RegisteredChange* notice);
    void NewPointDefaults(ObjectPoint* point, ChangableCollection* collection, bool reset);
    // An ordinary mark on a new point in place of the curve-helper mark m2,
    // the new point taking old's place in features and transforms.
    MarkedPoint* ReplaceOtherMark(MarkedPoint* m2, ObjectPoint* old);
    void ReplaceInTransforms(ObjectPoint* a, ObjectPoint* b);
    void AddToFeatures(Feature* feature);
    void RemoveDependentFeatures(MarkedPoint* mark, Photograph* photo);
    bool DependsOn(Feature* feature, ObjectPoint* point, Photograph* photo);

    int cylinderDone = 1;
    int cylinderPointCount = 0;
    CylinderMark* currentCylinderMark = nullptr;
    ChangableCollection* surfacePointCollection = nullptr;
    ChangableCollection* epipolarPointCollection = nullptr;
    FiducialMarkingHooks* fiducialDialog = nullptr;
    Fiducial* currentFiducial = nullptr;
    ReferenceManager* referenceManager = nullptr;
    std::unique_ptr<RegisteredObject> featureWatcher;
    double newPointStdDev = 10.0;
    PhotoCollection* photoCollection = nullptr;
    FeatureCollection* featureCollection = nullptr;
    MarkedPoint* lastMarkedPoint = nullptr;
    ChangeAgent* changeAgent = nullptr;
    ChangableCollection* objectPointCollection = nullptr;
    SurfaceDrawHooks* surfaceDrawManager = nullptr;
    Project* project = nullptr;
    MdiPhotoView* activeView = nullptr;
    int mode = 0;
    std::vector<MarkPhotoView*> views;
    EpipolarPointMaker epipolarPointMaker;
};

VANTREL_CLASS_RECORD(PointManager);
