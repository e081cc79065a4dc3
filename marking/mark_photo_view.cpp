/*
 * Turns pointer input on one photograph into marks, references, selections and features, and keeps
 * the drawn items in step with the model. Presses and drags arrive through PointerEvent, Click and
 * Drag, which ask the display list what was hit and pass changes to the point manager or the
 * photograph. The drawing follows by notices: RegisterObservers subscribes to the model, and
 * ModelChanged sorts what comes back into updates of the display list and repaints of the pane.
 * The pane can be replaced while the view lives, so ImagePaneMade and ImagePaneGoing attach and
 * detach what hangs on it. A press is acted on here only once a point manager is set.
 */
#include "marking/mark_photo_view.h"

#include <algorithm>
#include <cmath>

#include "features/feature_collection.h"
#include "features/geom_point.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "features/surface_element.h"
#include "fitting/cylinder.h"
#include "fitting/cylinder_mark.h"
#include "fitting/cylinder_point.h"
#include "marking/box_lasso.h"
#include "marking/cylinder_status_bar.h"
#include "marking/display_list.h"
#include "marking/fiducial_point_status_bar.h"
#include "marking/epipolar.h"
#include "marking/epipolar_line.h"
#include "marking/image_graphic_view.h"
#include "marking/marked_point_status_bar.h"
#include "marking/mdi_photo_view.h"
#include "marking/point_manager.h"
#include "marking/reference_manager.h"
#include "model/fiducial_point.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "platform/mfc/c_memory_exception.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/gui/v_rect.h"
#include "platform/views/gui/v_timer.h"
#include "platform/views/v_ord_collect.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/collection_reg_chng.h"
#include "services/dispatch_by_kind.h"
#include "services/math_exception.h"
#include "services/messages.h"
#include "services/movement_reg_chng.h"
#include "services/object_point_reg_chng.h"
#include "services/progress.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(MarkPhotoView, PhotoView)

