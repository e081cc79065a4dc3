#include "marking/mdi_photo_view.h"

#include "marking/mark_photo_view.h"
#include "marking/photo_view.h"
#include "marking/point_manager.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"

VANTREL_DEFINE_CLASS(MdiPhotoView, XqMdiView)

namespace {}

MdiPhotoView::MdiPhotoView(Photograph* photograph, VMdiAppView* mainView, int style, int useReduced)
    : XqMdiView(style, "UI_PVIEW", mainView, "") {
    disable();
    photoView = new PhotoView(photograph, this, style, useReduced);
    SetTitle(win32::loadString(ids::kPhotoTitle).c_str());
    enable();
}

MdiPhotoView::MdiPhotoView(Photograph* photograph, Project* project, PointManager* manager,
                           VMdiAppView* mainView, int style, int useReduced)
    : XqMdiView(style, "UI_PVIEW", mainView, ""), pointManager(manager) {
    disable();
    auto* view = new MarkPhotoView(photograph, project, this, style, useReduced);
    view->SetPointManager(manager);
    photoView = view;
    SetTitle(win32::loadString(ids::kPhotoTitle).c_str());
    enable();
}

MdiPhotoView::~MdiPhotoView() {
    // The manager must not keep a window that is gone as its active one.
    if (pointManager) pointManager->ViewClosed(this);
    NotifyClosed();
}

void MdiPhotoView::SetTitle(const char* text) {
    if (!photoView) return;
    photoView->SetTitle(text);
    photoView->UpdateCaption();
}

int MdiPhotoView::IsReady() const {
    return photoView ? photoView->IsReady() : 0;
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
    RequestSuspendUpdates();
    photoView->DeleteSelection();
    RequestResumeUpdates();
}

int MdiPhotoView::ChildActivated(XqMdiView*) {
    if (!photoView) return 1;
    photoView->Activate();
    if (isIconic()) photoView->SetActivationGuard(0);
    return NotifyActivation(this, GetViewMode());
}

int MdiPhotoView::mdiDeactivated(VMdiView*) {
    if (photoView) photoView->Deactivate();
    return 1;
}
