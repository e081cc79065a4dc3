/*
 * Ties the 3D viewer to its MDI window. Calls from the main view are passed to the viewer if there
 * is one, and otherwise fall back to a default. Suspending and resuming run through
 * SetUpdatesSuspended, which minimising, resizing and activation all use.
 */
#include "viewer3d/mdi_project_view.h"

#include "viewer3d/project_viewer.h"

MdiProjectView::MdiProjectView(VMdiAppView* mainView, Project* project)
    : XqMdiView(0, "UI_3DVIEW", mainView, "3D Viewer") {
    try {
        viewer = new ProjectViewer(this, project, 1);
    } catch (...) {
        delete viewer;
        viewer = nullptr;
        throw;
    }
}

MdiProjectView::~MdiProjectView() {
    NotifyClosed();
}

void MdiProjectView::SetViewerMode(int mode) {
    if (viewer && (mode == 0 || mode == 1)) viewer->SetMouseMode(mode);
}

void MdiProjectView::SetProject(Project* project) {
    if (viewer) viewer->SetProject(project);
}

int MdiProjectView::GetViewMode() {
    return viewer ? viewer->GetMouseMode() : XqMdiView::GetViewMode();
}

int MdiProjectView::ChildActivated(XqMdiView* other) {
    if (!viewer) return 0;
    const int result = NotifyActivation(other, GetViewMode());
    // Activation also ends a suspension, after the others have been notified.
    SetUpdatesSuspended(0);
    return result;
}

void MdiProjectView::SetUpdatesSuspended(int suspend) {
    XqMdiView::SetUpdatesSuspended(suspend);
    // A suspend always gets through, but a resume is held back from the viewer while the window is
    // still an icon.
    if (viewer && (!isIconic() || suspend)) viewer->SetUpdatesSuspended(suspend, isIconic());
}

int MdiProjectView::ContainsScreenPoint(int x, int y) {
    return viewer && viewer->ContainsScreenPoint(x, y) ? 1 : 0;
}

// Minimising suspends the viewer; the first size change after it resumes.
int MdiProjectView::iconised() {
    minimised = 1;
    SetUpdatesSuspended(1);
    return 0;
}

int MdiProjectView::resized(int w, int h) {
    const int result = XqMdiView::resized(w, h);
    if (minimised && !isIconic()) {
        minimised = 0;
        SetUpdatesSuspended(0);
    }
    return result;
}
