/*
 * Wraps a photo view in an MDI child window and forwards window commands to it. The constructors
 * share MakeView, which creates the view; most later calls go through photoView or its
 * MarkPhotoView form and do nothing when that is null. Activation is the involved path:
 * ChildActivated takes the previous window out of referencing, activates the view, notifies
 * through NotifyActivation and then restores the placement if keepPosition asks for it. The frame
 * events lift the view's activation guard.
 */
#include "marking/mdi_photo_view.h"

#include <exception>

#include "marking/display_list.h"
#include "marking/mark_photo_view.h"
#include "marking/photo_view.h"
#include "marking/point_manager.h"
#include "platform/views/gui/v_rect.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/messages.h"

VANTREL_DEFINE_CLASS(MdiPhotoView, XqMdiView)

namespace {

bool IsReferencing(PhotoViewMode mode) {
    return mode == PhotoViewMode::ReferencePoint || mode == PhotoViewMode::ReferenceLinked ||
           mode == PhotoViewMode::ReferenceCylinder;
}

// One step of the activation: a failure is shown and the next step runs.
template <class Step>
void Guarded(const char* text, Step step) {
    // A std::exception ends here as a warning carrying the step's text; an exception of another
    // type still leaves the function.
    try {
        step();
    } catch (const std::exception&) {
        ShowWarning("%s", text);
    }
}

}  // namespace

MdiPhotoView::MdiPhotoView(Photograph* photograph, Project* project, VMdiAppView* mainView,
                           int style, int useReduced, int itemBits, int residualFactor)
    : XqMdiView(style, "UI_PVIEW", mainView, "") {
    MakeView(photograph, project, style, useReduced, itemBits, residualFactor);
}

MdiPhotoView::MdiPhotoView(const VRect& frame, Photograph* photograph, Project* project,
                           VMdiAppView* mainView, int style, int useReduced, int itemBits,
                           int residualFactor)
    : XqMdiView("UI_PVIEW", VFrame(frame.left, frame.top, frame.width(), frame.height()), mainView,
                style, "") {
    MakeView(photograph, project, style, useReduced, itemBits, residualFactor);
}

MdiPhotoView::MdiPhotoView(Photograph* photograph, Project* project, PointManager* manager,
                           VMdiAppView* mainView, int style, int useReduced)
    : XqMdiView(style, "UI_PVIEW", mainView, "") {
    MakeView(photograph, project, style, useReduced, kShowAll, 1);
    // This has to follow MakeView: SetPointManager hands the manager on only if a view exists, and
    // otherwise just stores it.
    SetPointManager(manager);
}

void MdiPhotoView::MakeView(Photograph* photograph, Project* project, int style, int useReduced,
                            int itemBits, int residualFactor) {
    // The window is disabled while its view is made. The title comes after the view because
    // SetTitle returns at once when photoView is null.
    disable();
    photoView =
        new MarkPhotoView(photograph, project, this, style, useReduced, itemBits, residualFactor);
    SetTitle(win32::loadString(ids::kPhotoTitle).c_str());
    enable();
}

MdiPhotoView::~MdiPhotoView() {
    // The manager must not keep a window that is gone as its active one.
    if (pointManager) pointManager->ViewClosed(this);
    NotifyClosed();
}

MarkPhotoView* MdiPhotoView::GetMarkPhotoView() const {
    // The cast yields null both for a missing view and for a view of another kind, so callers test
    // the result once.
    return dynamic_cast<MarkPhotoView*>(photoView);
}

void MdiPhotoView::SetPointManager(PointManager* manager) {
    pointManager = manager;
    if (MarkPhotoView* view = GetMarkPhotoView()) view->SetPointManager(manager);
}

void MdiPhotoView::SetTitle(const char* text) {
    if (!photoView) return;
    photoView->SetTitle(text);
    photoView->UpdateCaption();
}

int MdiPhotoView::IsReady() const {
    return photoView ? photoView->IsReady() : 0;
}

void MdiPhotoView::SetAutoActivate(int enabled, int autoActivate) {
    // The two values go to different places: enabled stays here and decides about keepPosition in
    // ChildActivated, while autoActivate is for the view.
    autoActivateEnabled = enabled;
    if (photoView) photoView->SetAutoActivate(autoActivate);
}

void MdiPhotoView::SetPhotograph(Photograph* photograph, Project* project) {
    if (MarkPhotoView* view = GetMarkPhotoView()) view->SetPhotograph(photograph, project);
}

