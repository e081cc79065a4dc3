/*
 * Runs the marking of control points as a walk over the dialog's list, looking for entries with no
 * mark on the active photograph. The dialog holds the current entry, controlPoint remembers the
 * one asked for, and the view's mode says whether a press will tie it. MarkControlPoint ties or
 * merges the point, and NextControlPoint then moves the walk on. Notices from the project's points
 * bring an undone control point back, while ownChange masks the changes made here. The walk needs
 * both a dialog and an active view.
 */
#include "marking/control_point_manager.h"

#include "features/geom_point.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "marking/control_point_list.h"
#include "marking/mdi_photo_view.h"
#include "marking/point_manager.h"
#include "marking/referencing_window.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/collection_reg_chng.h"
#include "services/messages.h"
#include "services/property_change.h"
#include "services/registered_object.h"

VANTREL_DEFINE_UNSTORED_CLASS(ControlPointManager, VObject)

ControlPointManager::ControlPointManager() = default;

ControlPointManager::~ControlPointManager() = default;

GeomPoint* ControlPointManager::ControlOf(ObjectPoint* point) const {
    auto at = controlMap.find(point);
    return at == controlMap.end() ? nullptr : at->second;
}

// --- set-up

void ControlPointManager::SetDialog(ControlPointList* dialog) {
    controlDlg = dialog;
    if (dialog) dialog->SetControlManager(this);
}

void ControlPointManager::SetState(int s) {
    // Both tests need the old state, so they come before the assignment; setting the same state
    // again skips them.
    if (state == 1 && s == 0) ClearHighlight();
    if (state == 0 && s == 1) HighlightCurrent();
    state = s;
    if (s) {
        SelectControlPoint(0, 1);
        // SelectControlPoint raises chosen as if the user had picked; entering the mode is no
        // pick.
        chosen = 0;
    }
    IdleOthers();
}

void ControlPointManager::IdleOthers() {
    if (pointManager)
        pointManager->IdleOtherViews(activeView ? activeView->GetPhotoView() : nullptr);
}

void ControlPointManager::SetProject(Project* p) {
    project = p;
    WatchPoints();
    MapControlPoints();
}

void ControlPointManager::MapControlPoints() {
    // The control points belong to the shape of the project bound: one kept
    // from before would be freed with its shape.
    controlPoint = nullptr;
    controlMap.clear();
    if (!project) return;
    for (VObject* member : *project->GetObjectPoints()) {
        auto* point = static_cast<ObjectPoint*>(member);
        if (point->IsControl()) controlMap[point] = point->GetControlPoint();
    }
}

void ControlPointManager::ShapeChanged() {
    MapControlPoints();
    // Needed here for when the block below is skipped; inside it SelectControlPoint raises the
    // flag again, hence the second reset.
    chosen = 0;
    if (state && activeView) {
        SelectControlPoint(0, 1);
        chosen = 0;
    }
}

void ControlPointManager::SetActiveView(MdiPhotoView* view) {
    // The highlight is cleared through activeView, so this has to come before the view is
    // replaced.
    if (state) ClearHighlight();
    activeView = view;
    if (!state) return;
    if (controlDlg) {
        // A control point the user chose in the dialog stays asked for
        // while it is not marked here: bringing a photograph forward must
        // not move the list under the next click. Otherwise the walk starts
        // again from the first one not marked here.
        GeomPoint* shown = nullptr;
        if (chosen && controlDlg->GetCurrent(shown) && shown && activeView &&
            !IsMarkedInActiveView(shown)) {
            controlPoint = shown;
            controlDlg->Refresh();
            SetViewMode(1);
        } else {
            SetViewMode(FirstUnmarked());
        }
    }
    IdleOthers();
}

void ControlPointManager::ViewClosing(MdiPhotoView* view) {
    if (view == activeView) activeView = nullptr;
}

// --- marking

ObjectPoint* ControlPointManager::FindControlledPoint(GeomPoint* gp) {
    // Searches the points themselves because controlMap is keyed by point, not by control point;
    // the first match wins.
    if (!project || !gp) return nullptr;
    for (VObject* member : *project->GetObjectPoints())
        if (static_cast<ObjectPoint*>(member)->GetControlPoint() == gp)
            return static_cast<ObjectPoint*>(member);
    return nullptr;
}

