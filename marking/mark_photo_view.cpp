#include "marking/mark_photo_view.h"

#include <cmath>

#include "features/feature_collection.h"
#include "features/marked_point.h"
#include "marking/display_list.h"
#include "marking/image_graphic_view.h"
#include "marking/point_manager.h"
#include "model/photograph.h"
#include "model/project.h"
#include "numerics/point_2d_random.h"
#include "platform/views/gui/v_notifier.h"
#include "platform/views/v_ord_collect.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/collection_reg_chng.h"
#include "services/movement_reg_chng.h"
#include "services/registered_object.h"

VANTREL_DEFINE_CLASS(MarkPhotoView, PhotoView)

namespace {

constexpr int kVirtualShift = 0x10;

Point2DRandom PositionAt(const Point2DDouble& q, double precision) {
    RandomVariable x(q.x()), y(q.y());
    x.setStdDev(precision);
    y.setStdDev(precision);
    return Point2DRandom(x, y);
}

}  // namespace

MarkPhotoView::MarkPhotoView() = default;

MarkPhotoView::MarkPhotoView(Photograph* photograph, Project* owner, VWindow* parent, int style,
                             int useReduced)
    : PhotoView(photograph, parent, style, useReduced), project(owner) {
    ImageGraphicView* pane = GetImagePane();
    displayList =
        std::make_unique<DisplayList>(photograph, project ? project->GetFeatures() : nullptr);
    markWatcher = std::make_unique<RegisteredObject>(&MarkPhotoView::MarkMoved, this);
    marksWatcher = std::make_unique<RegisteredObject>(&MarkPhotoView::MarksChanged, this);
    if (!pane) return;
    displayList->SetConverter([](ImageView* v, Point2DDouble& p) { v->PhotoToView(p); }, pane);
    displayList->SetView(pane);
    displayList->Rebuild();
    pane->SetDisplayList(displayList.get());
    RegisterWatchers();
}

void MarkPhotoView::RegisterWatchers() {
    Photograph* photograph = GetPhotograph();
    photograph->GetMarkedPoints()->Register(marksWatcher.get());
    for (VObject* member : *photograph->GetMarkedPoints())
        markWatcher->AddRegistration(&static_cast<MarkedPoint*>(member)->GetRegistration());
}

void MarkPhotoView::SetPhotograph(Photograph* photograph, Project* owner) {
    if (!photograph || !displayList) return;
    FinishOperation();
    // New watchers: the old ones leave the old photograph's registrations.
    markWatcher = std::make_unique<RegisteredObject>(&MarkPhotoView::MarkMoved, this);
    marksWatcher = std::make_unique<RegisteredObject>(&MarkPhotoView::MarksChanged, this);
    project = owner;
    ReplacePhotograph(photograph);
    displayList->SetPhotograph(photograph, project ? project->GetFeatures() : nullptr);
    RegisterWatchers();
    if (GetImagePane()) GetImagePane()->RepaintAll();
}

MarkPhotoView::~MarkPhotoView() {
    // The pane is destroyed after this part of the view.
    if (GetImagePane()) GetImagePane()->SetDisplayList(nullptr);
}

// --- change notices

void MarkPhotoView::MarksChanged(VObject*, RegisteredChange* notice) {
    auto* change = dynamic_cast<CollectionRegChng*>(notice);
    if (!change || !displayList) return;
    auto* mark = dynamic_cast<MarkedPoint*>(change->GetObject());
    if (!mark) return;
    if (change->GetKind() == CollectionRegChng::kAdded) {
        markWatcher->AddRegistration(&mark->GetRegistration());
        displayList->AddMark(mark);
        displayList->DrawChanged();
        return;
    }
    if (mark == moving) FinishMove();
    markWatcher->Unregister(&mark->GetRegistration());
    displayList->RemoveMark(mark);
    if (GetImagePane()) GetImagePane()->RepaintAll();
}

void MarkPhotoView::MarkMoved(VObject* sender, RegisteredChange* notice) {
    if (!displayList || !dynamic_cast<MovementRegChng*>(notice)) return;
    auto* mark = dynamic_cast<MarkedPoint*>(sender);
    if (!mark) return;
    // The item takes the mark's new place (also when undo moves it back).
    if (DisplayPoint* item = displayList->FindItem(mark)) item->UpdateFromObject();
    if (GetImagePane()) GetImagePane()->RepaintAll();
}

// --- presses

void MarkPhotoView::PointerEvent(int x, int y, int pressed) {
    if (!pressed) {
        dragPending = 0;
        FinishMove();
    }
    PhotoView::PointerEvent(x, y, pressed);
}

void MarkPhotoView::ClearForPress() {
    VANTREL_ASSERT(displayList && pointManager);
    VNotifier* n = VNotifier::instance();
    if (!(n->isKeyDown(kVirtualShift) && IsButtonDown())) {
        displayList->ClearFlagAll(kItemSelected);
        NotifySelection(0, 1);
    }
    displayList->DrawChanged();
}

VObject* MarkPhotoView::HitTest(const Point2DDouble& viewPoint, int kinds) {
    PhotoPoint* hit = displayList->HitTestPoints(viewPoint, kinds);
    if (!hit) return nullptr;
    SetHitItem(1);
    if (GetMode() == PhotoViewMode::Select) {
        displayList->ToggleHitPoint(hit);
        NotifySelection(1, 1);
    }
    return hit;
}

