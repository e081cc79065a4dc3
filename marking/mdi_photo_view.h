#pragma once

#include "windows/xq_mdi_view.h"

class MarkPhotoView;
class Photograph;
class PhotoView;
class PointManager;
class Project;

// The MDI child window of one photograph: it holds the marking photo view
// over its whole client area, passes the main view's window commands to it,
// turns MDI activation into the view's Activate and Deactivate, and keeps a
// window activated by resting the pointer (referencing) where it is.
class MdiPhotoView : public XqMdiView {
    VANTREL_CLASS(MdiPhotoView)

  public:
    MdiPhotoView() = default;
    // A photograph whose image cannot be opened passes its exception on.
    MdiPhotoView(Photograph* photograph, Project* project, VMdiAppView* mainView, int style,
                 int useReduced, int itemBits, int residualFactor);
    // The same, placed in the frame (pixels of the MDI client).
    MdiPhotoView(const VRect& frame, Photograph* photograph, Project* project,
                 VMdiAppView* mainView, int style, int useReduced, int itemBits,
                 int residualFactor);
    // The marking window of the photograph, all kinds of items shown.
    MdiPhotoView(Photograph* photograph, Project* project, PointManager* manager,
                 VMdiAppView* mainView, int style, int useReduced);
    ~MdiPhotoView() override;

    PhotoView* GetPhotoView() const { return photoView; }
    // The marking view; null when the window holds none.
    MarkPhotoView* GetMarkPhotoView() const;
    void SetPointManager(PointManager* manager);
    // The caption's base text.
    void SetTitle(const char* text);
    int IsReady() const;
    // enabled: the main view is in Reference Mode; autoActivate: resting the
    // pointer over the window activates it.
    void SetAutoActivate(int enabled, int autoActivate);
    int GetAutoActivateEnabled() const { return autoActivateEnabled; }
    // Shows the photograph of a project that took the open one's place.
    void SetPhotograph(Photograph* photograph, Project* project);
    void ReportSelection();
    bool IsInsideImage(int screenX, int screenY);
    void ZoomToFlagged(int flag);

    void RefreshUI() override {}
    int HasContent() override { return photoView ? 1 : 0; }
    int GetViewMode() override;
    void ZoomToFit() override;
    void SetUpdatesSuspended(int flag) override;
    void RealisePalette() override;
    void ClearSelection() override;
    void SelectAll() override;
    void DeleteSelection() override;
    VWindow* PaneAtScreenPoint(int screenX, int screenY) override;
    int ChildActivated(XqMdiView* previous) override;
    int mdiDeactivated(VMdiView* next) override;
    // A press on the frame, or a maximise or minimise, is the user's own
    // choice of this window: the next press in the image acts at once.
    int framePressed() override;
    int maximisedOrMinimised() override;

    // The main view's suspend and resume of every child's redraw, for this
    // window and for its photo view (which uses them while a fiducial mark
    // moves).
    template <class C>
    void SetSuspendCallbacks(C* client, void (C::*suspend)(), void (C::*resume)()) {
        SetSuspendCallback(client, suspend, resume);
        PassSuspendCallbacks();
    }

  private:
    void PassSuspendCallbacks();
    void MakeView(Photograph* photograph, Project* project, int style, int useReduced, int itemBits,
                  int residualFactor);

    int autoActivateEnabled = 0;
    // The next placement change is undone once (set by activation while
    // referencing).
    int keepPosition = 0;
    PhotoView* photoView = nullptr;  // owned as the child window
    PointManager* pointManager = nullptr;
};

VANTREL_CLASS_RECORD(MdiPhotoView);
