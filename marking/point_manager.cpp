/*
 * Carries marks from the photo windows into the project's collections of points and features, and
 * takes them out again. SetProject comes first: it fetches the collections and builds the watcher
 * through which feature changes redraw the registered views. Marking then runs on state kept
 * between calls: the last marked point for lines, the current mark and count for cylinders, the
 * mode and the active view. Merging and unmerging swap one object point or cylinder for another
 * across features, photographs and transforms, while features that depend on a mark are removed
 * before that mark loses its point.
 */
#include "marking/point_manager.h"

#include <algorithm>

#include "features/feature_collection.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "features/surface_point.h"
#include "fitting/affine.h"
#include "fitting/affine_3_point.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/display_list.h"
#include "marking/fiducial_marking_hooks.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "windows/ui_mode.h"
#include "marking/reference_manager.h"
#include "marking/surface_draw_hooks.h"
#include "model/photo_collection.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "numerics/point_3d_random.h"
#include "platform/mfc/c_exception.h"
#include "platform/views/v_ord_collect.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/change_agent.h"
#include "services/changable_collection.h"
#include "services/messages.h"
#include "services/property_change.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(PointManager, VObject)

PointManager::PointManager() = default;

PointManager::PointManager(ReferenceManager* references, SurfaceDrawHooks* surfaces)
    : referenceManager(references), surfaceDrawManager(surfaces) {}

PointManager::~PointManager() = default;

void PointManager::SetReferenceManager(ReferenceManager* manager) {
    referenceManager = manager;
}

// The test reads the mode being left, so it has to come before the assignment. Setting Mark
// Surface Points again while already in it also clears the current facet.
void PointManager::SetMode(int uiMode) {
    // Leaving Mark Surface Points ends the facet of its sequence.
    if (mode == Number(UiMode::MarkSurfacePoints) && surfaceDrawManager)
        surfaceDrawManager->ClearCurrentFacet();
    mode = uiMode;
}

// A view is listed once however often it signs in, so a feature change redraws it once.
void PointManager::AddView(MarkPhotoView* view) {
    if (view && std::find(views.begin(), views.end(), view) == views.end()) views.push_back(view);
}

// The active window is dropped as well when it shows this view, since ActiveMarkView would
// otherwise follow a pointer to a view that has signed out.
void PointManager::RemoveView(MarkPhotoView* view) {
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
    if (activeView && activeView->GetPhotoView() == view) activeView = nullptr;
}

MarkPhotoView* PointManager::ActiveMarkView() const {
    return activeView ? dynamic_cast<MarkPhotoView*>(activeView->GetPhotoView()) : nullptr;
}

// A null project clears every collection pointer, and the asserts in the marking methods then stop
// work that needs one. The half-made line and cylinder are forgotten, because their marks belong
// to the former project. Mode, views and active view stay as they were.
void PointManager::SetProject(Project* newProject) {
    project = newProject;
    photoCollection = project ? project->GetPhotoCollection() : nullptr;
    objectPointCollection = project ? project->GetObjectPoints() : nullptr;
    epipolarPointCollection = project ? project->GetEpipolarPoints() : nullptr;
    surfacePointCollection = project ? project->GetSurfacePoints() : nullptr;
    featureCollection = project ? project->GetFeatures() : nullptr;
    lastMarkedPoint = nullptr;
    currentCylinderMark = nullptr;
    cylinderPointCount = 0;
    cylinderDone = 1;
    // A fresh watcher starts with no registrations, so the features already in the new project are
    // registered here and later ones as they are added. The watcher exists even without a project,
    // but not before the first call of SetProject.
    featureWatcher = std::make_unique<RegisteredObject>(&PointManager::FeatureChanged, this);
    if (featureCollection)
        for (VObject* f : *featureCollection)
            featureWatcher->AddRegistration(&static_cast<Feature*>(f)->GetRegistration());
}