void ControlPointManager::MarkControlPoint(MarkedPoint* mark) {
    if (!mark) return;
    // The control point tied is the one the dialog shows, whatever step
    // the walk was last told of.
    GeomPoint* shown = nullptr;
    if (controlDlg && controlDlg->GetCurrent(shown) && shown) controlPoint = shown;
    // A shape without named points asks for none: the mark stays a point.
    if (!controlPoint || !activeView) return;
    ObjectPoint* p = FindControlledPoint(controlPoint);
    ObjectPoint* q = mark->GetObjectPoint();
    if (!q || p == q) return;
    // p already holds this control, so q is merged with it instead of being tied; one photograph
    // holding both rules that out.
    if (p) {
        int number = 0;
        // 0 when a photograph holds both.
        if (project && !project->GetPhotoCollection()->FindPhotoWithBoth(q, p, number)) {
            ShowWarning(
                "Point %ld cannot be this control point.\nPoints %ld and %ld both appear "
                "on photograph %d,\nand point %ld already uses this control.",
                q->GetId(), q->GetId(), p->GetId(), number, p->GetId());
            return;
        }
        VANTREL_ASSERT(pointManager);
        pointManager->ReferencePoints(q, p);
        Photograph* photo = ReferencingWindow(activeView).GetPhotograph();
        if (photo && photo->GetMarkedPoints()->indexOfSame(mark) < 0) mark->SetObjectPoint(p);
        return;
    }
    // SetControl's notices must not look like an undo: when q moves from one control point to
    // another, PointsChanged would otherwise ask for the old one again.
    ownChange = 1;
    if (q->IsControl()) {
        q->SetControl(0, nullptr);
        controlMap.erase(q);
    }
    q->SetControl(1, controlPoint);
    controlMap[q] = controlPoint;
    ownChange = 0;
}

void ControlPointManager::ShowControlMark(MarkedPoint* mark) {
    ObjectPoint* point = mark ? mark->GetObjectPoint() : nullptr;
    if (point && point->IsControl() && activeView)
        ReferencingWindow(activeView).RepaintMarkOf(point);
}

void ControlPointManager::NextControlPoint() {
    if (!controlDlg || !activeView) return;
    // A click that tied nothing (refused, or on the point already tied
    // elsewhere) leaves the control point asked for where it is.
    if (controlPoint && !IsMarkedInActiveView(controlPoint)) return;
    chosen = 0;
    SetViewMode(NextUnmarked());
}

void ControlPointManager::SkipControlPoint() {
    // Passing 0 accepts the next entry even if it is already marked here. It counts as chosen, so
    // it outlasts a change of photograph while unmarked there.
    GeomPoint* gp = nullptr;
    if (controlDlg && controlDlg->Next(gp)) SelectControlPoint(0, 1);
}

// --- the walk over the dialog's list

int ControlPointManager::IsMarkedInActiveView(GeomPoint* gp) {
    return activeView && ReferencingWindow(activeView).MarkOfControlPoint(gp) ? 1 : 0;
}

// Steps the dialog until an entry has no mark here. With A and B marked and C not, a restart goes
// First to A, Next to B, Next to C, makes C the controlPoint and returns 1. The loop relies on
// step returning 0 or a null entry at the end of the list.
int ControlPointManager::Unmarked(int (ControlPointList::*step)(GeomPoint*&), bool restart) {
    VANTREL_ASSERT(activeView && controlDlg);
    GeomPoint* gp = nullptr;
    int more = restart ? controlDlg->First(gp) : (controlDlg->*step)(gp);
    while (more && gp) {
        if (!IsMarkedInActiveView(gp)) {
            controlPoint = gp;
            controlDlg->Refresh();
            return 1;
        }
        more = (controlDlg->*step)(gp);
    }
    // Nothing was left in this direction: the dialog has been stepped away, so its selection is
    // put back on the entry last asked for.
    if (controlPoint) controlDlg->SelectControlPoint(controlPoint);
    controlDlg->Refresh();
    return 0;
}

int ControlPointManager::FirstUnmarked() {
    if (!activeView || !controlDlg) return 0;
    return Unmarked(&ControlPointList::Next, true);
}

int ControlPointManager::NextUnmarked() {
    return Unmarked(&ControlPointList::Next, false);
}

int ControlPointManager::PreviousUnmarked() {
    return Unmarked(&ControlPointList::Previous, false);
}