void MarkPhotoView::SelectAt(const Point2DDouble& viewPoint, int kinds) {
    ClearForPress();
    if (HitTest(viewPoint, kinds)) {
        pressPoint = viewPoint;
        dragPending = 1;
    } else {
        pressPoint = Point2DDouble(-1, -1);
        dragPending = 0;
    }
    displayList->DrawChanged();
}

void MarkPhotoView::Click(const Point2DDouble& p, const Point2DDouble& q, const Point2DDouble& r) {
    if (!displayList || !pointManager) {
        PhotoView::Click(p, q, r);
        return;
    }
    switch (GetMode()) {
        case PhotoViewMode::Select:
            SetHitItem(0);
            SelectAt(p, 511);
            if (!IsMouseCaptured()) CaptureMouse();
            break;
        case PhotoViewMode::MarkPoints: {
            ClearForPress();
            // A press on a mark makes no second mark there.
            VObject* hit = HitTest(p, 31);
            auto* mark = dynamic_cast<MarkedPoint*>(hit);
            if (mark && mark->GetType() != 2) break;
            pointManager->CommitChanges();
            MakeMark(q);
            break;
        }
        default:
            PhotoView::Click(p, q, r);
            break;
    }
}

MarkedPoint* MarkPhotoView::MakeMark(const Point2DDouble& q) {
    Photograph* photo = GetPhotograph();
    if (!pointManager || !photo) return nullptr;
    auto* mark = new MarkedPoint(PositionAt(q, photo->GetMarkingPrecision()),
                                 pointManager->GetChangeAgent(), 0);
    pointManager->AssignObjectPoint(mark);
    photo->AddMarkedPoint(mark);
    pointManager->MarkAdded(mark);
    return mark;
}

// --- dragging and moving

void MarkPhotoView::Drag(int x, int y, int pressed) {
    if (GetMode() != PhotoViewMode::Select || !displayList || !GetImagePane()) {
        PhotoView::Drag(x, y, pressed);
        return;
    }
    int sx = x, sy = y;
    mapToScreen(sx, sy);
    if (!IsInsideImage(sx, sy)) return;
    Point2DDouble p(x, y), q(0, 0);
    GetImagePane()->ViewToPhoto(p, q);
    if (movingMark) {
        MoveMarkTo(q);
    } else if (dragPending && IsButtonDown()) {
        const int dx = std::abs(int(p.x()) - int(pressPoint.x()));
        const int dy = std::abs(int(p.y()) - int(pressPoint.y()));
        if (dx >= kDragThreshold || dy >= kDragThreshold) StartMove(q);
    }
}

void MarkPhotoView::StartMove(const Point2DDouble& q) {
    VANTREL_ASSERT(!movingMark);
    dragPending = 0;
    const std::vector<DisplayPoint*>& selected = displayList->SelectedPoints();
    if (selected.size() != 1 || displayList->SelectedFeatureCount() > 0) return;
    VOrdCollect* marks = displayList->GetSelectedMarkedPoints();
    MarkedPoint* mark = marks->count() == 1 ? static_cast<MarkedPoint*>(marks->idAt(0)) : nullptr;
    delete marks;
    if (!mark) return;
    pointManager->CommitChanges();
    // The four-way arrow of a move.
    ShowStandardCursor(VNotifier::size);
    movingMark = 1;
    moving = mark;
    MoveMarkTo(q);
}

void MarkPhotoView::MoveMarkTo(const Point2DDouble& q) {
    if (!moving) return;
    Point2DRandom position;
    moving->GetPosition(position);
    position.x().Value() = q.x();
    position.y().Value() = q.y();
    moving->SetPosition(position);
}

void MarkPhotoView::FinishMove() {
    if (!movingMark) return;
    movingMark = 0;
    moving = nullptr;
    SetMode(GetMode());
    if (GetImagePane()) GetImagePane()->RepaintAll();
}

void MarkPhotoView::FinishOperation() {
    FinishMove();
    dragPending = 0;
    if (IsMouseCaptured()) ReleaseMouse();
}

void MarkPhotoView::CancelAction() {
    FinishOperation();
    if (pointManager) pointManager->EndMarkSequence();
    PhotoView::CancelAction();
}

// --- selection

int MarkPhotoView::HasSelection() {
    return displayList && displayList->HasSelection() ? 1 : 0;
}

void MarkPhotoView::ClearSelection() {
    if (!displayList) return;
    displayList->ClearFlagAll(kItemSelected);
    displayList->DrawChanged();
    NotifySelection(0, 1);
}

void MarkPhotoView::SelectAll() {
    if (!displayList) return;
    displayList->SelectAllShown();
    NotifySelection(1, 1);
    if (GetImagePane()) GetImagePane()->RepaintAll();
}

void MarkPhotoView::DeleteSelection() {
    if (!displayList || !pointManager || !GetPhotograph()) return;
    FinishOperation();
    VOrdCollect* marks = displayList->GetSelectedMarks(0);
    if (marks->count() > 0) {
        pointManager->CommitChanges();
        for (VObject* member : *marks)
            GetPhotograph()->RemovePhotoPoint(static_cast<MarkedPoint*>(member));
    }
    delete marks;
    NotifySelection(0, 1);
}