// Property changes are passed over and cause no redraw here. Any other notice from a feature
// redraws it in every registered view, not just the active one.
void PointManager::FeatureChanged(VObject* sender, RegisteredChange* notice) {
    auto* feature = dynamic_cast<Feature*>(sender);
    if (!feature || dynamic_cast<PropertyChange*>(notice)) return;
    for (MarkPhotoView* view : views) view->RedrawFeature(feature);
}

// --- new points

void PointManager::NewPointDefaults(ObjectPoint* point, ChangableCollection* collection,
                                    bool reset) {
    // The default deviation of 10 gives a variance of 100 for each coordinate. With -2 the
    // variance is still 4, as squaring drops the sign, which is why the sign is tested separately
    // below. A deviation of 0 gives variance 0 but does not count as fixed.
    const double variance = newPointStdDev * newPointStdDev;
    // A negative deviation marks the coordinates fixed.
    const int fixed = newPointStdDev < 0 ? 1 : 0;
    point->SetApproximation(Point3DRandom(RandomVariable(0.0, variance, fixed),
                                          RandomVariable(0.0, variance, fixed),
                                          RandomVariable(0.0, variance, fixed)));
    if (reset) point->ResetApproximation();
    point->SetMaterial(project->GetCurrentMaterial());
    point->SetObjectName(project->GetCurrentObjectName());
    collection->add(point);
}

// Each call uses up a project id and adds the point to its collection at once, so the point must
// be given to a mark by the caller.
ObjectPoint* PointManager::NewObjectPoint() {
    VANTREL_ASSERT(objectPointCollection && project);
    auto* point = new ObjectPoint(objectPointCollection, project->NextPointId(), changeAgent);
    NewPointDefaults(point, objectPointCollection, true);
    return point;
}

// Returns null when no maker is installed, or when the maker itself returns null; callers have to
// test for it, unlike with NewObjectPoint.
ObjectPoint* PointManager::NewEpipolarPoint() {
    VANTREL_ASSERT(epipolarPointCollection && project);
    if (!epipolarPointMaker) return nullptr;
    ObjectPoint* point =
        epipolarPointMaker(epipolarPointCollection, project->NextPointId(), changeAgent);
    if (point) NewPointDefaults(point, epipolarPointCollection, true);
    return point;
}

SurfacePoint* PointManager::NewSurfacePoint() {
    VANTREL_ASSERT(surfacePointCollection && project);
    auto* point = new SurfacePoint(surfacePointCollection, project->NextPointId(), changeAgent);
    // No valid approximation: its position comes from its facet once it has
    // one, never the placeholder origin.
    NewPointDefaults(point, surfacePointCollection, true);
    return point;
}

// --- marks

void PointManager::AssignObjectPoint(MarkedPoint* mark) {
    if (!mark) return;
    ObjectPoint* reference = referenceManager ? referenceManager->GetReferencePoint() : nullptr;
    mark->SetObjectPoint(reference ? reference : NewObjectPoint());
}

// Does nothing but report: the mark should already have its object point from AssignObjectPoint.
// Without a reference point there is nothing to report and the result is 0.
int PointManager::MarkAdded(MarkedPoint* mark) {
    if (referenceManager && referenceManager->GetReferencePoint())
        return referenceManager->PointReferenced(mark, 0);
    return 0;
}

// Forgetting the last point keeps the next press from being joined by a line to the sequence just
// ended. The null mark with flag 1 tells the referencing that the sequence is over, not that a
// point was referenced.
void PointManager::EndMarkSequence() {
    lastMarkedPoint = nullptr;
    if (referenceManager) referenceManager->PointReferenced(nullptr, 1);
    if (fiducialDialog) fiducialDialog->SequenceEnded();
}

void PointManager::ViewClosed(MdiPhotoView* view) {
    if (activeView == view) activeView = nullptr;
}

