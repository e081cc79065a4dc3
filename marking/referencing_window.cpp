#include "marking/referencing_window.h"

#include <memory>

#include "features/geom_point.h"
#include "features/line.h"
#include "features/marked_point.h"
#include "features/object_point.h"
#include "fitting/cylinder.h"
#include "marking/display_cylinder.h"
#include "marking/display_list.h"
#include "marking/image_graphic_view.h"
#include "marking/mark_photo_view.h"
#include "marking/mdi_photo_view.h"
#include "model/photograph.h"
#include "platform/views/v_ord_collect.h"
#include "services/changable_collection.h"

ReferencingWindow::ReferencingWindow(MdiPhotoView* w)
    : window(w), view(w ? dynamic_cast<MarkPhotoView*>(w->GetPhotoView()) : nullptr) {}

DisplayList* ReferencingWindow::List() const {
    return view ? view->GetDisplayList() : nullptr;
}

Photograph* ReferencingWindow::GetPhotograph() const {
    if (window && window->GetPhotoView()) return window->GetPhotoView()->GetPhotograph();
    return nullptr;
}

PhotoViewMode ReferencingWindow::GetMode() const {
    if (window && window->GetPhotoView()) return window->GetPhotoView()->GetMode();
    return PhotoViewMode::None;
}

void ReferencingWindow::SetMode(PhotoViewMode mode) {
    if (window && window->GetPhotoView()) window->GetPhotoView()->SetMode(mode);
}

void ReferencingWindow::SetPointFlag(ObjectPoint* point, int flag) {
    if (DisplayList* list = List()) list->SetMarkFlag(point, flag);
}

void ReferencingWindow::ClearPointFlag(ObjectPoint* point, int flag) {
    if (DisplayList* list = List()) list->ClearMarkFlag(point, flag);
}

void ReferencingWindow::SetCylinderFlag(Cylinder* cylinder, int flag) {
    if (DisplayList* list = List()) list->SetFeatureFlag(cylinder, flag);
}

void ReferencingWindow::ClearCylinderFlag(Cylinder* cylinder, int flag) {
    if (DisplayList* list = List()) list->ClearFeatureFlag(cylinder, flag);
}

void ReferencingWindow::ClearFlagEverywhere(int flag) {
    if (DisplayList* list = List()) list->ClearFlagAll(flag);
}

void ReferencingWindow::Redraw() {
    if (DisplayList* list = List()) list->DrawChanged();
}

void ReferencingWindow::ZoomToFlagged(int flag) {
    DisplayList* list = List();
    ImageGraphicView* pane = view ? view->GetImagePane() : nullptr;
    if (!list || !pane) return;
    VRect rect = list->BoundsOfFlagged(flag);
    if (rect.isEmpty()) return;
    int w = 0, h = 0;
    pane->getClientSize(w, h);
    if (rect.left >= 0 && rect.top >= 0 && rect.right <= w && rect.bottom <= h) return;
    Point2DDouble image(0, 0);
    pane->ViewToImage(Point2DDouble((rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0),
                      image);
    pane->CenterOn(static_cast<int>(image.x()), static_cast<int>(image.y()));
    list->UpdatePositions();
    view->SyncScrollPositions();
    pane->RepaintAll();
}

void ReferencingWindow::RepaintMarkOf(ObjectPoint* point) {
    if (DisplayList* list = List()) list->RepaintMarkOfPoint(point);
}

MarkedPoint* ReferencingWindow::GetMarkOn(ObjectPoint* point) const {
    Photograph* photo = GetPhotograph();
    return point && photo ? point->GetMarkOn(photo) : nullptr;
}

MarkedPoint* ReferencingWindow::MarkOfControlPoint(GeomPoint* control) const {
    Photograph* photo = GetPhotograph();
    if (!photo || !control) return nullptr;
    for (VObject* member : *photo->GetMarkedPoints()) {
        auto* mark = static_cast<MarkedPoint*>(member);
        ObjectPoint* point = mark->GetObjectPoint();
        if (point && point->IsControl() && point->GetControlPoint() == control) return mark;
    }
    return nullptr;
}

VOrdCollect* ReferencingWindow::SelectedPointsOfMarks() const {
    auto* points = new VOrdCollect;
    DisplayList* list = List();
    if (!list) return points;
    std::unique_ptr<VOrdCollect> marks(list->GetSelectedMarks(MarkedPoint::NormalMark));
    for (VObject* member : *marks) {
        ObjectPoint* point = static_cast<MarkedPoint*>(member)->GetObjectPoint();
        if (point && points->indexOfSame(point) < 0) points->add(point);
    }
    return points;
}

VOrdCollect* ReferencingWindow::SelectedCylinders() const {
    auto* cylinders = new VOrdCollect;
    DisplayList* list = List();
    if (!list) return cylinders;
    std::unique_ptr<VOrdCollect> features(list->GetSelectedFeatures());
    for (VObject* member : *features)
        if (member && member->isA(CylinderCls)) cylinders->add(member);
    return cylinders;
}

int ReferencingWindow::MarkLinePartners(ObjectPoint* point) {
    DisplayList* list = List();
    Photograph* photo = GetPhotograph();
    if (!list || !photo || !point || !point->GetFeatures()) return 0;
    int found = 0;
    for (VObject* member : *point->GetFeatures()) {
        if (!member || !member->isA(LineCls)) continue;
        auto* line = static_cast<Line*>(member);
        ObjectPoint* other =
            line->GetObjectPoint(0) == point ? line->GetObjectPoint(1) : line->GetObjectPoint(0);
        MarkedPoint* mark = other ? other->GetMarkOn(photo) : nullptr;
        if (!mark) continue;
        list->StartRubberLine(mark);
        found = 1;
    }
    return found;
}

void ReferencingWindow::SetCaptionPrefix(const char* prefix) {
    if (window) window->SetTitle(prefix);
}

void ReferencingWindow::BringToTop() {
    if (window) window->bringToTop();
}

void ReferencingWindow::LostActivation() {
    if (view) view->CancelAction();
}
