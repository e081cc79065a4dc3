/*
 * Forwards the requests of the marking tools to a photo window and its view, turning each into a
 * no-op or an empty answer when the part it needs is absent. The marking view is looked up once,
 * at construction, and serves highlights, selection and drawing. Photograph and mode are asked of
 * the window's photo view on each call, so they also work when that view is not a marking view.
 */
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

// Accepts a null window. The cast leaves view null when the photo view is of another kind, and the
// methods below test for that.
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
    if (view) view->SetPointFlag(point, flag);
}

void ReferencingWindow::ClearPointFlag(ObjectPoint* point, int flag) {
    if (view) view->ClearPointFlag(point, flag);
}

void ReferencingWindow::SetCylinderFlag(Cylinder* cylinder, int flag) {
    if (view) view->SetCylinderFlag(cylinder, flag);
}

void ReferencingWindow::ClearCylinderFlag(Cylinder* cylinder, int flag) {
    if (view) view->ClearCylinderFlag(cylinder, flag);
}

void ReferencingWindow::ClearFlagEverywhere(int flag) {
    // Touches the items in the display list, so a view without a list is skipped.
    if (view && view->GetDisplayList()) view->ClearFlagEverywhere(flag);
}

void ReferencingWindow::Redraw() {
    if (DisplayList* list = List()) list->DrawChanged();
}

void ReferencingWindow::ZoomToFlagged(int flag) {
    // Needs the list to find the flagged items and the image pane to scroll.
    if (view && view->GetDisplayList() && view->GetImagePane()) view->ZoomToFlagged(flag);
}

void ReferencingWindow::RepaintMarkOf(ObjectPoint* point) {
    if (DisplayList* list = List()) list->RepaintMarkOfPoint(point);
}

// Null for a null point, a window without a photograph, or a point not marked on it.
MarkedPoint* ReferencingWindow::GetMarkOn(ObjectPoint* point) const {
    Photograph* photo = GetPhotograph();
    return point && photo ? point->GetMarkOn(photo) : nullptr;
}

MarkedPoint* ReferencingWindow::MarkOfControlPoint(GeomPoint* control) const {
    return view ? view->MarkOfControlPoint(control) : nullptr;
}

// With no view or list the result is a new empty collection, not null, so callers can iterate and
// delete it in either case.
VOrdCollect* ReferencingWindow::SelectedPointsOfMarks() const {
    return view && view->GetDisplayList() ? view->GetSelectedPointsOfNormalMarks()
                                          : new VOrdCollect;
}

VOrdCollect* ReferencingWindow::SelectedCylinders() const {
    return view && view->GetDisplayList() ? view->GetSelectedCylinders() : new VOrdCollect;
}

int ReferencingWindow::MarkLinePartners(ObjectPoint* point) {
    return view ? view->PrepareLineAnchors(point) : 0;
}

void ReferencingWindow::SetCaptionPrefix(const char* prefix) {
    if (window) window->SetTitle(prefix);
}

void ReferencingWindow::BringToTop() {
    if (window) window->bringToTop();
}

void ReferencingWindow::LostActivation() {
    if (view) view->Deactivate();
}