// Each listener is called in its own try block, so a failure in one gives a warning but neither
// stops the other nor keeps activeView from being updated. While the reference manager runs,
// activeView still names the previous window.
void PointManager::SetActiveView(MdiPhotoView* view) {
    if (referenceManager) {
        try {
            referenceManager->SetActiveView(view);
        } catch (const CException&) {
            ShowWarning("rm::ActivePV");
        }
    }
    activeView = view;
    if (fiducialDialog && view && view->GetPhotoView()) {
        try {
            fiducialDialog->PhotographActivated(view->GetPhotoView()->GetPhotograph());
        } catch (const CException&) {
            ShowWarning("fmd::ActivePV");
        }
    }
}

void PointManager::ReactivateView() {
    if (referenceManager) referenceManager->SetActiveView(activeView);
}

// Only clearing the selection in the reference window has an effect, because the other windows are
// then waiting for a reference that is no longer selected.
void PointManager::SelectionCleared(PhotoView* view) {
    if (!referenceManager || !view) return;
    auto* window = dynamic_cast<MdiPhotoView*>(view->getParent());
    if (window && referenceManager->IsReferenceView(window)) IdleOtherViews(view);
}

// With a null view no entry matches, so all registered views go idle.
void PointManager::IdleOtherViews(PhotoView* view) {
    for (MarkPhotoView* other : views)
        if (other != view) other->SetMode(PhotoViewMode::None);
}

void PointManager::CommitChanges() {
    if (changeAgent) changeAgent->Commit();
}

// --- lines and features

void PointManager::AddLinePoint(MarkedPoint* mark) {
    if (lastMarkedPoint) MarkLine(mark);
    lastMarkedPoint = mark;
}

// Makes no check for an equal feature, so callers do that first or pass one that is new by nature,
// such as a fresh cylinder. The watcher is used without a test: a feature collection can only have
// come from SetProject, which also made the watcher.
void PointManager::AddToFeatures(Feature* feature) {
    VANTREL_ASSERT(featureCollection);
    feature->SetMaterial(project->GetCurrentMaterial());
    feature->SetObjectName(project->GetCurrentObjectName());
    featureCollection->add(feature);
    feature->SetOwner(featureCollection);
    featureWatcher->AddRegistration(&feature->GetRegistration());
}

void PointManager::MarkLine(MarkedPoint* mark) {
    VANTREL_ASSERT(lastMarkedPoint);
    VANTREL_ASSERT(featureCollection);
    ObjectPoint* from = lastMarkedPoint->GetObjectPoint();
    ObjectPoint* to = mark ? mark->GetObjectPoint() : nullptr;
    // A press on the sequence's own last point would make a line of no
    // length.
    if (!from || !to || from == to) return;
    // The line is built with both points before the search, because FindEqual needs a complete
    // line to compare. A line that already exists is left alone and the new one deleted, so
    // nothing is added or registered.
    auto* line =
        new Line(changeAgent,
                 mode == Number(UiMode::MarkSurfacePoints) ? Line::kSurfaceDrawn : Line::kMarked);
    line->AddObjectPoint(from);
    line->AddObjectPoint(to);
    if (featureCollection->FindEqual(line, 0)) {
        delete line;
        return;
    }
    AddToFeatures(line);
}

// After this call the pointer may be dead, since a duplicate is deleted. Callers that need the
// feature afterwards have to look it up in the collection.
void PointManager::AddFeature(Feature* feature) {
    VANTREL_ASSERT(featureCollection);
    if (!feature) return;
    if (featureCollection->FindEqual(feature, 0)) {
        delete feature;
        return;
    }
    featureCollection->add(feature);
    feature->SetOwner(featureCollection);
    feature->SetChangeAgent(changeAgent);
    featureWatcher->AddRegistration(&feature->GetRegistration());
    if (surfaceDrawManager) surfaceDrawManager->FacetAdded(feature);
    feature->SetMaterial(project->GetCurrentMaterial());
    feature->SetObjectName(project->GetCurrentObjectName());
}

void PointManager::RemoveFeatures(VOrdCollect* features) {
    if (!features || !featureCollection) return;
    for (VObject* f : *features) featureCollection->removeSame(f);
}