namespace {

constexpr int kVirtualShift = 0x10;

// Compares whole pixels by cutting off the fraction, so (12.7, 5.2) is the same place as (12, 5).
// Callers use it to skip work when the pointer did not really move.
bool SameIntegerPosition(const Point2DDouble& a, int x, int y) {
    return int(a.x()) == x && int(a.y()) == y;
}

// Takes out every entry equal to the item, by address. The object itself is not deleted.
template <class T>
void Remove(std::vector<T*>& list, const VObject* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

MarkPhotoView::MarkPhotoView() = default;

namespace {

// The pane of a marking window, made under the "Open Photo" task: making it
// decodes the photograph, which may take a while and may be quit.
ImageGraphicView* MakePaneWithProgress(const VFrame& frame, VWindow* parent, Image* image) {
    Progress task(ids::kOpenPhotoTask, 1, 2);
    auto* pane = new ImageGraphicView(frame, parent, 0, image);
    task.Step(1);
    return pane;
}

}  // namespace

MarkPhotoView::MarkPhotoView(Photograph* photograph, Project* owner, VWindow* parent, int style,
                             int useReduced, int itemBits, int residualFactor)
    : PhotoView(photograph, parent, style, useReduced, &MakePaneWithProgress), project(owner) {
    // The base constructor has already made the pane by now, before the display list and the
    // observer existed, so the pane is connected here once they do.
    ImageGraphicView* pane = GetImagePane();
    displayList =
        std::make_unique<DisplayList>(photograph, project ? project->GetFeatures() : nullptr);
    displayList->SetVisibleBits(itemBits);
    displayList->SetResidualFactor(residualFactor);
    observer = std::make_unique<RegisteredObject>(&MarkPhotoView::ModelChanged, this);
    if (!pane) return;
    ImagePaneMade();
    RegisterObservers();
}

// Connects the pane and the display list in both directions. It does nothing until both exist, and
// must run again for a new pane because ImagePaneGoing cuts these links.
void MarkPhotoView::ImagePaneMade() {
    ImageGraphicView* pane = GetImagePane();
    if (!pane || !displayList) return;
    displayList->SetConverter([](ImageView* v, Point2DDouble& p) { v->PhotoToView(p); }, pane);
    displayList->SetView(pane);
    displayList->Rebuild();
    pane->SetDisplayList(displayList.get());
    // A zoom or a scroll moves the epipolar line with the photograph.
    pane->SetPlacementListener([this] { PlaceEpipolarLine(); });
    // The pane painted its image as it was made, before it had the marks.
    pane->RepaintAll();
}

void MarkPhotoView::LoadImage(int useReduced) {
    // A band drawn on the pane that goes would be drawn on the new one.
    selectionBand.reset();
    PhotoView::LoadImage(useReduced);
}

// Undoes ImagePaneMade. The pane is told to forget the line before the line is destroyed, so it is
// not left with a pointer to a dead object.
void MarkPhotoView::ImagePaneGoing() {
    ImageGraphicView* pane = GetImagePane();
    if (!pane) return;
    pane->SetDisplayList(nullptr);
    pane->SetEpipolarLine(nullptr);
    pane->SetShowEpipolar(0);
    pane->SetPlacementListener(nullptr);
    // The line is drawn on the pane it was made for; it is made anew when
    // shown again.
    epipolarLine.reset();
    epipolarShown = 0;
    // The display list itself outlives the pane; ImagePaneMade gives it the next one.
    if (displayList) displayList->DetachView();
}

MarkPhotoView::~MarkPhotoView() {
    // The status listener lets go of the bars while they still exist.
    ReleaseStatus();
    if (pointManager) pointManager->RemoveView(this);
    // The pane is destroyed after this part of the view.
    if (GetImagePane()) {
        GetImagePane()->SetDisplayList(nullptr);
        GetImagePane()->SetEpipolarLine(nullptr);
        GetImagePane()->SetPlacementListener(nullptr);
    }
    // The end points of the epipolar line are held as heap objects by this collection, and are
    // freed here together.
    if (epipolarEnds) epipolarEnds->freeAll();
}

// View and manager know each other, so the old manager drops this view before the new one takes
// it. Null just detaches; Click then leaves presses to the base class.
void MarkPhotoView::SetPointManager(PointManager* manager) {
    if (pointManager) pointManager->RemoveView(this);
    pointManager = manager;
    if (pointManager) pointManager->AddView(this);
}

void MarkPhotoView::SetPhotograph(Photograph* photograph, Project* newProject) {
    // Must come before the photograph and project are replaced: ending an operation still works on
    // the old photograph, for instance to abort a half-marked cylinder.
    FinishOperation();
    ReleaseStatus();
    // Anchors and the moving point belong to the old photograph and would dangle or draw lines to
    // foreign marks.
    anchors.clear();
    moving = nullptr;
    activePhotograph = referencePhotograph = nullptr;
    ReplacePhotograph(photograph);
    project = newProject;
    // Every registration was with the old project's objects.
    observer = std::make_unique<RegisteredObject>(&MarkPhotoView::ModelChanged, this);
    if (!displayList || !photograph) return;
    displayList->SetPhotograph(photograph, project ? project->GetFeatures() : nullptr);
    if (ImageGraphicView* pane = GetImagePane()) {
        // The pane takes the full image only when no reduced one is in use and the photograph has
        // an image loaded.
        if (!GetReducedImage() && photograph->GetImage())
            pane->ReplaceImage(photograph->GetImage());
        pane->RepaintAll();
    }
    RegisterObservers();
}

// Null when the view sits in a parent of another kind.
MdiPhotoView* MarkPhotoView::Window() const {
    return dynamic_cast<MdiPhotoView*>(getParent());
}

// Gives a pressed place the marking precision of the photograph as standard deviation in both
// directions: with a precision of 0.5, (100, 40) becomes 100 ± 0.5 and 40 ± 0.5. Without a
// photograph the deviation is 0.
Point2DRandom MarkPhotoView::PositionAt(const Point2DDouble& q) const {
    RandomVariable x(q.x()), y(q.y());
    const double precision = GetPhotograph() ? GetPhotograph()->GetMarkingPrecision() : 0.0;
    x.setStdDev(precision);
    y.setStdDev(precision);
    return Point2DRandom(x, y);
}

// --- change notices

void MarkPhotoView::Watch(Registration* registration) {
    // Null and already known registrations are skipped, so callers may watch the same object again
    // and again without getting its notices twice.
    if (registration && !observer->IsRegisteredWith(registration))
        observer->AddRegistration(registration);
}

// Watches the mark and the object point it has at this moment. A mark can get its point later,
// which is why Notified calls this again.
void MarkPhotoView::WatchMark(MarkedPoint* mark) {
    Watch(&mark->GetRegistration());
    if (ObjectPoint* point = mark->GetObjectPoint()) Watch(&point->GetRegistration());
}

// Subscribes to the collections and to the members they hold now. Members that come later are
// picked up by the MemberAdded overloads, so a new kind of member needs a line in both places.
void MarkPhotoView::RegisterObservers() {
    Photograph* photo = GetPhotograph();
    if (!photo || !observer) return;
    Watch(&photo->GetRegistration());
    for (ChangableCollection* marks :
         {photo->GetMarkedPoints(), photo->GetEpipolarMarks(), photo->GetSurfaceMarks()}) {
        Watch(&marks->GetRegistration());
        for (VObject* m : *marks) WatchMark(static_cast<MarkedPoint*>(m));
    }
    // Unlike the mark collections, the fiducial collection may be missing and is tested first.
    if (ChangableCollection* fiducials = photo->GetFiducialMarks()) {
        Watch(&fiducials->GetRegistration());
        for (VObject* f : *fiducials) Watch(&static_cast<FiducialPoint*>(f)->GetRegistration());
    }
    ChangableCollection* cylinderMarks = photo->GetCylinderMarks();
    Watch(&cylinderMarks->GetRegistration());
    // A cylinder mark has four slots for edge points, some of which may still be empty.
    for (VObject* m : *cylinderMarks)
        for (int i = 0; i < 4; ++i)
            if (CylinderPoint* p = static_cast<CylinderMark*>(m)->GetPoints()[i])
                Watch(&p->GetRegistration());
    // Cylinders are watched one by one because their own notices can add or remove an outline.
    // Other features are followed through the collection alone.
    if (FeatureCollection* features = project ? project->GetFeatures() : nullptr) {
        Watch(&features->GetRegistration());
        for (VObject* f : *features)
            if (auto* cylinder = dynamic_cast<Cylinder*>(f)) Watch(&cylinder->GetRegistration());
    }
}

// The untyped entry. The casts are valid only if the caller passed exactly a VObject pointer and a
// RegisteredChange pointer, since a void pointer carries no type to check.
void MarkPhotoView::ObjectChanged(void* object, void* change) {
    ModelChanged(static_cast<VObject*>(object), static_cast<RegisteredChange*>(change));
}

// Every registration of this view ends here. The lambdas take the concrete type found by the
// dispatch, so overload resolution picks the matching Notified or Noticed; a new kind needs both
// an overload and an entry in the type list.
void MarkPhotoView::ModelChanged(VObject* sender, RegisteredChange* notice) {
    VANTREL_ASSERT(displayList);
    // Without a notice the object told about itself; a photograph's own
    // notice changes nothing drawn.
    if (!notice) {
        DispatchByKind<MarkedPoint, Cylinder>(sender, [this](auto* object) { Notified(object); });
        return;
    }
    // Any other notice is ignored.
    DispatchByKind<CollectionRegChng, MovementRegChng, ObjectPointRegChng>(
        notice, [this, sender](auto* change) { Noticed(sender, change); });
}

void MarkPhotoView::Notified(MarkedPoint* mark) {
    // The mark may have been given another object point since it was added.
    WatchMark(mark);
    VRect area = displayList->MarkChanged(mark);
    if (ImageGraphicView* pane = GetImagePane()) pane->RepaintRect(area, 0);
}

void MarkPhotoView::Notified(Cylinder* cylinder) {
    FollowCylinder(cylinder);
}

// A cylinder whose marks moved between cylinders (referencing, unreferencing
// and their undo) gains or loses its outline on this photograph.
void MarkPhotoView::FollowCylinder(Cylinder* cylinder) {
    // A mark on its way off the photograph is detached from it first.
    CylinderMark* mark = GetPhotograph() ? GetPhotograph()->FindCylinderMark(cylinder) : nullptr;
    // Finding a mark is not enough: one that is just being taken off can still be found while its
    // photograph is already unset, and then counts as not marked.
    const bool marked = mark && mark->GetPhotograph() == GetPhotograph();
    // Compares what the model says with what is drawn. Marked but not drawn adds the outline,
    // drawn but not marked removes it, and when both agree the item is only brought up to date.
    const bool drawn = displayList->FindFeatureItem(cylinder) != nullptr;
    if (marked && !drawn) {
        displayList->AddFeature(cylinder);
        displayList->DrawChanged();
    } else if (!marked && drawn) {
        GetImagePane()->RepaintRect(displayList->RemoveFeature(cylinder), 0);
    } else {
        displayList->UpdateCylinder(cylinder);
    }
}

void MarkPhotoView::Noticed(VObject*, CollectionRegChng* change) {
    VANTREL_ASSERT(GetImagePane());
    // Anything but an addition is treated as a removal. Cylinder marks are handled only when
    // added; their outline goes through FollowCylinder or the removal of the cylinder.
    VObject* member = change->GetObject();
    if (change->GetKind() == CollectionRegChng::kAdded)
        DispatchByKind<MarkedPoint, FiducialPoint, Feature, CylinderMark>(
            member, [this](auto* added) { MemberAdded(added); });
    else
        DispatchByKind<MarkedPoint, FiducialPoint, Feature>(
            member, [this](auto* removed) { MemberRemoved(removed); });
}

void MarkPhotoView::Noticed(VObject* sender, MovementRegChng*) {
    // A sender that is no photo point, or that has no item in the display list, is passed over.
    auto* point = dynamic_cast<PhotoPoint*>(sender);
    DisplayPoint* item = point ? displayList->FindItem(point) : nullptr;
    if (!item) return;
    displayList->MovePointItem(point);
    // The item takes the new place also while it is hidden or held.
    item->UpdateFromObject();
}

void MarkPhotoView::Noticed(VObject* sender, ObjectPointRegChng* change) {
    // Only a change of the control state shows on the marks.
    if (change->GetKind() == ObjectPointRegChng::kPointChanged) return;
    if (auto* point = dynamic_cast<ObjectPoint*>(sender)) displayList->RepaintMarkOfPoint(point);
}

void MarkPhotoView::MemberAdded(MarkedPoint* mark) {
    // The mark and its point are watched before anything is drawn, so changes from here on are
    // seen.
    WatchMark(mark);
    displayList->AddMark(mark);
    ObjectPoint* point = mark->GetObjectPoint();
    const PhotoViewMode mode = GetMode();
    // An unreferenced point in the two plain marking modes gets no features here. A line made to
    // it afterwards arrives by its own notice, in MemberAdded for a feature. In other modes, or
    // once referenced, the point may already carry features that have to appear with the new mark.
    if (point && (point->IsReferenced() ||
                  (mode != PhotoViewMode::MarkPoints && mode != PhotoViewMode::MarkLines)))
        displayList->AddFeaturesOfPoint(point);
    displayList->DrawChanged();
}

void MarkPhotoView::MemberAdded(FiducialPoint* fiducial) {
    Watch(&fiducial->GetRegistration());
    displayList->AddFiducial(fiducial);
}

void MarkPhotoView::MemberAdded(Feature* feature) {
    if (auto* cylinder = dynamic_cast<Cylinder*>(feature)) Watch(&cylinder->GetRegistration());
    displayList->AddFeature(feature);
    displayList->DrawChanged();
}

// Watches the edge points present when the mark is added; points set later are watched by
// MarkCylinderPoint.
void MarkPhotoView::MemberAdded(CylinderMark* cylinderMark) {
    for (int i = 0; i < 4; ++i)
        if (CylinderPoint* p = cylinderMark->GetPoints()[i]) Watch(&p->GetRegistration());
}

void MarkPhotoView::MemberRemoved(MarkedPoint* mark) {
    // The move has to end while the display list still has the item, because FinishMove shows it
    // again.
    if (mark == moving) FinishMove();
    observer->Unregister(&mark->GetRegistration());
    // Its point may live on elsewhere (or for undo); this window no
    // longer shows it.
    if (ObjectPoint* point = mark->GetObjectPoint())
        observer->Unregister(&point->GetRegistration());
    // The list returns the area the item covered, which is repainted after the item is gone.
    VRect area = displayList->RemoveMark(mark);
    ForgetAnchor(mark);
    GetImagePane()->RepaintRect(area, 0);
}

void MarkPhotoView::MemberRemoved(FiducialPoint* fiducial) {
    // As with a mark, a move of this point ends before its item is removed.
    if (fiducial == moving) FinishMove();
    GetImagePane()->RepaintRect(displayList->RemoveFiducial(fiducial), 0);
}

void MarkPhotoView::MemberRemoved(Feature* feature) {
    if (dynamic_cast<Cylinder*>(feature)) {
        // Its edge points go with it.
        if (moving && displayList->FindItem(moving) && dynamic_cast<CylinderPoint*>(moving))
            FinishMove();
        // Walks a copy, since ForgetAnchor erases from the anchors and would invalidate the
        // iteration.
        for (PhotoPoint* anchor : std::vector<PhotoPoint*>(anchors))
            if (auto* cp = dynamic_cast<CylinderPoint*>(anchor))
                if (cp->GetCylinderMark() && cp->GetCylinderMark()->GetCylinder() == feature)
                    ForgetAnchor(cp);
        // Only cylinders were registered individually, so only they are unregistered.
        observer->Unregister(&feature->GetRegistration());
    }
    GetImagePane()->RepaintRect(displayList->RemoveFeature(feature), 0);
}

// Drops a point that rubber lines start from, with all that hangs on it. A point that is no anchor
// leaves everything alone, so removing an unrelated mark does not interrupt a line being drawn.
void MarkPhotoView::ForgetAnchor(PhotoPoint* point) {
    if (std::find(anchors.begin(), anchors.end(), point) == anchors.end()) return;
    Remove(anchors, point);
    if (pointManager) pointManager->SetLastMarkedPoint(nullptr);
    // The rubber line from the mark that went ends, and with it the capture
    // it held.
    if (rubberLineActive) EndRubberLines();
    ReleaseMouse();
    // Keeps SetPointerInImage from starting the lines again when the pointer comes back.
    recaptureAnchors = 0;
}

// --- presses

void MarkPhotoView::RubberStep(int x, int y) {
    // Rubber lines follow the pointer only while the mouse is captured, and only when it reached
    // another whole pixel.
    if (IsMouseCaptured() && rubberLineActive && !SameIntegerPosition(GetLastViewPoint(), x, y))
        displayList->MoveRubberLines(Point2DDouble(x, y));
    // The epipolar line is brought back by the first real movement after it was hidden, for
    // example when the pointer left the image and returned.
    if (IsMouseCaptured() && CurveHelperApplies() && !epipolarShown &&
        !SameIntegerPosition(GetLastViewPoint(), x, y))
        ShowEpipolarLine();
}

// Order matters here: positions are synchronised first so hit tests use current places, the rubber
// lines follow, a release ends a move or a band, and only then does the base class handle the
// event. Without a display list or pane the base class does it all.
void MarkPhotoView::PointerEvent(int x, int y, int pressed) {
    if (!displayList || !GetImagePane()) {
        PhotoView::PointerEvent(x, y, pressed);
        return;
    }
    try {
        // A zoom or scroll since the last paint moved every item.
        GetImagePane()->SyncPositions();
        RubberStep(x, y);
        if (!pressed) {
            // A release before the drag threshold was reached leaves a plain selection and no
            // move.
            dragPending = 0;
            FinishMove();
            if (selectionBand) FinishBand();
        } else if (GetActivationGuard()) {
            // The press only activated the window.
            switch (GetMode()) {
                // In these modes a press would reference or mark something, so the one that merely
                // brought the window to the front is dropped. In the other modes it acts at once.
                case PhotoViewMode::ReferencePoint:
                case PhotoViewMode::ReferenceLinked:
                case PhotoViewMode::ReferenceCylinder:
                case PhotoViewMode::MarkFiducials:
                case PhotoViewMode::MarkControlPoints:
                    return;
                default:
                    break;
            }
        }
        PhotoView::PointerEvent(x, y, pressed);
    } catch (const MathException&) {
        // A point that cannot be computed yet: the press did what it could.
    }
}

void MarkPhotoView::ReleasedOutsideImage() {
    PhotoView::ReleasedOutsideImage();
    if (!displayList || !GetImagePane()) return;
    // A release off the image ends a move or a band just as one on it does; otherwise the mark
    // would stay hidden and the updates held.
    dragPending = 0;
    FinishMove();
    if (selectionBand) FinishBand();
}

void MarkPhotoView::ClearForPress() {
    VANTREL_ASSERT(displayList && pointManager);
    VNotifier* n = VNotifier::instance();
    // Shift with the button down keeps the current selection, so the press that follows adds to it
    // or takes from it. Any other press starts from an empty selection and also tells the point
    // manager.
    if (!(n->isKeyDown(kVirtualShift) && IsButtonDown())) {
        displayList->ClearFlagAll(kItemSelected);
        NotifySelection(0, 1);
        NotifyStatus(nullptr, 0);
        pointManager->SelectionCleared(this);
    }
    displayList->DrawChanged();
}

// Looks for a point item near the place, and has side effects: a hit is recorded, its status is
// shown, and in the three selecting modes its selection is toggled. A miss changes nothing, not
// even a hit recorded earlier.
PhotoPoint* MarkPhotoView::HitTest(const Point2DDouble& viewPoint, int kinds) {
    PhotoPoint* hit = displayList->HitTestPoints(viewPoint, kinds);
    if (!hit) return nullptr;
    // Drag reads this flag: a selection band is drawn only for a press that hit nothing.
    SetHitItem(1);
    const PhotoViewMode mode = GetMode();
    if (mode == PhotoViewMode::Select || mode == PhotoViewMode::Measure ||
        mode == PhotoViewMode::CreateSurfaces) {
        displayList->ToggleHitPoint(hit);
        NotifySelection(1, 1);
    }
    ShowStatusFor(hit);
    return hit;
}

// Here p is the place in the pane, used for hit tests, and q the same place on the photograph,
// used for new marks; r is only passed on to the base class. The mode decides what a press means.
void MarkPhotoView::Click(const Point2DDouble& p, const Point2DDouble& q, const Point2DDouble& r) {
    if (!displayList || !pointManager) {
        PhotoView::Click(p, q, r);
        return;
    }
    const PhotoViewMode mode = GetMode();
    switch (mode) {
        case PhotoViewMode::Select:
            // Cleared first, so that a miss leaves it at 0 and a following drag opens a band.
            SetHitItem(0);
            SelectAt(p, kAllKinds);
            if (!IsMouseCaptured()) CaptureMouse();
            break;
        case PhotoViewMode::ReferencePoint:
        case PhotoViewMode::MarkControlPoints:
            // Closes the changes made so far, so this press can be undone by itself.
            pointManager->CommitChanges();
            [[fallthrough]];
        case PhotoViewMode::MarkPoints: {
            ClearForPress();
            auto* mark = dynamic_cast<MarkedPoint*>(HitTest(p, kPointKinds));
            if (mark) {
                mark = ClickedMark(mark, q);
            } else {
                // In MarkPoints mode this is the commit that separates the new mark from earlier
                // changes; a press on an existing mark does not reach it.
                pointManager->CommitChanges();
                mark = MakeMark(q);
            }
            ShowStatusFor(mark);
            break;
        }
        case PhotoViewMode::ReferenceLinked:
        case PhotoViewMode::MarkLines:
        case PhotoViewMode::MarkSurfacePoints: {
            ClearForPress();
            // A press that continues the line while the mouse is held is
            // part of the same action: one undo takes back the sequence.
            if (!IsMouseCaptured()) pointManager->CommitChanges();
            if (IsMouseCaptured() && rubberLineActive) {
                ReleaseMouse();
                EndRubberLines();
            }
            auto* mark = dynamic_cast<MarkedPoint*>(HitTest(p, kPointKinds));
            // ClickedMark may return the mark that was hit or a newly made one; both are continued
            // in the same way.
            mark = mark ? ClickedMark(mark, q) : MakeMark(q);
            if (mark && mode != PhotoViewMode::ReferenceLinked) {
                pointManager->AddLinePoint(mark);
                // The mark just pressed becomes the one anchor, so the next rubber line runs from
                // it to the pointer.
                anchors.clear();
                anchors.push_back(mark);
                StartRubberLine(mark);
            }
            ShowStatusFor(mark);
            break;
        }
        case PhotoViewMode::ReferenceCylinder: {
            ClearForPress();
            pointManager->CommitChanges();
            auto* cylinder =
                dynamic_cast<Cylinder*>(displayList->HitTestFeatures(p, kHitCylinders));
            if (!cylinder) break;
            SetHitItem(1);
            displayList->ToggleHitFeature(cylinder);
            NotifySelection(1, 1);
            ShowCylinderStatus(cylinder);
            // The partner from the referencing photograph replaces the status of the pressed
            // cylinder. When there is none the call does nothing and the first status stays.
            ShowCylinderStatus(pointManager->ReferenceToReferenceCylinder(cylinder));
            break;
        }
        case PhotoViewMode::Measure:
            SelectAt(p, kAllKinds);
            break;
        // The selection is kept from press to press until it holds enough points. Presses on three
        // single points give counts of 1, 2 and 3, and the third makes the surface. A feature can
        // add several at once: from 2 points, one with two new ones leads to 4, which brings the
        // message and a fresh start.
        case PhotoViewMode::CreateSurfaces: {
            SelectAt(p, kSurfaceKinds);
            std::unique_ptr<VOrdCollect> points(GetSelectedObjectPoints(1));
            if (points->count() == 3) {
                pointManager->CommitChanges();
                pointManager->AddFeature(new SurfaceElement(points.get(), GetPhotograph()));
                ClearForPress();
            } else if (points->count() > 3) {
                ShowStringMessage(ids::kThreePointsForSurface);
                ClearForPress();
            }
            break;
        }
        case PhotoViewMode::MarkFiducials: {
            ClearForPress();
            PhotoPoint* hit = HitTest(p, kPointKinds);
            if (!hit) {
                pointManager->CommitChanges();
                // Without a current fiducial nothing is marked, and the null point shows no
                // status.
                if (Fiducial* fiducial = pointManager->GetCurrentFiducial())
                    hit = GetPhotograph()->NewMarkPosition(q, fiducial);
            }
            ShowStatusFor(hit);
            break;
        }
        case PhotoViewMode::MarkCylinders:
            ClearForPress();
            // The line of the previous edge point ends before the next point is placed.
            if (IsMouseCaptured() && rubberLineActive) {
                ReleaseMouse();
                EndRubberLines();
            }
            MarkCylinderPoint(q);
            break;
        default:
            PhotoView::Click(p, q, r);
            break;
    }
}

// Makes the mark that fits the mode: a surface mark, an epipolar mark where the curve helper
// applies, or else a normal mark. Null comes back without a manager or photograph, or when a
// surface mark is refused; a refused epipolar mark falls through to a normal one.
MarkedPoint* MarkPhotoView::MakeMark(const Point2DDouble& q) {
    Photograph* photo = GetPhotograph();
    if (!pointManager || !photo) return nullptr;
    const Point2DRandom position = PositionAt(q);
    ChangeAgent* agent = pointManager->GetChangeAgent();
    const PhotoViewMode mode = GetMode();
    MarkedPoint* mark = nullptr;
    if (mode == PhotoViewMode::MarkSurfacePoints) {
        mark = new MarkedPoint(position, agent, MarkedPoint::SurfaceMark);
        // A refused mark is gone.
        if (!pointManager->MarkSurfacePoint(mark)) return nullptr;
        photo->AddSurfaceMark(mark);
    } else if ((mode == PhotoViewMode::ReferencePoint || mode == PhotoViewMode::ReferenceLinked) &&
               CurveHelperApplies()) {
        // The line is taken off before the mark it helped to place is made.
        HideEpipolarLine();
        mark = new MarkedPoint(position, agent, MarkedPoint::EpipolarMark);
        // A refused mark is gone; the normal path marks anew.
        if (!pointManager->MarkCurveHelperPoint(mark)) mark = nullptr;
    }
    if (!mark) {
        mark = new MarkedPoint(position, agent, MarkedPoint::NormalMark);
        // The object point is assigned before the mark joins the photograph, because the notice of
        // the addition reads it to watch the point and to draw its features.
        pointManager->AssignObjectPoint(mark);
        photo->AddMarkedPoint(mark);
    }
    pointManager->MarkAdded(mark);
    return mark;
}

// Decides what a press on an existing mark means. Where its type does not suit the mode, the press
// either marks anew at q or leaves the mark unreferenced; otherwise the mark is referenced. The
// result may therefore be another mark than the one passed in, or null if a new surface mark was
// refused.
MarkedPoint* MarkPhotoView::ClickedMark(MarkedPoint* mark, const Point2DDouble& q) {
    const MarkedPoint::Type type = mark->GetType();
    switch (GetMode()) {
        case PhotoViewMode::MarkControlPoints:
            if (type != MarkedPoint::NormalMark) {
                ShowStringMessage(ids::kNoControlOfCurveOrSurface);
                return mark;
            }
            break;
        case PhotoViewMode::ReferencePoint:
            if (type != MarkedPoint::NormalMark) return mark;
            break;
        case PhotoViewMode::MarkPoints:
        case PhotoViewMode::MarkLines:
            // A press on a surface mark marks anew.
            if (type == MarkedPoint::SurfaceMark) return MakeMark(q);
            break;
        case PhotoViewMode::MarkSurfacePoints:
            if (type != MarkedPoint::SurfaceMark) return MakeMark(q);
            break;
        case PhotoViewMode::ReferenceLinked:
            if (type != MarkedPoint::NormalMark) {
                // Click has already ended the rubber lines for this press. As nothing gets
                // referenced, they are started again from the anchors that are still kept.
                for (PhotoPoint* anchor : anchors) StartRubberLine(anchor);
                return mark;
            }
            break;
        default:
            break;
    }
    pointManager->ReferenceToReferencePoint(mark);
    return mark;
}

void MarkPhotoView::MarkCylinderPoint(const Point2DDouble& q) {
    VANTREL_ASSERT(project);
    auto* point = new CylinderPoint(PositionAt(q), pointManager->GetChangeAgent());
    int startsEdge = 0;
    // The manager finds the cylinder mark the point belongs to and sets startsEdge when the point
    // opens a new edge.
    CylinderMark* mark = pointManager->AddCylinderPoint(point, GetPhotograph(), &startsEdge);
    if (!mark) {
        // A refused cylinder point still belongs to this method, unlike a refused MarkedPoint,
        // which is gone already.
        delete point;
        return;
    }
    point->SetCylinderMark(mark);
    // The cylinder mark may have been listed before this point existed, so MemberAdded has not
    // watched it.
    Watch(&point->GetRegistration());
    if (Cylinder* cylinder = mark->GetCylinder()) {
        displayList->UpdateCylinder(cylinder);
        ShowCylinderStatus(cylinder);
    }
    // The first point of an edge gets a rubber line to the pointer; the point that completes it
    // gets none.
    if (startsEdge) {
        anchors.clear();
        anchors.push_back(point);
        StartRubberLine(point);
    }
}

// --- status contents

void MarkPhotoView::ShowStatusFor(PhotoPoint* point) {
    // Picks the status bar by the kind of point. A bar is made on first use and afterwards only
    // pointed at another object, so the listener keeps seeing the same bar. A null point or a
    // missing listener is ignored, so callers need not test the result of a hit.
    if (!HasStatusListener() || !point) return;
    if (auto* mark = dynamic_cast<MarkedPoint*>(point)) {
        if (!markStatus)
            markStatus = std::make_unique<MarkedPointStatusBar>(mark, project);
        else
            markStatus->SetMark(mark);
        NotifyStatus(markStatus.get(), 1);
    } else if (auto* edge = dynamic_cast<CylinderPoint*>(point)) {
        // An edge point has no status of its own; its cylinder's is shown.
        if (CylinderMark* mark = edge->GetCylinderMark())
            if (mark->GetCylinder()) ShowCylinderStatus(mark->GetCylinder());
    } else if (auto* fiducial = dynamic_cast<FiducialPoint*>(point)) {
        if (!fiducial->GetFiducial()) return;
        if (!fiducialStatus)
            fiducialStatus = std::make_unique<FiducialPointStatusBar>(fiducial);
        else
            fiducialStatus->SetFiducialPoint(fiducial);
        NotifyStatus(fiducialStatus.get(), 1);
    }
}

void MarkPhotoView::ShowCylinderStatus(Cylinder* cylinder) {
    if (!HasStatusListener() || !cylinder) return;
    if (!cylinderStatus)
        cylinderStatus = std::make_unique<CylinderStatusBar>(cylinder, project);
    else
        cylinderStatus->SetCylinder(cylinder);
    NotifyStatus(cylinderStatus.get(), 1);
}

void MarkPhotoView::ReleaseStatus() {
    // Each bar is withdrawn from the listener before it is destroyed.
    if (markStatus) NotifyStatus(markStatus.get(), 0);
    markStatus.reset();
    if (cylinderStatus) NotifyStatus(cylinderStatus.get(), 0);
    cylinderStatus.reset();
    if (fiducialStatus) NotifyStatus(fiducialStatus.get(), 0);
    fiducialStatus.reset();
}

// --- selection

void MarkPhotoView::SelectAt(const Point2DDouble& p, int kinds) {
    // CreateSurfaces collects points over several presses, so there the selection is not cleared.
    if (GetMode() != PhotoViewMode::CreateSurfaces) ClearForPress();
    // Points win over features at the same place, and only a point can be dragged. Its pane
    // position is kept to measure the drag against.
    if (HitTest(p, kinds)) {
        pressPoint = p;
        dragPending = 1;
    } else {
        if (Feature* feature = displayList->HitTestFeatures(p, kinds)) {
            SetHitItem(1);
            displayList->ToggleHitFeature(feature);
            NotifySelection(1, 1);
            if (auto* cylinder = dynamic_cast<Cylinder*>(feature)) ShowCylinderStatus(cylinder);
        }
        pressPoint = Point2DDouble(-1, -1);
        // No move can start from a feature or from empty space; the latter may open a band
        // instead.
        dragPending = 0;
    }
    displayList->DrawChanged();
}

void MarkPhotoView::SelectInRectangle(const VRect& rect) {
    // The listener is told only if the rectangle really touched something.
    if (displayList->TogglePointsInRect(rect)) NotifySelection(1, 1);
    if (displayList->ToggleFeaturesInRect(rect)) NotifySelection(1, 1);
    displayList->DrawChanged();
}

void MarkPhotoView::FinishBand() {
    // Taken out of the member first, so the view has no band any more while the selection is
    // changed.
    std::unique_ptr<BoxLasso> band = std::move(selectionBand);
    // Drawn once more, which takes it off the pane.
    band->Draw();
    VRect r = band->GetRectangle();
    // The band may have been pulled in any direction. From (80, 60) to (20, 10) it has left 80 and
    // right 20, and is turned into (20, 10, 80, 60) before it is used.
    VRect normalised(std::min(r.left, r.right), std::min(r.top, r.bottom),
                     std::max(r.left, r.right), std::max(r.top, r.bottom));
    SelectInRectangle(normalised);
}

int MarkPhotoView::HasSelection() {
    return displayList && displayList->HasSelection() ? 1 : 0;
}

// Empties the selection whatever the Shift key says, unlike ClearForPress.
void MarkPhotoView::ClearSelection() {
    VANTREL_ASSERT(displayList && pointManager);
    displayList->ClearFlagAll(kItemSelected);
    NotifyStatus(nullptr, 0);
    pointManager->SelectionCleared(this);
    displayList->DrawChanged();
    NotifySelection(0, 1);
}

void MarkPhotoView::SelectAll() {
    VANTREL_ASSERT(displayList);
    displayList->SelectAllShown();
    NotifySelection(1, 1);
    VANTREL_ASSERT(GetImagePane());
    displayList->Draw();
}

// Returns a new collection that the caller must delete; the points in it are not copied. A point
// is listed once, by identity, so two selected lines that share an end give three points. Marks
// without an object point are left out.
VOrdCollect* MarkPhotoView::GetSelectedObjectPoints(int withFeaturePoints) {
    VANTREL_ASSERT(displayList);
    auto* out = new VOrdCollect;
    std::unique_ptr<VOrdCollect> marks(displayList->GetSelectedMarkedPoints());
    for (VObject* m : *marks)
        if (ObjectPoint* point = static_cast<MarkedPoint*>(m)->GetObjectPoint())
            if (out->indexOfSame(point) < 0) out->add(point);
    if (withFeaturePoints) {
        std::unique_ptr<VOrdCollect> features(displayList->GetSelectedFeatures());
        // The points of a feature are asked for by rising index until null comes back.
        for (VObject* f : *features)
            for (int i = 0; ObjectPoint* point = static_cast<Feature*>(f)->GetObjectPoint(i); ++i)
                if (out->indexOfSame(point) < 0) out->add(point);
    }
    return out;
}

VOrdCollect* MarkPhotoView::GetSelectedFeatures() {
    VANTREL_ASSERT(displayList);
    return displayList->GetSelectedFeatures();
}

namespace {

// Takes over the collection of marks and deletes it; the caller owns the one returned. Marks
// without an object point are skipped.
VOrdCollect* PointsOf(VOrdCollect* marks) {
    auto* out = new VOrdCollect;
    for (VObject* m : *marks)
        if (ObjectPoint* point = static_cast<MarkedPoint*>(m)->GetObjectPoint()) out->add(point);
    delete marks;
    return out;
}

}  // namespace

VOrdCollect* MarkPhotoView::GetSelectedPointsOfNormalMarks() {
    return PointsOf(displayList->GetSelectedMarks(MarkedPoint::NormalMark));
}

VOrdCollect* MarkPhotoView::GetSelectedPointsOfCurveMarks() {
    return PointsOf(displayList->GetSelectedMarks(MarkedPoint::EpipolarMark));
}

VOrdCollect* MarkPhotoView::GetSelectedPointsOfSurfaceMarks() {
    return PointsOf(displayList->GetSelectedMarks(MarkedPoint::SurfaceMark));
}

// The caller owns the collection but not the cylinders in it.
VOrdCollect* MarkPhotoView::GetSelectedCylinders() {
    auto* out = new VOrdCollect;
    std::unique_ptr<VOrdCollect> features(displayList->GetSelectedFeatures());
    for (VObject* f : *features)
        if (dynamic_cast<Cylinder*>(f)) out->add(f);
    return out;
}

int MarkPhotoView::SelectionHasCylinder() {
    std::unique_ptr<VOrdCollect> cylinders(GetSelectedCylinders());
    return cylinders->count() > 0 ? 1 : 0;
}

int MarkPhotoView::HasSelectedMarks() {
    if (!displayList) return 0;
    const std::vector<DisplayPoint*>& selected = displayList->SelectedPoints();
    if (selected.size() >= 3) return 1;
    for (DisplayPoint* item : selected)
        if (dynamic_cast<MarkedPoint*>(item->GetObject())) return 1;
    return 0;
}

void MarkPhotoView::SetPointFlag(ObjectPoint* point, int flag) {
    if (displayList) displayList->SetMarkFlag(point, flag);
}

void MarkPhotoView::ClearPointFlag(ObjectPoint* point, int flag) {
    if (displayList) displayList->ClearMarkFlag(point, flag);
}

void MarkPhotoView::SetCylinderFlag(Cylinder* cylinder, int flag) {
    if (displayList) displayList->SetFeatureFlag(cylinder, flag);
}

void MarkPhotoView::ClearCylinderFlag(Cylinder* cylinder, int flag) {
    if (displayList) displayList->ClearFeatureFlag(cylinder, flag);
}

void MarkPhotoView::ClearFlagEverywhere(int flag) {
    VANTREL_ASSERT(displayList);
    displayList->ClearFlagAll(flag);
}

// Scrolls the pane so the rectangle's centre is in the middle, unless the rectangle already fits.
// In a pane 800 wide, one from 790 to 810 sticks out on the right and is centred on 800. A
// rectangle larger than the pane is centred on every call. True means the view moved and the
// caller has to refresh positions and repaint.
bool MarkPhotoView::EnsureVisible(const VRect& rect) {
    ImageGraphicView* pane = GetImagePane();
    if (!pane) return false;
    int w = 0, h = 0;
    pane->getClientSize(w, h);
    if (rect.left >= 0 && rect.top >= 0 && rect.right <= w && rect.bottom <= h) return false;
    Point2DDouble centre((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
    Point2DDouble image(0, 0);
    pane->ViewToImage(centre, image);
    pane->CenterOn(int(image.x()), int(image.y()));
    return true;
}

void MarkPhotoView::ZoomToFlagged(int flag) {
    VANTREL_ASSERT(displayList);
    VANTREL_ASSERT(GetImagePane());
    VRect bounds = displayList->BoundsOfFlagged(flag);
    // Only bounds empty in both directions are given up: a level line has no height but is still
    // worth showing.
    if (bounds.width() <= 0 && bounds.height() <= 0) return;
    if (EnsureVisible(bounds)) {
        // After the scroll the items, the scroll bars and then the picture are brought up to date,
        // in that order, so the repaint draws items at their new places.
        displayList->UpdatePositions();
        SyncScrollPositions();
        GetImagePane()->RepaintAll();
    }
}

void MarkPhotoView::RedrawFeature(Feature* feature) {
    if (!displayList || !feature || !GetImagePane()) return;
    // A cylinder may have gained or lost its mark on this photograph, which an ordinary redraw
    // would not show.
    if (auto* cylinder = dynamic_cast<Cylinder*>(feature)) {
        FollowCylinder(cylinder);
        return;
    }
    // The area that changed is repainted first, and the item, if there is one, is drawn over it.
    VRect area = displayList->FeatureChanged(feature);
    GetImagePane()->RepaintRect(area, 0);
    if (DisplayFeature* item = displayList->FindFeatureItem(feature))
        displayList->DrawFeatureItem(item);
}

MarkedPoint* MarkPhotoView::GetMarkOn(ObjectPoint* point) {
    return point ? point->GetMarkOn(GetPhotograph()) : nullptr;
}

MarkedPoint* MarkPhotoView::MarkOfControlPoint(GeomPoint* controlPoint) {
    if (!GetPhotograph() || !controlPoint) return nullptr;
    // Compares by identity, so an equal but separate control point is not found. The first
    // matching mark is returned.
    for (VObject* m : *GetPhotograph()->GetMarkedPoints()) {
        ObjectPoint* point = static_cast<MarkedPoint*>(m)->GetObjectPoint();
        if (point && point->IsControl() && point->GetControlPoint() == controlPoint)
            return static_cast<MarkedPoint*>(m);
    }
    return nullptr;
}

// --- deleting and unreferencing

bool MarkPhotoView::ConfirmSurfaceRemoval(VOrdCollect* features, VOrdCollect* marks, int check) {
    // Tells whether the caller may go on. With no surface points at stake the answer is yes
    // without a question; otherwise the user decides, and on Yes the points are deleted before
    // returning true.
    pointManager->CommitChanges();
    std::unique_ptr<VOrdCollect> doomed(
        pointManager->SurfacePointsToDelete(features, marks, GetPhotograph()));
    if (doomed->count() == 0) return true;
    win32::MessageBoxRequest box;
    box.owner = GetMessageOwner();
    box.caption = win32::loadString(ids::kRemoveSurfacePointsCaption);
    VString text;
    text.prints(win32::loadString(ids::kDeleteSurfacePoints).c_str(), doomed->count());
    box.text = text.gs();
    box.flags = win32::MB_YESNO | win32::MB_ICONQUESTION | win32::MB_SYSTEMMODAL;
    box.stringId = ids::kDeleteSurfacePoints;
    if (win32::showMessageBox(box) != win32::IDYES) return false;
    // All points are tested before the first is deleted, so a refusal leaves every one of them in
    // place. A point used by the transform is refused when a single photograph is left to carry
    // it.
    if (check)
        for (VObject* o : *doomed) {
            auto* point = static_cast<ObjectPoint*>(o);
            if (point->IsUsedByTransform() && point->NumPhotographs(0) == 1) {
                ShowStringMessage(ids::kPointDefinesTransform);
                return false;
            }
        }
    pointManager->DeleteSurfacePoints(doomed.get());
    return true;
}

void MarkPhotoView::DeleteMarks(VOrdCollect* marks) {
    Photograph* photo = GetPhotograph();
    // Goes through the marks once per type, so that all normal marks go before the surface marks
    // and these before the epipolar ones.
    for (MarkedPoint::Type type :
         {MarkedPoint::NormalMark, MarkedPoint::SurfaceMark, MarkedPoint::EpipolarMark})
        for (VObject* m : *marks) {
            auto* mark = static_cast<MarkedPoint*>(m);
            // Surface points deleted above took their marks along.
            if (!photo->ListsMark(mark) || mark->GetType() != type) continue;
            ObjectPoint* point = mark->GetObjectPoint();
            if (point && point->IsUsedByTransform() && point->NumPhotographs(0) == 1) {
                ShowStringMessage(ids::kPointDefinesTransform);
                // One refused mark does not stop the others from being deleted.
                continue;
            }
            // Features that need this mark go first. The search starts afresh after each removal
            // and ends when it finds none.
            while (Feature* feature = pointManager->FindDependentFeature(mark, photo))
                project->GetFeatures()->removeSame(feature);
            if (type == MarkedPoint::EpipolarMark)
                pointManager->DeleteCurveHelperMark(mark, photo);
            else
                photo->RemovePhotoPoint(mark);
        }
}

void MarkPhotoView::DeleteSelection() {
    VANTREL_ASSERT(pointManager);
    Photograph* photo = GetPhotograph();
    if (!displayList || !photo || !project) return;
    FinishOperation();
    // The selection is copied into lists up front, because the deletions below change the display
    // list it comes from.
    std::unique_ptr<VOrdCollect> features(displayList->GetSelectedFeatures());
    std::unique_ptr<VOrdCollect> marks(displayList->GetSelectedMarkedPoints());
    std::unique_ptr<VOrdCollect> fiducials(displayList->GetSelectedFiducials());
    // Asked before anything selected is removed, so a No leaves the whole selection in place.
    if (!ConfirmSurfaceRemoval(features.get(), marks.get(), 1)) return;
    FeatureCollection* all = project->GetFeatures();
    VOrdCollect emptied;
    // Runs backwards because cylinders are taken out of the list on the way; the entries still to
    // visit keep their index.
    for (int i = features->count() - 1; i >= 0; --i) {
        auto* cylinder = dynamic_cast<Cylinder*>(features->idAt(i));
        if (!cylinder) continue;
        GetImagePane()->RepaintRect(displayList->RemoveFeature(cylinder), 0);
        photo->RemoveCylinderMark(cylinder);
        features->removeSame(cylinder);
        // A removed mark stays listed by its cylinder (for undo) but is on
        // no photograph any more.
        int marked = 0;
        if (VOrdCollect* marks = cylinder->GetMarks())
            for (VObject* m : *marks)
                marked += static_cast<CylinderMark*>(m)->GetPhotograph() ? 1 : 0;
        if (all->indexOfSame(cylinder) >= 0 && marked == 0) emptied.add(cylinder);
    }
    pointManager->RemoveFeatures(&emptied);
    // The list holds no cylinders any more, so one that is still marked elsewhere is not removed
    // here.
    pointManager->RemoveFeatures(features.get());
    if (ChangableCollection* marked = photo->GetFiducialMarks())
        for (VObject* f : *fiducials)
            if (marked->indexOfSame(f) >= 0) photo->RemovePhotoPoint(static_cast<PhotoPoint*>(f));
    // Comes after the features, so fewer marks still have dependents to clear away.
    DeleteMarks(marks.get());
    displayList->ClearFlagAll(kItemSelected);
    NotifySelection(0, 1);
    GetImagePane()->RepaintAll();
}

void MarkPhotoView::UnreferenceSelection() {
    VANTREL_ASSERT(displayList && pointManager);
    Photograph* photo = GetPhotograph();
    pointManager->CommitChanges();
    // Surface marks are left as they are. The selection is read anew for each type, since the
    // first pass may have changed it.
    for (MarkedPoint::Type type : {MarkedPoint::NormalMark, MarkedPoint::EpipolarMark}) {
        std::unique_ptr<VOrdCollect> marks(displayList->GetSelectedMarks(type));
        for (VObject* m : *marks) {
            auto* mark = static_cast<MarkedPoint*>(m);
            std::unique_ptr<VOrdCollect> dependent(
                pointManager->FindDependentFeatures(mark, photo));
            VOrdCollect one;
            one.add(mark);
            // A No skips this mark alone. The transform is not checked here.
            if (!ConfirmSurfaceRemoval(dependent.get(), &one, 0)) continue;
            if (type == MarkedPoint::NormalMark)
                pointManager->UnreferenceMark(mark, photo);
            else
                pointManager->UnreferenceCurveHelperMark(mark, photo);
        }
    }
    std::unique_ptr<VOrdCollect> cylinders(GetSelectedCylinders());
    for (VObject* c : *cylinders)
        pointManager->UnreferenceCylinder(static_cast<Cylinder*>(c), photo);
    pointManager->ReactivateView();
}

// --- dragging and moving

void MarkPhotoView::Drag(int x, int y, int pressed) {
    if (!displayList || !GetImagePane()) {
        PhotoView::Drag(x, y, pressed);
        return;
    }
    // Rubber lines follow in every mode; moving marks and drawing a band belong to Select mode.
    RubberStep(x, y);
    if (GetMode() != PhotoViewMode::Select) {
        PhotoView::Drag(x, y, pressed);
        return;
    }
    int sx = x, sy = y;
    mapToScreen(sx, sy);
    // Outside the image the step is ignored and the last points stay, so the next step inside is
    // compared with the last one inside.
    if (!IsInsideImage(sx, sy)) return;
    Point2DDouble p(x, y), q(0, 0);
    GetImagePane()->ViewToPhoto(p, q);
    // Kept from before the step, so that neither a step that starts a move nor one in which it
    // ends also opens a band.
    const int wasMoving = movingMark;
    if (movingMark) {
        if (!SameIntegerPosition(GetLastViewPoint(), x, y)) {
            MoveMarkTo(q);
            if (rubberLineActive) displayList->MoveRubberLines(p);
        }
    } else if (dragPending && IsButtonDown()) {
        // Measured in whole pixels and in each direction alone: from 100.9 to 103.1 counts as 3.
        // Reaching the threshold in one direction is enough, so a slight tremble during a click
        // moves nothing.
        const int dx = std::abs(int(p.x()) - int(pressPoint.x()));
        const int dy = std::abs(int(p.y()) - int(pressPoint.y()));
        if (dx >= kDragThreshold || dy >= kDragThreshold) StartMove(q);
    }
    // A band needs a press that hit nothing. It starts at the previous pointer place, and later
    // steps pull its free corner.
    if (!wasMoving && !movingMark && !GetHitItem() && IsButtonDown()) {
        if (!selectionBand)
            selectionBand = std::make_unique<BoxLasso>(GetImagePane(), GetLastViewPoint(), p);
        else
            selectionBand->MoveCorner(p);
    }
    // Stored last, because the tests above compare with the previous place.
    SetLastPoints(p, q);
}

// Begins moving the pressed point if it alone is selected, then sets up its rubber lines and moves
// it to q at once. FinishMove is the counterpart and must undo the hidden item, the held updates
// and the suspended redraw.
void MarkPhotoView::StartMove(const Point2DDouble& q) {
    VANTREL_ASSERT(!movingMark && "!movingPoint");
    // Cleared even if the checks below refuse, so a refused drag is not tried again at every step.
    dragPending = 0;
    const std::vector<DisplayPoint*>& selected = displayList->SelectedPoints();
    if (selected.size() != 1) return;
    std::unique_ptr<VOrdCollect> points(GetSelectedObjectPoints(1));
    // A selected feature brings in its own points, so a mark selected together with a line ends
    // here.
    if (points->count() >= 2) return;
    // Only the pressed item moves: a Shift press that deselected it leaves
    // another item selected, which must stay where it is.
    if (selected.front() != displayList->GetHitPointItem()) return;
    PhotoPoint* point = selected.front()->GetObject();
    if (!point) return;
    // Separates the move from earlier changes, so it can be undone by itself.
    pointManager->CommitChanges();
    // The four-way arrow of a move.
    ShowStandardCursor(VNotifier::size);
    movingMark = 1;
    moving = point;
    if (auto* mark = dynamic_cast<MarkedPoint*>(point)) {
        if (mark->GetObjectPoint()) PrepareLineAnchors(mark->GetObjectPoint());
    } else if (auto* edge = dynamic_cast<CylinderPoint*>(point)) {
        if (CylinderMark* mark = edge->GetCylinderMark()) {
            CylinderPoint* const* slots = mark->GetPoints();
            // Slots 0 and 1 are the ends of one edge, 2 and 3 of the other. Flipping the lowest
            // bit gives the opposite end: 2 leads to 3 and 3 to 2. The rubber line runs from that
            // end, if it is set.
            for (int i = 0; i < 4; ++i)
                if (slots[i] == edge && slots[i ^ 1]) {
                    anchors.clear();
                    anchors.push_back(slots[i ^ 1]);
                    StartRubberLine(slots[i ^ 1]);
                }
        }
        edge->BeginMove();
    }
    // The item is hidden during the move and shown again at its end.
    displayList->ShowPointItem(point, 0);
    if (dynamic_cast<FiducialPoint*>(point) && suspendRedraw) suspendRedraw();
    SetHoldUpdates(1);
    MoveMarkTo(q);
}

void MarkPhotoView::MoveMarkTo(const Point2DDouble& q) {
    if (!moving) return;
    // The position is read first and only its values are replaced, so the standard deviations
    // survive the move. The new place reaches the display list through the movement notice.
    Point2DRandom position;
    moving->GetPosition(position);
    position.x().Value() = q.x();
    position.y().Value() = q.y();
    moving->SetPosition(position);
}

void MarkPhotoView::FinishMove() {
    // May be called at any time, and without a move does nothing. The state is cleared before the
    // rest, so a call that comes back in here finds the move already over.
    if (!movingMark) return;
    movingMark = 0;
    PhotoPoint* point = moving;
    moving = nullptr;
    EndRubberLines();
    // Sets the mode it already has: with the move over, SetMode drops the anchors the move was
    // using, except in ReferenceLinked.
    SetMode(GetMode());
    displayList->ShowPointItem(point, 1);
    SetHoldUpdates(0);
    // Mirrors the suspension in StartMove, which applied to fiducial points only.
    if (dynamic_cast<FiducialPoint*>(point) && resumeRedraw) resumeRedraw();
    if (auto* mark = dynamic_cast<MarkedPoint*>(point))
        pointManager->SurfaceMarkMoved(mark);
    else if (auto* edge = dynamic_cast<CylinderPoint*>(point))
        edge->EndMove();
    if (GetImagePane()) GetImagePane()->RepaintAll();
}

// --- rubber lines

void MarkPhotoView::StartRubberLine(PhotoPoint* point) {
    // Several lines may run at once, one for each call. They share one flag and one capture.
    if (!displayList || !point) return;
    displayList->StartRubberLine(point);
    rubberLineActive = 1;
    CaptureMouse();
}

// Ends all lines together but keeps the capture, which the caller releases where needed.
void MarkPhotoView::EndRubberLines() {
    rubberLineActive = 0;
    if (displayList) displayList->EndRubberLines();
}

// Starts a rubber line from the far end of every line that uses the point. If P belongs to lines
// A-P and P-B, the anchors become A and B. Far ends without a mark on this photograph are skipped.
// Returns 1 if at least one line was started.
int MarkPhotoView::PrepareLineAnchors(ObjectPoint* point) {
    anchors.clear();
    FeatureCollection* features = project ? project->GetFeatures() : nullptr;
    if (!point || !features) return 0;
    for (VObject* f : *features) {
        auto* line = dynamic_cast<Line*>(f);
        int index = 0;
        if (!line || !line->FindIndex(point, &index)) continue;
        ObjectPoint* other = line->GetObjectPoint(index == 0 ? 1 : 0);
        MarkedPoint* mark = other ? other->GetMarkOn(GetPhotograph()) : nullptr;
        if (!mark) continue;
        anchors.push_back(mark);
        StartRubberLine(mark);
    }
    if (anchors.empty()) return 0;
    int sx = 0, sy = 0;
    VNotifier::instance()->getCursorPos(sx, sy);
    // With the pointer already off the image, this ends the lines and notes that they are to be
    // resumed when it returns.
    if (!IsInsideImage(sx, sy)) SetPointerInImage(0);
    return 1;
}

// Brings the view to rest before a change of photograph, a deletion or a cancel. Rubber lines,
// move and pending drag end even without a point manager; with one, the mark sequence ends too,
// and a surface or cylinder begun in the current mode is closed or aborted.
void MarkPhotoView::FinishOperation() {
    if (IsMouseCaptured()) ReleaseMouse();
    if (rubberLineActive) EndRubberLines();
    FinishMove();
    dragPending = 0;
    if (!pointManager) return;
    pointManager->EndMarkSequence();
    if (GetMode() == PhotoViewMode::MarkSurfacePoints) pointManager->EndSurfaceDrawing();
    if (GetMode() == PhotoViewMode::MarkCylinders) pointManager->AbortCylinder(GetPhotograph());
}

void MarkPhotoView::CancelAction() {
    FinishOperation();
    PhotoView::CancelAction();
}

void MarkPhotoView::FinishPanRedraw() {
    // The base class finishes the scroll first; the items are then placed for where the photograph
    // now lies.
    PhotoView::FinishPanRedraw();
    if (displayList) displayList->UpdatePositions();
}

// --- pointer, activation, mode

void MarkPhotoView::SetAutoActivate(int flag) {
    autoActivate = flag;
    if (!autoActivate && activationTimer) activationTimer->stop();
}

void MarkPhotoView::OnActivationTimer() {
    activationTimer->stop();
    // Automatic activation may have been switched off while the timer was running.
    if (!autoActivate) return;
    MdiPhotoView* window = Window();
    VANTREL_ASSERT(window && "parent->isA( XqMdiViewCls )");
    window->RequestActivation();
    // The press that follows acts at once in the window the pointer rested on.
    SetActivationGuard(0);
}

void MarkPhotoView::SetPointerInImage(int inside) {
    // Leaving suspends what the capture was held for: the lines go off the pane and the mouse is
    // released, but the anchors are kept and recaptureAnchors remembers to resume.
    if (!inside) {
        if (activationTimer) activationTimer->stop();
        PhotoView::SetPointerInImage(0);
        if (IsMouseCaptured()) {
            if (rubberLineActive) EndRubberLines();
            if (CurveHelperApplies()) HideEpipolarLine();
            ReleaseMouse();
            recaptureAnchors = 1;
        }
        return;
    }
    PhotoView::SetPointerInImage(1);
    // Coming back resumes from the anchors, with the first one given to the point manager again as
    // the last marked point, since an activation in between clears it.
    if (recaptureAnchors && !anchors.empty()) {
        if (auto* mark = dynamic_cast<MarkedPoint*>(anchors.front()))
            if (pointManager) pointManager->SetLastMarkedPoint(mark);
        for (PhotoPoint* anchor : anchors) StartRubberLine(anchor);
        CaptureMouse();
    } else if (recaptureAnchors && CurveHelperApplies()) {
        CaptureMouse();
    }
    recaptureAnchors = 0;
    if (autoActivate) {
        // The timer is made at the first entry and started at each one, so resting on the image
        // leads to activation while passing over it stops the timer.
        if (!activationTimer)
            activationTimer = std::make_unique<VTimer>(this, &MarkPhotoView::OnActivationTimer);
        activationTimer->start(kActivationDelay, false);
    }
}

int MarkPhotoView::Activate() {
    if (pointManager) pointManager->ClearLastMarkedPoint();
    return PhotoView::Activate();
}

int MarkPhotoView::Deactivate() {
    PhotoView::Deactivate();
    // With the anchors gone, a pending recapture has no lines left to start.
    anchors.clear();
    return 0;
}

void MarkPhotoView::SetMode(PhotoViewMode newMode) {
    const bool referencing =
        newMode == PhotoViewMode::ReferencePoint || newMode == PhotoViewMode::ReferenceLinked;
    // The curve helper takes the capture back when the pointer returns to
    // the image: referencing keeps that pending.
    const bool helper = referencing && CurveHelperApplies();
    // Anchors outlive a mode change only into ReferenceLinked or while a mark is being moved. The
    // pending recapture is also kept for the curve helper, which works without anchors.
    if (newMode != PhotoViewMode::ReferenceLinked && !movingMark) {
        if (!helper) recaptureAnchors = 0;
        anchors.clear();
    }
    // Without the helper the pair of photographs is forgotten, and ShowEpipolarLine then has
    // nothing to draw.
    if (!helper) {
        activePhotograph = nullptr;
        referencePhotograph = nullptr;
        HideEpipolarLine();
    }
    PhotoView::SetMode(newMode);
}

void MarkPhotoView::SetReferenceCursor() {
    VANTREL_ASSERT(pointManager);
    ReferenceManager* references = pointManager->GetReferenceManager();
    ShowCursor(references && references->IsCurveHelper(Window()) ? "UC_CurveHelper"
                                                                 : "UC_PointRef");
}

// --- the referencing display

int MarkPhotoView::CurveHelperApplies() {
    // Asks the reference manager anew on each call, as the role of a window can change; without a
    // manager the answer is 0.
    ReferenceManager* references = pointManager ? pointManager->GetReferenceManager() : nullptr;
    curveHelperOn = references && references->IsCurveHelper(Window()) ? 1 : 0;
    return curveHelperOn;
}

void MarkPhotoView::SetReferencePoint(Photograph* referencePhoto, Photograph* activePhoto,
                                      ObjectPoint* point) {
    // The point must be marked on the referencing photograph; otherwise the earlier reference
    // stays as it was.
    MarkedPoint* mark = point ? point->GetMarkOn(referencePhoto) : nullptr;
    if (!mark) return;
    referencePhotograph = referencePhoto;
    activePhotograph = activePhoto;
    Point2DRandom millimetres;
    if (mark->GetImageCoordinates(millimetres)) referenceMarkPosition = millimetres;
    if (!referenceProjection) referenceProjection = std::make_unique<Point2DDouble>(0, 0);
    // A null projection stands for a point that cannot be projected onto the active photograph,
    // and the line is then drawn without a tick.
    if (!point->ProjectOnto(activePhoto, *referenceProjection)) referenceProjection.reset();
    // The capture lets RubberStep show the line again when the pointer moves.
    if (!IsMouseCaptured()) CaptureMouse();
    int sx = 0, sy = 0;
    VNotifier::instance()->getCursorPos(sx, sy);
    if (!IsInsideImage(sx, sy))
        SetPointerInImage(0);
    else if (!epipolarShown && CurveHelperApplies())
        ShowEpipolarLine();
}

// Computes where the reference mark may lie on the active photograph and draws that line. On any
// failure it returns with the line hidden. A repeated call reuses the objects made the first time.
void MarkPhotoView::ShowEpipolarLine() {
    // A line shown for an earlier reference point leaves the pane first.
    HideEpipolarLine();
    ImageGraphicView* pane = GetImagePane();
    if (!referencePhotograph || !activePhotograph || !pane) return;
    CameraStation* from = referencePhotograph->GetCameraStation();
    CameraStation* to = activePhotograph->GetCameraStation();
    if (!from || !to) return;
    const Point2DDouble at(referenceMarkPosition.x().getValue(),
                           referenceMarkPosition.y().getValue());
    if (!epipolarEnds) epipolarEnds = std::make_unique<VOrdCollect>();
    if (!epipolar) {
        epipolar = std::make_unique<Epipolar>(from, to, at, epipolarEnds.get());
    } else {
        epipolar->SetStations(from, to);
        epipolar->SetPhotoPoint(at);
    }
    // The ends on the active photograph are entries 2 and 3, so fewer than four entries cannot be
    // used.
    if (!epipolar->Compute() || epipolarEnds->count() < 4) return;
    for (int i = 0; i < 2; ++i) {
        auto* end = static_cast<Point2DDouble*>(epipolarEnds->idAt(2 + i));
        Point2DRandom p(RandomVariable(end->x()), RandomVariable(end->y()));
        // Both ends have to convert to image places; if one fails, no line is shown.
        if (!activePhotograph->PhotoToImageByFormat(p)) return;
        epipolarPhotoEnds[i] = Point2DDouble(p.x().getValue(), p.y().getValue());
    }
    epipolarHasTick = referenceProjection ? 1 : 0;
    if (referenceProjection) {
        epipolarTick = *referenceProjection;
        Point2DDouble tick = epipolarTick;
        pane->PhotoToView(tick);
        // A box of 5 pixels to each side stands for the tick: at (100, 50) it is (95, 45, 105,
        // 55). If it is not wholly in the pane, the photograph is scrolled to it.
        if (EnsureVisible(VRect(int(tick.x()) - 5, int(tick.y()) - 5, int(tick.x()) + 5,
                                int(tick.y()) + 5))) {
            SyncScrollPositions();
            pane->SyncPositions();
            pane->RepaintAll();
        }
    }
    Point2DDouble ends[2], tick;
    // Worked out after the possible scroll, since the pane places from before it would be off.
    EpipolarViewPlaces(ends, tick);
    const Point2DDouble* tickOrNone = epipolarHasTick ? &tick : nullptr;
    if (!epipolarLine) {
        // Drawn as it is made.
        epipolarLine = std::make_unique<EpipolarLine>(pane, ends[0], ends[1], tickOrNone);
        pane->SetEpipolarLine(epipolarLine.get());
    } else {
        epipolarLine->Set(ends[0], ends[1], tickOrNone);
    }
    pane->SetShowEpipolar(1);
    epipolarShown = 1;
}

// The line is kept in photograph coordinates and converted on demand, so a zoom or scroll needs no
// new computation. The tick is converted in any case; callers use it only when epipolarHasTick is
// set.
void MarkPhotoView::EpipolarViewPlaces(Point2DDouble ends[2], Point2DDouble& tick) const {
    ImageGraphicView* pane = GetImagePane();
    for (int i = 0; i < 2; ++i) {
        ends[i] = epipolarPhotoEnds[i];
        pane->PhotoToView(ends[i]);
    }
    tick = epipolarTick;
    pane->PhotoToView(tick);
}

void MarkPhotoView::PlaceEpipolarLine() {
    // Called by the pane after a zoom or scroll. A line that exists but is hidden is placed too.
    if (!epipolarLine || !GetImagePane()) return;
    Point2DDouble ends[2], tick;
    EpipolarViewPlaces(ends, tick);
    epipolarLine->Place(ends[0], ends[1], epipolarHasTick ? &tick : nullptr);
}

void MarkPhotoView::HideEpipolarLine() {
    // The test for a shown line is essential: drawing a hidden line once more in XOR would put it
    // on the pane instead of taking it off.
    if (!epipolarLine || !epipolarShown) return;
    // Drawn again in XOR, which takes it off; paints leave it off.
    epipolarLine->Draw();
    epipolarShown = 0;
    if (GetImagePane()) GetImagePane()->SetShowEpipolar(0);
}
