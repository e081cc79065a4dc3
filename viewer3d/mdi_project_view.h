#pragma once

#include "windows/xq_mdi_view.h"

class Project;
class ProjectViewer;
class VMdiAppView;

// The MDI child "3D Viewer": one project viewer over its client area, which
// follows the main view's mouse mode and project swaps and queues its
// updates while the window is minimised.
class MdiProjectView : public XqMdiView {
  public:
    MdiProjectView() = default;
    // The options dialog opens before the scene is built. A failure while
    // the viewer is made passes on, with no viewer left.
    MdiProjectView(VMdiAppView* mainView, Project* project);
    ~MdiProjectView() override;

    ProjectViewer* GetViewer() const { return viewer; }
    void SetViewerMode(int mode);
    void SetProject(Project* project);

    int ChildActivated(XqMdiView* other) override;
    void RefreshUI() override {}
    int HasContent() override { return viewer ? 1 : 0; }
    int GetViewMode() override;
    void SetUpdatesSuspended(int suspend) override;
    int ContainsScreenPoint(int x, int y) override;
    int iconised() override;
    int resized(int w, int h) override;

  private:
    ProjectViewer* viewer = nullptr;
    int minimised = 0;
};