// Decides whether the feature must go when the point loses its mark on this photograph. Take a
// line P-Q with P on photographs 1 and 2 and Q on 1 alone. For the mark of P on 1 the answer is
// true, as Q stands on that photograph only. For the mark of P on 2 it is false, as photograph 1
// shows both points.
bool PointManager::DependsOn(Feature* feature, ObjectPoint* point, Photograph* photo) {
    int index = 0;
    if (!feature->FindIndex(point, &index)) return false;
    // A point on a single photograph has no other mark to hold it up, so every feature using it
    // depends on this mark.
    if (point->NumPhotographs(0) == 1) return true;
    // Another point that stands on this photograph alone.
    for (int i = 0; ObjectPoint* other = feature->GetObjectPoint(i); ++i)
        if (other != point && other->NumPhotographs(0) == 1 && other->GetMarkOn(photo)) return true;
    // Or no photograph holds every point of it.
    for (VObject* p : *photoCollection->GetPhotographs()) {
        auto* candidate = static_cast<Photograph*>(p);
        bool all = true;
        for (int i = 0; all && feature->GetObjectPoint(i); ++i)
            all = feature->GetObjectPoint(i)->GetMarkOn(candidate) != nullptr;
        if (all) return false;
    }
    return true;
}

Feature* PointManager::FindDependentFeature(MarkedPoint* mark, Photograph* photo) {
    ObjectPoint* point = mark ? mark->GetObjectPoint() : nullptr;
    if (!point || !featureCollection || !photoCollection) return nullptr;
    for (VObject* o : *featureCollection)
        if (DependsOn(static_cast<Feature*>(o), point, photo)) return static_cast<Feature*>(o);
    return nullptr;
}

// The result is a new list on each call, empty rather than null when nothing depends on the mark,
// and it passes to the caller.
VOrdCollect* PointManager::FindDependentFeatures(MarkedPoint* mark, Photograph* photo) {
    auto* out = new VOrdCollect;
    ObjectPoint* point = mark ? mark->GetObjectPoint() : nullptr;
    if (!point || !featureCollection || !photoCollection) return out;
    for (VObject* o : *featureCollection)
        if (DependsOn(static_cast<Feature*>(o), point, photo)) out->add(o);
    return out;
}

// Searches from the start after each removal, because removing from the collection while walking
// it would disturb the walk. It must run while the mark still has its object point, as the search
// finds nothing without one.
void PointManager::RemoveDependentFeatures(MarkedPoint* mark, Photograph* photo) {
    while (Feature* feature = FindDependentFeature(mark, photo))
        featureCollection->removeSame(feature);
}

// A point on fewer than two photographs shares nothing, so it is left as it is. Otherwise this
// mark moves to a new point, while the old point stays with its remaining marks and the features
// that can stand on them.
void PointManager::UnreferenceMark(MarkedPoint* mark, Photograph* photo) {
    ObjectPoint* point = mark ? mark->GetObjectPoint() : nullptr;
    if (!point || point->NumPhotographs(0) < 2) return;
    RemoveDependentFeatures(mark, photo);
    mark->SetObjectPoint(NewObjectPoint());
}

// --- referencing

void PointManager::ReplaceInTransforms(ObjectPoint* a, ObjectPoint* b) {
    if (Affine* axes = project->GetAxesTransform()) axes->ReplaceObjectPoint(a, b);
    if (Affine3Point* three = project->GetAffine3PointTransform()) three->ReplaceObjectPoint(a, b);
}

bool PointManager::RefusedForSharedPhotograph(ObjectPoint* a, ObjectPoint* b) {
    VANTREL_ASSERT(photoCollection);
    int number = 0;
    // The search answers 0 when it has found a photograph with both points, and number then names
    // it for the message. Any other answer means that they may be merged.
    if (photoCollection->FindPhotoWithBoth(a, b, number) != 0) return false;
    ShowStringMessage(ids::kPointsShareAPhoto, a->GetId(), b->GetId(), number);
    return true;
}

