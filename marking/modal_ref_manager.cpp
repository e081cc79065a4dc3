/*
 * Walks the points and cylinders selected in a reference window and offers them one at a time for
 * marking in the active window. BeginReferencing picks the reference window; activating another
 * one collects the selection, highlights what both photographs share and starts the walk.
 * PointReferenced and CylinderReferenced then move it on, points before cylinders, until nothing
 * is left. The highlight flag has two uses: in the reference window it shows the current item, in
 * the active window the items already marked there. SetMode ends the walk and restores the
 * reference window.
 */
#include "marking/modal_ref_manager.h"

#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "marking/point_manager.h"
#include "marking/referencing_window.h"
#include "model/camera_station.h"
#include "model/photograph.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/gui/v_wait_cursor.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/changable_collection.h"

VANTREL_DEFINE_UNSTORED_CLASS(ModalRefManager, ReferenceManager)

ModalRefManager::ModalRefManager() = default;

ModalRefManager::~ModalRefManager() = default;

// --- the mode

void ModalRefManager::BeginReferencing(MdiPhotoView* view, OrientationCallback callback) {
    orientationCallback = std::move(callback);
    VWaitCursor busy;
    if (GetActiveView()) ClearActiveHighlight();
    ClearReferencePoint();
    ClearReferenceCylinder();
    // The active window is remembered if it differs from the new reference window, as it can then
    // serve as the window to mark in.
    MdiPhotoView* remembered = GetActiveView() != view ? GetActiveView() : nullptr;
    // The former reference window is restored before the new one is set up. If the same window is
    // chosen twice, its own mode comes back first; otherwise savedViewMode would be overwritten
    // with Select.
    EndReferenceView();
    SetReferenceView(view);
    if (remembered) {
        ReferencingWindow(remembered).BringToTop();
        // Activating the remembered window starts the walk at once. In the other branch no window
        // is active, and the walk waits for the next SetActiveView.
        SetActiveView(remembered);
    } else {
        StoreActiveView(nullptr);
    }
}

void ModalRefManager::SetReferenceView(MdiPhotoView* view) {
    referenceView = view;
    if (!view) return;
    ReferencingWindow w(view);
    w.SetCaptionPrefix(win32::loadString(ids::kReferenceTitle).c_str());
    // The mode must be read before Select replaces it, since EndReferenceView puts it back.
    savedViewMode = static_cast<int>(w.GetMode());
    w.SetMode(PhotoViewMode::Select);
}

void ModalRefManager::EndReferenceView() {
    if (!referenceView) return;
    ReferencingWindow w(referenceView);
    w.SetCaptionPrefix(win32::loadString(ids::kPhotoTitle).c_str());
    w.SetMode(savedViewMode);
    // Both clears need referenceView to reach the flags in that window, so the pointer is reset
    // last.
    ClearReferencePoint();
    ClearReferenceCylinder();
    referenceView = nullptr;
}

void ModalRefManager::SetMode(int uiMode) {
    ReferenceManager::SetMode(uiMode);
    if (!referenceView) return;
    // EndReferenceView resets referenceView, so the window is kept here for the comparison below.
    MdiPhotoView* former = referenceView;
    EndReferenceView();
    // A different active window just loses its highlights. If the reference window was active
    // itself, or no window was, the point manager gets it as the active one.
    if (former != GetActiveView() && GetActiveView())
        ClearActiveHighlight();
    else if (PointManager* manager = GetPointManager())
        manager->SetActiveView(former);
}

void ModalRefManager::SetActiveView(MdiPhotoView* view) {
    ChangeActiveView(view);
    // The orientation is reported after the change, because it is worked out from the new active
    // window.
    NotifyOrientation();
}

void ModalRefManager::ChangeActiveView(MdiPhotoView* view) {
    MdiPhotoView* previous = GetActiveView();
    // The new window is stored before any drawing, so an exception below cannot leave the old one
    // active.
    StoreActiveView(view);
    if (!referenceView) return;
    try {
        if (previous && previous != view) {
            ReferencingWindow w(previous);
            w.ClearFlagEverywhere(kHighlight);
            w.Redraw();
            w.LostActivation();
        }
    } catch (const CException&) {
        // The new window is the active one in any case.
    }
    // The reference window cannot be marked against itself, so activating it drops the current
    // item and starts no walk.
    if (view == referenceView) {
        ClearReferencePoint();
        ClearReferenceCylinder();
        return;
    }
    try {
        CollectReferences();
        AdvanceReference();
    } catch (const CException&) {
        // As above: nothing to walk in a window that cannot be drawn.
    }
}

