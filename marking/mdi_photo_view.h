#pragma once

#include "windows/xq_mdi_view.h"

class Photograph;
class PhotoView;
class PointManager;
class Project;

// The MDI child window of one photograph: it holds the photo view over its
// whole client area and passes the main view's window commands to it.
class MdiPhotoView : public XqMdiView {
    VANTREL_CLASS(MdiPhotoView)

  public:
    MdiPhotoView() = default;
    // A photograph whose image cannot be opened passes its exception on.
    MdiPhotoView(Photograph* photograph, VMdiAppView* mainView, int style, int useReduced);
    // The marking window of the photograph in the project, with its marks.
    MdiPhotoView(Photograph* photograph, Project* project, PointManager* manager,
                 VMdiAppView* mainView, int style, int useReduced);
    ~MdiPhotoView() override;

    PhotoView* GetPhotoView() const { return photoView; }
    // The caption's base text.
    void SetTitle(const char* text);
    int IsReady() const;

    void RefreshUI() override {}
    int HasContent() override { return photoView ? 1 : 0; }
    int GetViewMode() override;
    void ZoomToFit() override;
    void SetUpdatesSuspended(int flag) override;
    void RealisePalette() override;
    void ClearSelection() override;
    void SelectAll() override;
    void DeleteSelection() override;
    int ChildActivated(XqMdiView* previous) override;
    int mdiDeactivated(VMdiView* next) override;

  private:
    PhotoView* photoView = nullptr;  // owned as the child window
    PointManager* pointManager = nullptr;
};

VANTREL_CLASS_RECORD(MdiPhotoView);