// The direction matters: b takes the place of a everywhere, and a should not be used afterwards.
// Features are changed before the photographs, while a still has its marks. Returns 0 with nothing
// changed for a null point or a shared photograph.
int PointManager::ReferencePoints(ObjectPoint* a, ObjectPoint* b) {
    VANTREL_ASSERT(photoCollection && featureCollection);
    if (!a || !b || RefusedForSharedPhotograph(a, b)) return 0;
    featureCollection->ReplaceObjectPoint(a, b);
    photoCollection->ReplaceObjectPoint(a, b);
    ReplaceInTransforms(a, b);
    return 1;
}

// Merges the point of an existing mark into the reference point. When the merge is refused, the
// press is instead used to prepare line anchors from the reference in the active view. The mark
// must not already be on the reference point, since merging a point with itself has no meaning.
int PointManager::ReferenceToReferencePoint(MarkedPoint* mark) {
    if (!mark) return 0;
    if (mode == Number(UiMode::MarkSurfacePoints) && surfaceDrawManager &&
        mark->GetType() == MarkedPoint::SurfaceMark)
        surfaceDrawManager->SelectFacetOfMark(mark);
    ObjectPoint* reference = referenceManager ? referenceManager->GetReferencePoint() : nullptr;
    if (!reference) return 0;
    VANTREL_ASSERT(mark->GetObjectPoint() != reference);
    if (ReferencePoints(mark->GetObjectPoint(), reference))
        return referenceManager->PointReferenced(mark, 0);
    MarkPhotoView* view = ActiveMarkView();
    return view ? view->PrepareLineAnchors(reference) : 0;
}

int PointManager::ReferenceCylinders(Cylinder* a, Cylinder* b) {
    VANTREL_ASSERT(photoCollection && featureCollection);
    if (!a || !b || a == b) return 0;
    int number = 0;
    if (photoCollection->FindPhotoWithBothCylinders(a, b, number) == 0) {
        ShowStringMessage(ids::kCylindersShareAPhoto, long(a->GetId()), long(b->GetId()), number);
        return 0;
    }
    // Both cylinders hold back recomputing while marks move from a to b photograph by photograph,
    // so neither is computed from a half-finished exchange. Every path below has to resume b.
    a->SuspendRecompute();
    b->SuspendRecompute();
    for (VObject* p : *photoCollection->GetPhotographs())
        static_cast<Photograph*>(p)->ReplaceCylinder(a, b);
    // Without marks, a left the features (and without undo it is gone).
    const bool aLives = featureCollection->indexOfSame(a) >= 0;
    if (aLives) a->ResumeRecompute();
    b->ResumeRecompute();
    for (MarkPhotoView* view : views) {
        if (aLives) view->RedrawFeature(a);
        view->RedrawFeature(b);
    }
    return 1;
}

// The caller must go on with the returned cylinder: after a successful merge it is the reference,
// and the one passed in may no longer exist.
Cylinder* PointManager::ReferenceToReferenceCylinder(Cylinder* cylinder) {
    Cylinder* reference = referenceManager ? referenceManager->GetReferenceCylinder() : nullptr;
    if (!reference || cylinder == reference || !ReferenceCylinders(cylinder, reference))
        return cylinder;
    referenceManager->CylinderReferenced(0);
    return reference;
}

// --- the curve helper

int PointManager::CanUseCurveHelper() {
    ObjectPoint* reference = referenceManager ? referenceManager->GetReferencePoint() : nullptr;
    return reference && reference->GetMarks() && reference->GetMarks()->count() == 1 ? 1 : 0;
}