void ModalRefManager::ViewClosing(MdiPhotoView* view) {
    if (view && view == referenceView) {
        // The pointers are dropped directly, without clearing flags in the window that is closing.
        // Highlights remain to be removed in the active window if that is a different one.
        referenceView = nullptr;
        referencePoint = nullptr;
        referenceCylinder = nullptr;
        if (GetActiveView() && GetActiveView() != view) ClearActiveHighlight();
    }
    if (view && view == GetActiveView()) StoreActiveView(nullptr);
}

// --- the walk

void ModalRefManager::CollectReferences() {
    // The current items are cleared before their lists are replaced. Both cursors then restart at
    // 0, so each change of the active window walks the selection from the beginning.
    ClearReferencePoint();
    ClearReferenceCylinder();
    ReferencingWindow ref(referenceView);
    referencePoints.reset(ref.SelectedPointsOfMarks());
    referenceCylinders.reset(ref.SelectedCylinders());
    pointCursor = 0;
    cylinderCursor = 0;
    HighlightSharedMarks();
}

// Flags in the active window whatever the reference photograph also has marked there, counting its
// epipolar marks along with its marked points. Both windows must be set. An active window without
// a photograph just loses its old flags.
void ModalRefManager::HighlightSharedMarks() {
    MdiPhotoView* activeView = GetActiveView();
    VANTREL_ASSERT(referenceView && activeView);
    ReferencingWindow active(activeView);
    Photograph* refPhoto = ReferencingWindow(referenceView).GetPhotograph();
    Photograph* photo = active.GetPhotograph();
    VANTREL_ASSERT(refPhoto);
    active.ClearFlagEverywhere(kHighlight);
    if (photo) {
        for (ChangableCollection* marks :
             {refPhoto->GetMarkedPoints(), refPhoto->GetEpipolarMarks()})
            for (VObject* member : *marks) {
                ObjectPoint* point = static_cast<MarkedPoint*>(member)->GetObjectPoint();
                if (point && point->GetMarkOn(photo)) active.SetPointFlag(point, kHighlight);
            }
        for (VObject* member : *refPhoto->GetCylinderMarks()) {
            Cylinder* cylinder = static_cast<CylinderMark*>(member)->GetCylinder();
            if (cylinder && photo->FindCylinderMark(cylinder))
                active.SetCylinderFlag(cylinder, kHighlight);
        }
    }
    active.Redraw();
}

void ModalRefManager::AdvanceReference() {
    if (!referenceView || referenceView == GetActiveView()) return;
    // The order of the tests puts cylinders after points: the second call runs when no point is
    // left. When both return 0, the active window goes to mode None.
    if (!NextReferencePoint() && !NextReferenceCylinder() && GetActiveView())
        ReferencingWindow(GetActiveView()).SetMode(PhotoViewMode::None);
    ReferencingWindow(referenceView).Redraw();
}

int ModalRefManager::NextReferencePoint() {
    ClearReferencePoint();
    if (!GetActiveView() || !referencePoints) return 0;
    ReferencingWindow active(GetActiveView());
    Photograph* photo = active.GetPhotograph();
    // The cursor moves on before the item is tested, so skipped and offered points alike are not
    // visited again. For points A, B, C with A already marked in the active photograph, the first
    // call skips A, offers B and leaves the cursor at 2.
    while (pointCursor < referencePoints->count()) {
        auto* point = static_cast<ObjectPoint*>(referencePoints->idAt(pointCursor++));
        if (!point || (photo && point->GetMarkOn(photo))) continue;
        referencePoint = point;
        ReferencingWindow ref(referenceView);
        ref.SetPointFlag(point, kHighlight);
        ref.ZoomToFlagged(kHighlight);
        // The display of the point to reference, and its epipolar line
        // while the curve helper is on.
        ShowEpipolarLine(point);
        // A nonzero result from MarkLinePartners selects the linked mode for this point.
        active.SetMode(active.MarkLinePartners(point) ? PhotoViewMode::ReferenceLinked
                                                      : PhotoViewMode::ReferencePoint);
        return 1;
    }
    return 0;
}

