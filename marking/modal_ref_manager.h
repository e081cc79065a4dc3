#pragma once

#include <functional>
#include <memory>

#include "marking/reference_manager.h"

class VOrdCollect;

// The referencing mode: one photo window is the reference window, in which
// the user selects the marks and cylinders to reference; every other photo
// window that becomes active walks that list. It offers the first point not
// yet marked there (highlighted in the reference window, with its epipolar
// line while the curve helper is on) and sets the window's mode so that the
// next press references it; after the points come the cylinders, and when
// nothing is left the window goes idle.
class ModalRefManager : public ReferenceManager {
    VANTREL_CLASS(ModalRefManager)

  public:
    // The highlight bit of the reference point and of points done.
    static constexpr int kHighlight = 8;

    ModalRefManager();
    ~ModalRefManager() override;

    void SetReferencePoint(ObjectPoint* point) override { referencePoint = point; }
    int PointReferenced(MarkedPoint* mark, int silent) override;
    int CylinderReferenced(int silent) override;
    ObjectPoint* GetReferencePoint() override { return referencePoint; }
    Cylinder* GetReferenceCylinder() override { return referenceCylinder; }
    int IsReferenceView(MdiPhotoView* view) override { return view && view == referenceView; }
    void SetMode(int uiMode) override;
    void SetActiveView(MdiPhotoView* view) override;

    // Told whether both photographs have oriented stations (the curve
    // helper can be used), after every activation.
    using OrientationCallback = std::function<void(int bothOriented)>;
    void BeginReferencing(MdiPhotoView* view, OrientationCallback callback);
    void ChangeActiveView(MdiPhotoView* view);
    void ViewClosing(MdiPhotoView* view);
    MdiPhotoView* GetReferenceView() override { return referenceView; }
    void SetCurveHelper(int flag);
    // The curve helper marks in every window but the reference window.
    int IsCurveHelper(MdiPhotoView* view) override { return curveHelper && view != referenceView; }

  private:
    void CollectReferences();
    void HighlightSharedMarks();
    void AdvanceReference();
    int NextReferencePoint();
    int NextReferenceCylinder();
    void ClearReferencePoint();
    void ClearReferenceCylinder();
    void SetReferenceView(MdiPhotoView* view);
    void EndReferenceView();
    void NotifyOrientation();
    void ClearActiveHighlight();
    void ShowEpipolarLine(ObjectPoint* point);
    void StoreActiveView(MdiPhotoView* view) { ReferenceManager::SetActiveView(view); }
    void HideEpipolarLine();

    int curveHelper = 0;
    OrientationCallback orientationCallback;
    ObjectPoint* referencePoint = nullptr;
    Cylinder* referenceCylinder = nullptr;
    int savedViewMode = 0;
    int pointCursor = 0;
    int cylinderCursor = 0;
    std::unique_ptr<VOrdCollect> referencePoints;
    std::unique_ptr<VOrdCollect> referenceCylinders;
    MdiPhotoView* referenceView = nullptr;
};

VANTREL_CLASS_RECORD(ModalRefManager);