int PointManager::MarkCurveHelperPoint(MarkedPoint* mark) {
    if (!mark) return 0;
    MarkPhotoView* active = ActiveMarkView();
    MdiPhotoView* referenceWindow =
        referenceManager ? referenceManager->GetReferenceView() : nullptr;
    auto* referenceView =
        referenceWindow ? dynamic_cast<MarkPhotoView*>(referenceWindow->GetPhotoView()) : nullptr;
    ObjectPoint* epipolarPoint = nullptr;
    if (active && CanUseCurveHelper() && epipolarPointMaker) {
        VANTREL_ASSERT(epipolarPointCollection);
        epipolarPoint = NewEpipolarPoint();
    }
    if (!epipolarPoint) {
        // Not yet on any point or photograph: nothing else refers to it.
        delete mark;
        return 0;
    }
    // The old reference point is kept in a local because the next steps make the new point the
    // reference and merge the old one into it. The merge cannot meet a shared photograph, as the
    // new point has no marks yet.
    ObjectPoint* reference = referenceManager->GetReferencePoint();
    active->SetHoldUpdates(1);
    if (referenceView) referenceView->SetHoldUpdates(1);
    referenceManager->SetReferencePoint(epipolarPoint);
    const int referenced = ReferencePoints(reference, epipolarPoint);
    VANTREL_ASSERT(referenced);
    mark->SetObjectPoint(epipolarPoint);
    // The merge has brought the old mark over before the new one is attached, so it stands first
    // in the list. Its photograph is read now, since the mark itself is removed further down and
    // replaced by a copy of the helper type.
    auto* original = static_cast<MarkedPoint*>(epipolarPoint->GetMarks()->idAt(0));
    Photograph* referencePhoto = original->GetPhotograph();
    auto* copy = new MarkedPoint(*original);
    copy->SetType(MarkedPoint::EpipolarMark);
    // The point keeps a mark all along, so it never leaves its collection.
    copy->SetObjectPoint(epipolarPoint);
    referencePhoto->RemovePhotoPoint(original);
    active->GetPhotograph()->AddEpipolarMark(mark);
    referencePhoto->AddEpipolarMark(copy);
    // Updates are released only once both photographs have their helper marks, so the windows do
    // not draw the steps between.
    active->SetHoldUpdates(0);
    if (referenceView) {
        referenceView->SetHoldUpdates(0);
        referenceView->SetPointFlag(epipolarPoint, kItemSelected);
    }
    return 1;
}

// Features and transforms follow the remaining mark to its new point, so they survive the end of
// the pair. The position is copied into an ordinary mark before the helper mark is removed from
// its photograph.
MarkedPoint* PointManager::ReplaceOtherMark(MarkedPoint* other, ObjectPoint* old) {
    Photograph* photo = other->GetPhotograph();
    VANTREL_ASSERT(photo);
    ObjectPoint* replacement = NewObjectPoint();
    featureCollection->ReplaceObjectPoint(old, replacement);
    ReplaceInTransforms(old, replacement);
    Point2DRandom position;
    other->GetPosition(position);
    auto* ordinary = new MarkedPoint(position, changeAgent, MarkedPoint::NormalMark);
    ordinary->SetObjectPoint(replacement);
    photo->AddMarkedPoint(ordinary);
    photo->RemovePhotoPoint(other);
    return ordinary;
}

// Ends a helper pair but keeps both positions. The given mark is rebuilt as an ordinary mark on a
// new point, then DeleteCurveHelperMark removes the helper mark and turns its partner into an
// ordinary one too. Features that depend on the mark go first, while it can still be traced to its
// point.
void PointManager::UnreferenceCurveHelperMark(MarkedPoint* mark, Photograph* photo) {
    ObjectPoint* point = mark ? mark->GetObjectPoint() : nullptr;
    if (!point || !photo || !point->IsReferenced()) return;
    RemoveDependentFeatures(mark, photo);
    Point2DRandom position;
    mark->GetPosition(position);
    auto* ordinary = new MarkedPoint(position, changeAgent, MarkedPoint::NormalMark);
    ordinary->SetObjectPoint(NewObjectPoint());
    photo->AddMarkedPoint(ordinary);
    ordinary->GetRayDirection();
    DeleteCurveHelperMark(mark, photo);
    if (MarkPhotoView* view = ActiveMarkView())
        view->SetPointFlag(ordinary->GetObjectPoint(), kItemSelected);
}

