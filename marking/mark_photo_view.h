#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "marking/display_list.h"
#include "marking/photo_view.h"
#include "numerics/point_2d_random.h"

class BoxLasso;
class CollectionRegChng;
class Cylinder;
class CylinderMark;
class CylinderStatusBar;
class FiducialPoint;
class FiducialPointStatusBar;
class Epipolar;
class EpipolarLine;
class Feature;
class GeomPoint;
class MarkedPoint;
class MarkedPointStatusBar;
class MdiPhotoView;
class MovementRegChng;
class ObjectPoint;
class ObjectPointRegChng;
class PhotoPoint;
class PointManager;
class Project;
class RegisteredChange;
class RegisteredObject;
class Registration;
class VOrdCollect;
struct VRect;

// The photo view in which a person marks. A press acts by the window's mode:
// it makes a mark (with a new object point, or the reference point of the
// referencing) through the point manager, continues a line, marks a surface
// point, a fiducial or a cylinder edge point, references a point or a
// cylinder, or builds a surface from three selected points. In Select a
// press selects, a band drag toggles what lies inside it and a drag of 5
// pixels from a mark moves it. Every mark, feature and fiducial is drawn by
// a display list that follows the model's change notices, so every window
// follows every change, undo included.
//
// The modes of referencing, control points and fiducials reach their
// managers through the point manager (its ReferenceManager and hooks), and
// those managers drive the window back through the operations below
// (SetReferencePoint, PrepareLineAnchors, the flags, ZoomToFlagged).
class MarkPhotoView : public PhotoView {
    VANTREL_CLASS(MarkPhotoView)

  public:
    // View pixels a pressed mark must be dragged before it moves.
    static constexpr int kDragThreshold = 5;
    // Hit kinds: every point kind; everything; what a surface is made of.
    static constexpr int kPointKinds = 31;
    static constexpr int kAllKinds = 511;
    static constexpr int kSurfaceKinds = 199;
    // How long the pointer rests in a window before it activates it, ms.
    static constexpr int kActivationDelay = 500;

    MarkPhotoView();
    // The display list shows the kinds of itemBits and exaggerates residuals
    // by residualFactor from the first paint on.
    MarkPhotoView(Photograph* photograph, Project* project, VWindow* parent, int style,
                  int useReduced, int itemBits = kShowAll, int residualFactor = 1);
    ~MarkPhotoView() override;

    void SetPointManager(PointManager* manager);
    // Rebinds the window after the open project was replaced by one holding
    // an equal photograph: its marks and features, without reloading the
    // image.
    void SetPhotograph(Photograph* photograph, Project* newProject);
    PointManager* GetPointManager() const { return pointManager; }
    DisplayList* GetDisplayList() const { return displayList.get(); }
    Project* GetProject() const { return project; }
    int IsMovingMark() const { return movingMark; }
    int IsRubberLineActive() const { return rubberLineActive; }
    const std::vector<PhotoPoint*>& GetAnchors() const { return anchors; }
    MarkedPointStatusBar* GetMarkStatus() const { return markStatus.get(); }
    CylinderStatusBar* GetCylinderStatus() const { return cylinderStatus.get(); }
    FiducialPointStatusBar* GetFiducialStatus() const { return fiducialStatus.get(); }
    // The main view's suspend and resume of every child's redraw, used while
    // a fiducial mark moves.
    void SetRedrawListener(std::function<void()> suspend, std::function<void()> resume) {
        suspendRedraw = std::move(suspend);
        resumeRedraw = std::move(resume);
    }

    // --- overrides of the photo view
    // Resting the pointer in the image activates the window (referencing).
    void SetAutoActivate(int flag) override;
    int GetAutoActivate() const { return autoActivate; }
    void OnActivationTimer();
    void SetReferenceCursor() override;
    void FinishPanRedraw() override;
    void CancelAction() override;
    void Drag(int x, int y, int pressed) override;
    void SetPointerInImage(int inside) override;
    void PointerEvent(int x, int y, int pressed) override;
    void ReleasedOutsideImage() override;
    void Click(const Point2DDouble& viewPoint, const Point2DDouble& photoPoint,
               const Point2DDouble& imagePoint) override;
    int HasSelection() override;
    int Deactivate() override;
    void ClearSelection() override;
    void SelectAll() override;
    void DeleteSelection() override;
    int Activate() override;
    void LoadImage(int useReduced) override;
    void ImagePaneGoing() override;
    void ImagePaneMade() override;
    // A change notice of the photograph, a mark, a point or a feature.
    void ObjectChanged(void* object, void* change) override;
    void SetMode(PhotoViewMode newMode) override;

    // --- marking
    // A mark at the photo point by the mode (a surface mark in Mark Surface
    // Points, a curve-helper mark where the helper applies), given its
    // object point and added to the photograph; null when refused.
    MarkedPoint* MakeMark(const Point2DDouble& photoPoint);
    MarkedPoint* ClickedMark(MarkedPoint* mark, const Point2DDouble& photoPoint);
    void MarkCylinderPoint(const Point2DDouble& photoPoint);
    void ShowStatusFor(PhotoPoint* point);
    void ShowCylinderStatus(Cylinder* cylinder);
    void ReleaseStatus();