int ModalRefManager::NextReferenceCylinder() {
    ClearReferenceCylinder();
    if (!GetActiveView() || !referenceCylinders) return 0;
    ReferencingWindow active(GetActiveView());
    Photograph* photo = active.GetPhotograph();
    while (cylinderCursor < referenceCylinders->count()) {
        auto* cylinder = static_cast<Cylinder*>(referenceCylinders->idAt(cylinderCursor++));
        // Cylinders already marked in the active photograph are passed over; without a photograph
        // just null entries are.
        if (!cylinder || (photo && photo->FindCylinderMark(cylinder))) continue;
        referenceCylinder = cylinder;
        ReferencingWindow ref(referenceView);
        ref.SetCylinderFlag(cylinder, kHighlight);
        ref.ZoomToFlagged(kHighlight);
        active.SetMode(PhotoViewMode::ReferenceCylinder);
        return 1;
    }
    return 0;
}

void ModalRefManager::ClearReferencePoint() {
    PointManager* pointManager = GetPointManager();
    VANTREL_ASSERT(pointManager);
    if (!referencePoint) return;
    // The flag is removed only while both windows are known; the pointer is reset in either case.
    if (referenceView && GetActiveView()) {
        ReferencingWindow(referenceView).ClearPointFlag(referencePoint, kHighlight);
        if (curveHelper) HideEpipolarLine();
    }
    referencePoint = nullptr;
}

void ModalRefManager::ClearReferenceCylinder() {
    PointManager* pointManager = GetPointManager();
    VANTREL_ASSERT(pointManager);
    if (!referenceCylinder) return;
    if (referenceView && GetActiveView())
        ReferencingWindow(referenceView).ClearCylinderFlag(referenceCylinder, kHighlight);
    referenceCylinder = nullptr;
}

int ModalRefManager::PointReferenced(MarkedPoint*, int silent) {
    // The flag is set before AdvanceReference, which replaces referencePoint. A silent call skips
    // the highlight but still moves the walk on.
    if (!silent && GetActiveView() && referencePoint)
        ReferencingWindow(GetActiveView()).SetPointFlag(referencePoint, kHighlight);
    AdvanceReference();
    return 1;
}

int ModalRefManager::CylinderReferenced(int silent) {
    // As with points, the highlight must come before the walk lets go of the current cylinder.
    if (!silent && GetActiveView() && referenceCylinder)
        ReferencingWindow(GetActiveView()).SetCylinderFlag(referenceCylinder, kHighlight);
    AdvanceReference();
    return 1;
}

void ModalRefManager::ClearActiveHighlight() {
    // Callers check beforehand that there is an active window.
    ReferencingWindow w(GetActiveView());
    w.ClearFlagEverywhere(kHighlight);
    w.Redraw();
}

// --- the curve helper

void ModalRefManager::NotifyOrientation() {
    if (!orientationCallback || !GetActiveView() || !referenceView) return;
    Photograph* a = ReferencingWindow(referenceView).GetPhotograph();
    Photograph* b = ReferencingWindow(GetActiveView()).GetPhotograph();
    CameraStation* sa = a ? a->GetCameraStation() : nullptr;
    CameraStation* sb = b ? b->GetCameraStation() : nullptr;
    // The callback gets 1 when both photographs have an oriented camera station. A missing
    // photograph or station counts as not oriented and gives 0.
    orientationCallback(sa && sb && sa->IsOriented() && sb->IsOriented() ? 1 : 0);
}

void ModalRefManager::SetCurveHelper(int flag) {
    curveHelper = flag;
    // Switching the helper off removes the line at once, while switching it on just stores the
    // flag.
    if (!flag && GetActiveView()) HideEpipolarLine();
}

void ModalRefManager::ShowEpipolarLine(ObjectPoint* point) {
    MarkPhotoView* view = ReferencingWindow(GetActiveView()).View();
    Photograph* refPhoto = ReferencingWindow(referenceView).GetPhotograph();
    // Without a marking view or a reference photograph no line is requested.
    if (view && refPhoto) view->SetReferencePoint(refPhoto, view->GetPhotograph(), point);
}

void ModalRefManager::HideEpipolarLine() {
    if (MarkPhotoView* view = ReferencingWindow(GetActiveView()).View()) view->HideEpipolarLine();
}