// A find lets the next press tie it; with none the view goes to kNone and the current entry's mark
// is highlighted instead.
void ControlPointManager::SetViewMode(int found) {
    if (!activeView) return;
    ReferencingWindow(activeView).SetMode(found ? kMarkControlPoints : kNone);
    if (!found) HighlightCurrent();
}

void ControlPointManager::HighlightCurrent() {
    GeomPoint* gp = nullptr;
    if (!activeView || !controlDlg || !controlDlg->GetCurrent(gp) || !gp) return;
    ReferencingWindow window(activeView);
    if (MarkedPoint* mark = window.MarkOfControlPoint(gp)) {
        window.SetPointFlag(mark->GetObjectPoint(), kHighlight);
        window.Redraw();
    }
}

void ControlPointManager::ClearHighlight() {
    if (!activeView) return;
    ReferencingWindow window(activeView);
    window.ClearFlagEverywhere(kHighlight);
    window.Redraw();
}

int ControlPointManager::SelectControlPoint(int autoAdvance, int forward) {
    // Raised before the early returns, so a pick made with no photograph active is still
    // remembered.
    chosen = 1;
    if (!activeView) return 0;
    ClearHighlight();
    GeomPoint* gp = nullptr;
    if (!controlDlg || !controlDlg->GetCurrent(gp) || !gp) return 0;
    controlPoint = gp;
    int found = 0;
    // Only an entry already marked here is stepped past; an unmarked one stays, and found is 1 so
    // that the view asks for it.
    if (autoAdvance && IsMarkedInActiveView(gp)) {
        found = forward ? NextUnmarked() : PreviousUnmarked();
    } else {
        controlDlg->Refresh();
        found = IsMarkedInActiveView(gp) ? 0 : 1;
    }
    SetViewMode(found);
    return found;
}

// --- undo and the Uncontrol command

void ControlPointManager::WatchPoints() {
    // One watcher listens both to the collection, for points added or removed, and to each point,
    // for its control state.
    pointWatcher = std::make_unique<RegisteredObject>(&ControlPointManager::PointsChanged, this);
    if (!project) return;
    project->GetObjectPoints()->Register(pointWatcher.get());
    for (VObject* member : *project->GetObjectPoints())
        pointWatcher->AddRegistration(&static_cast<ObjectPoint*>(member)->GetRegistration());
}

void ControlPointManager::PointsChanged(VObject* sender, RegisteredChange* change) {
    if (project && sender == project->GetObjectPoints()) {
        auto* notice = dynamic_cast<CollectionRegChng*>(change);
        auto* point = notice ? dynamic_cast<ObjectPoint*>(notice->GetObject()) : nullptr;
        if (!point) return;
        if (notice->GetKind() == CollectionRegChng::kAdded) {
            // A point added later needs its own registration, or an undo of its control state
            // would go unheard.
            pointWatcher->AddRegistration(&point->GetRegistration());
        } else {
            pointWatcher->Unregister(&point->GetRegistration());
            // The map must not keep a key for a point that has left the project.
            controlMap.erase(point);
        }
        return;
    }
    auto* point = dynamic_cast<ObjectPoint*>(sender);
    if (!point || dynamic_cast<PropertyChange*>(change) || ownChange || !state) return;
    if (point->IsControl()) {
        HighlightCurrent();
        controlMap[point] = point->GetControlPoint();
        return;
    }
    // The point has already lost its control state, so only the map still tells which control
    // point it had; the entry is erased after that is read.
    GeomPoint* had = ControlOf(point);
    if (!had) return;
    // Its control state was undone: that control point is asked for again.
    HighlightCurrent();
    if (controlDlg) controlDlg->SelectControlPoint(had);
    controlMap.erase(point);
    controlPoint = had;
    if (activeView) ReferencingWindow(activeView).SetMode(kMarkControlPoints);
    if (controlDlg) controlDlg->Refresh();
}

void ControlPointManager::Uncontrol(VOrdCollect* points) {
    if (!points) return;
    for (VObject* member : *points) {
        auto* point = static_cast<ObjectPoint*>(member);
        if (!point->IsControl()) continue;
        // Without the flag PointsChanged could take the release for an undo and ask for the
        // control point again.
        ownChange = 1;
        point->SetControl(0, nullptr);
        controlMap.erase(point);
        ownChange = 0;
        point->ResetApproximation();
        if (activeView) {
            ReferencingWindow window(activeView);
            window.ClearPointFlag(point, kHighlight);
            window.RepaintMarkOf(point);
        }
    }
}