    // --- selection, moving, rubber lines
    void SelectAt(const Point2DDouble& viewPoint, int kinds);
    void SelectInRectangle(const VRect& rect);
    void FinishOperation();
    void StartRubberLine(PhotoPoint* point);
    void EndRubberLines();
    void UnreferenceSelection();
    VOrdCollect* GetSelectedObjectPoints(int withFeaturePoints);
    VOrdCollect* GetSelectedFeatures();
    VOrdCollect* GetSelectedPointsOfNormalMarks();
    VOrdCollect* GetSelectedPointsOfCurveMarks();
    VOrdCollect* GetSelectedPointsOfSurfaceMarks();
    VOrdCollect* GetSelectedCylinders();
    int SelectionHasCylinder();
    int HasSelectedMarks();
    void SetPointFlag(ObjectPoint* point, int flag);
    void ClearPointFlag(ObjectPoint* point, int flag);
    void SetCylinderFlag(Cylinder* cylinder, int flag);
    void ClearCylinderFlag(Cylinder* cylinder, int flag);
    void ClearFlagEverywhere(int flag);
    void ZoomToFlagged(int flag);
    void RedrawFeature(Feature* feature);
    MarkedPoint* GetMarkOn(ObjectPoint* point);
    MarkedPoint* MarkOfControlPoint(GeomPoint* controlPoint);

    // --- the referencing display
    void SetReferencePoint(Photograph* referencePhoto, Photograph* activePhoto, ObjectPoint* point);
    // Rubber lines from the marks of the point's line partners; whether any.
    int PrepareLineAnchors(ObjectPoint* point);
    int CurveHelperApplies();
    void ShowEpipolarLine();
    void HideEpipolarLine();
    int IsEpipolarShown() const { return epipolarShown; }
    bool EnsureVisible(const VRect& rect);

  private:
    void ClearForPress();
    PhotoPoint* HitTest(const Point2DDouble& viewPoint, int kinds);
    void StartMove(const Point2DDouble& photoPoint);
    void MoveMarkTo(const Point2DDouble& photoPoint);
    void FinishMove();
    void RubberStep(int x, int y);
    void FinishBand();
    // Asks about the surface points that go with the features and marks,
    // then deletes them; false when the deletion must not go on.
    bool ConfirmSurfaceRemoval(VOrdCollect* features, VOrdCollect* marks, int check);
    void DeleteMarks(VOrdCollect* marks);
    void RegisterObservers();
    void Watch(Registration* registration);
    void WatchMark(MarkedPoint* mark);
    // The observer's callback hands the notice on by its kind and by the
    // kind of object it is about.
    void ModelChanged(VObject* sender, RegisteredChange* notice);
    // An object that notified about itself.
    void Notified(MarkedPoint* mark);
    void Notified(Cylinder* cylinder);
    void FollowCylinder(Cylinder* cylinder);
    void Noticed(VObject* sender, CollectionRegChng* change);
    void Noticed(VObject* sender, MovementRegChng* change);
    void Noticed(VObject* sender, ObjectPointRegChng* change);
    // A member that came into or left a watched collection.
    void MemberAdded(MarkedPoint* mark);
    void MemberAdded(FiducialPoint* fiducial);
    void MemberAdded(Feature* feature);
    void MemberAdded(CylinderMark* cylinderMark);
    void MemberRemoved(MarkedPoint* mark);
    void MemberRemoved(FiducialPoint* fiducial);
    void MemberRemoved(Feature* feature);
    void ForgetAnchor(PhotoPoint* point);
    Point2DRandom PositionAt(const Point2DDouble& photoPoint) const;
    // The epipolar line's ends and tick in view pixels of the pane now.
    void EpipolarViewPlaces(Point2DDouble ends[2], Point2DDouble& tick) const;
    void PlaceEpipolarLine();
    MdiPhotoView* Window() const;

    int autoActivate = 0;
    std::unique_ptr<VTimer> activationTimer;
    Point2DRandom referenceMarkPosition;
    std::unique_ptr<Point2DDouble> referenceProjection;
    int curveHelperOn = 0;
    Photograph* activePhotograph = nullptr;
    Photograph* referencePhotograph = nullptr;
    int epipolarShown = 0;
    std::unique_ptr<VOrdCollect> epipolarEnds;
    std::unique_ptr<EpipolarLine> epipolarLine;
    std::unique_ptr<Epipolar> epipolar;
    // Where the shown line lies on the photograph (photo units), so that it
    // follows a zoom or a scroll.
    Point2DDouble epipolarPhotoEnds[2];
    Point2DDouble epipolarTick;
    int epipolarHasTick = 0;
    std::function<void()> suspendRedraw, resumeRedraw;
    Point2DDouble pressPoint{-1, -1};
    std::vector<PhotoPoint*> anchors;
    int rubberLineActive = 0;
    int recaptureAnchors = 0;
    PointManager* pointManager = nullptr;
    int movingMark = 0;
    int dragPending = 0;
    PhotoPoint* moving = nullptr;
    std::unique_ptr<MarkedPointStatusBar> markStatus;
    std::unique_ptr<CylinderStatusBar> cylinderStatus;
    std::unique_ptr<FiducialPointStatusBar> fiducialStatus;
    std::unique_ptr<BoxLasso> selectionBand;
    Project* project = nullptr;
    std::unique_ptr<DisplayList> displayList;
    std::unique_ptr<RegisteredObject> observer;
};

VANTREL_CLASS_RECORD(MarkPhotoView);