void PointManager::DeleteCurveHelperMark(MarkedPoint* mark, Photograph* photo) {
    ObjectPoint* point = mark ? mark->GetObjectPoint() : nullptr;
    VANTREL_ASSERT(point && point->IsReferenced());
    // The partner has to be found before the given mark is removed, because it is reached through
    // the mark list of the point they share.
    MarkedPoint* other = nullptr;
    for (VObject* m : *point->GetMarks())
        if (m != mark) {
            other = static_cast<MarkedPoint*>(m);
            break;
        }
    VANTREL_ASSERT(other);
    photo->RemovePhotoPoint(mark);
    ReplaceOtherMark(other, point);
}

// --- surface points

int PointManager::MarkSurfacePoint(MarkedPoint* mark) {
    if (!mark) return 0;
    mark->SetObjectPoint(NewSurfacePoint());
    if (surfaceDrawManager && surfaceDrawManager->MarkFirstSurfacePoint(mark)) return 1;
    // The mark's records are released while it lives; its point then goes
    // with it, and that removal is committed too: nothing is left behind.
    CommitChanges();
    delete mark;
    CommitChanges();
    ShowStringMessage(ids::kFirstSurfacePointOutside);
    return 0;
}

// Collects without deleting, so that the caller can walk the list while the model changes. A
// selected surface element gives all its surface points, but a selected mark gives only those
// points of its elements that are marked on this photograph. A point reached by several routes is
// listed once.
VOrdCollect* PointManager::SurfacePointsToDelete(VOrdCollect* features, VOrdCollect* marks,
                                                 Photograph* photo) {
    auto* out = new VOrdCollect;
    if (features)
        for (VObject* f : *features)
            if (auto* element = dynamic_cast<SurfaceElement*>(f))
                if (VOrdCollect* points = element->GetSurfacePoints())
                    for (VObject* sp : *points)
                        if (out->indexOfSame(sp) < 0) out->add(sp);
    if (marks)
        for (VObject* m : *marks) {
            ObjectPoint* point = static_cast<MarkedPoint*>(m)->GetObjectPoint();
            VOrdCollect* used = point ? point->GetFeatures() : nullptr;
            if (!used) continue;
            for (VObject* f : *used) {
                auto* element = dynamic_cast<SurfaceElement*>(f);
                VOrdCollect* points = element ? element->GetSurfacePoints() : nullptr;
                if (!points) continue;
                for (VObject* sp : *points)
                    if (static_cast<SurfacePoint*>(sp)->GetMarkOn(photo) &&
                        out->indexOfSame(sp) < 0)
                        out->add(sp);
            }
        }
    return out;
}

// Only the first mark of each point is removed, and points without a mark or whose mark has no
// photograph are passed over. The list must be separate from the live collection, as the one from
// SurfacePointsToDelete is, because removals happen during the walk.
void PointManager::DeleteSurfacePoints(VOrdCollect* points) {
    if (!points) return;
    for (VObject* o : *points) {
        auto* point = static_cast<SurfacePoint*>(o);
        VOrdCollect* marks = point->GetMarks();
        if (!marks || marks->count() == 0) continue;
        auto* mark = static_cast<MarkedPoint*>(marks->idAt(0));
        Photograph* photo = mark->GetPhotograph();
        if (!photo) continue;
        RemoveDependentFeatures(mark, photo);
        photo->RemovePhotoPoint(mark);
    }
}

void PointManager::EndSurfaceDrawing() {
    if (surfaceDrawManager) surfaceDrawManager->ClearCurrentFacet();
}

void PointManager::SurfaceMarkMoved(MarkedPoint* mark) {
    if (surfaceDrawManager) surfaceDrawManager->MarkMoved(mark);
}

// --- cylinders