void MdiPhotoView::ReportSelection() {
    if (MarkPhotoView* view = GetMarkPhotoView()) view->ReportSelection();
}

bool MdiPhotoView::IsInsideImage(int screenX, int screenY) {
    return photoView && photoView->IsInsideImage(screenX, screenY);
}

VWindow* MdiPhotoView::PaneAtScreenPoint(int screenX, int screenY) {
    return IsInsideImage(screenX, screenY) ? photoView : nullptr;
}

void MdiPhotoView::ZoomToFlagged(int flag) {
    MarkPhotoView* view = GetMarkPhotoView();
    // The request is dropped unless the view has both an image pane and a display list.
    if (view && view->GetImagePane() && view->GetDisplayList()) view->ZoomToFlagged(flag);
}

int MdiPhotoView::GetViewMode() {
    return photoView ? static_cast<int>(photoView->GetMode()) : XqMdiView::GetViewMode();
}

void MdiPhotoView::ZoomToFit() {
    if (photoView) photoView->ResizeImagePane(1);
}

void MdiPhotoView::SetUpdatesSuspended(int flag) {
    XqMdiView::SetUpdatesSuspended(flag);
    if (photoView && photoView->GetImagePane()) photoView->SetHoldUpdates(flag);
}

void MdiPhotoView::RealisePalette() {
    if (photoView) photoView->RealisePalette();
}

void MdiPhotoView::ClearSelection() {
    if (photoView) photoView->ClearSelection();
}

void MdiPhotoView::SelectAll() {
    if (photoView) photoView->SelectAll();
}

void MdiPhotoView::DeleteSelection() {
    if (!photoView) return;
    // Redraw is suspended around the whole deletion, so the windows are brought up to date after
    // it and not in the middle.
    RequestSuspendUpdates();
    photoView->DeleteSelection();
    RequestResumeUpdates();
}

// Runs activation as four guarded steps, so a failure in one is shown and the later ones still
// run. The placement is read before the first step, because the last one compares against it.
int MdiPhotoView::ChildActivated(XqMdiView* previous) {
    if (!photoView) return 1;
    int x = 0, y = 0, w = 0, h = 0;
    getRel(x, y, w, h);
    Guarded("mdipv:activate 1", [&] {
        // An iconic window is left out, so its placement is not put back by the last step.
        if (autoActivateEnabled && !isIconic()) keepPosition = 1;
        auto* before = dynamic_cast<MdiPhotoView*>(previous);
        // A window left in one of the three referencing modes falls back to Select, so just the
        // newly activated window can go on referencing.
        if (before && before != this && before->photoView &&
            IsReferencing(before->photoView->GetMode()))
            before->photoView->SetMode(PhotoViewMode::Select);
    });
    Guarded("mdipv:activate 2", [&] {
        photoView->Activate();
        if (isIconic()) photoView->SetActivationGuard(0);
    });
    // This value is returned if the notification throws before giving a result.
    int result = 1;
    Guarded("mdipv:activate 3", [&] { result = NotifyActivation(this, GetViewMode()); });
    Guarded("mdipv:activate 4", [&] {
        // A window activated by resting the pointer stays where it was.
        if (keepPosition) {
            // The flag is cleared before the move, so it serves a single activation. If the window
            // stood at (10, 10) and activation shifted it to (0, 0), it goes back to (10, 10); an
            // unchanged placement causes no move.
            keepPosition = 0;
            int nx = 0, ny = 0, nw = 0, nh = 0;
            getRel(nx, ny, nw, nh);
            if (nx != x || ny != y || nw != w || nh != h) moveResize(x, y, w, h);
        }
    });
    return result;
}

int MdiPhotoView::framePressed() {
    if (photoView) photoView->SetActivationGuard(0);
    return 0;
}

int MdiPhotoView::maximisedOrMinimised() {
    // A maximise or minimise changes the placement on purpose, so a pending restore must not undo
    // it.
    keepPosition = 0;
    if (photoView) photoView->SetActivationGuard(0);
    return 0;
}

void MdiPhotoView::PassSuspendCallbacks() {
    // The view's redraw requests are routed through this window's own suspend and resume requests.
    // Without a marking view there is nothing to connect.
    if (MarkPhotoView* view = GetMarkPhotoView())
        view->SetRedrawListener([this] { RequestSuspendUpdates(); },
                                [this] { RequestResumeUpdates(); });
}

int MdiPhotoView::mdiDeactivated(VMdiView*) {
    if (photoView) photoView->Deactivate();
    return 1;
}