CylinderMark* PointManager::AddCylinderPoint(CylinderPoint* point, Photograph* photo,
                                             int* startsEdge) {
    if (startsEdge) *startsEdge = 0;
    if (!point) return nullptr;
    VANTREL_ASSERT(featureCollection && photo);
    if (cylinderDone) {
        // The previous action ends here, so a cylinder is undone whole.
        currentCylinderMark = nullptr;
        cylinderPointCount = 0;
        cylinderDone = 0;
        CommitChanges();
    }
    VANTREL_ASSERT(cylinderPointCount < 4);
    if (currentCylinderMark) {
        currentCylinderMark->SetPoint(cylinderPointCount, point);
    } else {
        VANTREL_ASSERT(cylinderPointCount == 0);
        currentCylinderMark = new CylinderMark();
        photo->AddCylinderMark(currentCylinderMark);
        currentCylinderMark->SetPoint(0, point);
        auto* cylinder = new Cylinder(project, changeAgent);
        currentCylinderMark->SetCylinder(cylinder);
        cylinder->SetMaterial(project->GetCurrentMaterial());
        cylinder->SetObjectName(project->GetCurrentObjectName());
        featureCollection->add(cylinder);
        cylinder->SetOwner(featureCollection);
    }
    ++cylinderPointCount;
    if (startsEdge) *startsEdge = cylinderPointCount == 1 || cylinderPointCount == 3;
    // Watching starts only with the fourth point, so an incomplete cylinder sends no redraws
    // through FeatureChanged. The current mark is kept until the next first point, which resets it
    // above.
    if (cylinderPointCount == 4) {
        cylinderDone = 1;
        if (Cylinder* cylinder = currentCylinderMark->GetCylinder())
            featureWatcher->AddRegistration(&cylinder->GetRegistration());
    }
    return currentCylinderMark;
}

// Has an effect only between the first and the fourth point; a finished cylinder is left alone.
void PointManager::AbortCylinder(Photograph* photo) {
    if (cylinderDone || !photo) return;
    VANTREL_ASSERT(currentCylinderMark && featureCollection);
    Cylinder* partial = currentCylinderMark->GetCylinder();
    VANTREL_ASSERT(partial);
    // The photograph holding the mark is asked for before anything is removed and is preferred to
    // the argument, which may be a different one if the user has moved to another window.
    Photograph* own = currentCylinderMark->GetPhotograph();
    featureWatcher->Unregister(&partial->GetRegistration());
    featureCollection->removeSame(partial);
    (own ? own : photo)->RemoveCylinderMark(partial);
    CommitChanges();
    currentCylinderMark = nullptr;
    cylinderPointCount = 0;
    cylinderDone = 1;
}

// The photograph must hold a mark of this cylinder. Only that mark moves to the new cylinder, and
// marks on other photographs keep the old one.
void PointManager::UnreferenceCylinder(Cylinder* cylinder, Photograph* photo) {
    CylinderMark* mark = photo ? photo->FindCylinderMark(cylinder) : nullptr;
    VANTREL_ASSERT(mark);
    auto* own = new Cylinder(project, changeAgent);
    mark->SetCylinder(own);
    AddToFeatures(own);
}

// --- fiducials

void PointManager::SetFiducialDialog(FiducialMarkingHooks* dialog) {
    fiducialDialog = dialog;
    if (dialog && activeView && activeView->GetPhotoView())
        dialog->PhotographActivated(activeView->GetPhotoView()->GetPhotograph());
    if (!dialog) SetCurrentFiducial(nullptr);
}

// The fiducial is remembered even without an active view, but then no view changes mode. Otherwise
// only the active view marks fiducials and all others go idle.
void PointManager::SetCurrentFiducial(Fiducial* fiducial) {
    currentFiducial = fiducial;
    PhotoView* view = activeView ? activeView->GetPhotoView() : nullptr;
    if (!view) return;
    view->SetMode(fiducial ? PhotoViewMode::MarkFiducials : PhotoViewMode::None);
    IdleOtherViews(view);
}
