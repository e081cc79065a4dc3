#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "numerics/point_3d_double.h"
#include "services/units.h"
#include "windows/xq_mdi_view.h"

class Camera;
class CameraLayout;
class CameraLayoutEditView;
class CameraLayoutView;
class CameraStation;
class CameraStnStatusBar;
class ChangeAgent;
class ControlView;
class LayoutRenderStore;
class Project;
class RegisteredChange;
class RegisteredObject;
class RestrictionPlane;
class RestrictionStatusBar;
class StatusContents;
class ViewFinder;
class ViewPointStatusBar;
class VOrdCollect;
class WorldObjectStatusBar;

// The MDI child of the camera-layout planner: three edit views (top, front,
// right), a perspective view and, while a station is selected, a view
// finder, all drawing one render store of the project's layout. It adds
// stations and restriction planes, keeps the store in step with the
// layout's change notices and publishes status contents of the selection.
class PlanningToolView : public XqMdiView {
    VANTREL_CLASS(PlanningToolView)

  public:
    static constexpr int kMaxStations = 40;
    static constexpr double kViewDistance = 400000.0;

    PlanningToolView();
    PlanningToolView(VMdiAppView* parent, ChangeAgent* agent, Project* project,
                     const char* iconName);
    ~PlanningToolView() override;

    // --- the planner's operations
    int AddStation();
    void NewRestriction();
    void FitStationsToRestrictions();
    virtual void DeleteSelectedStations();
    void DeleteSelectedRestrictions();
    void DeleteSelection() override;
    void SelectAllStations();
    void SelectAll() override { SelectAllStations(); }
    void SetSelectedTwist(double degrees);
    double GetSelectedTwist() const;
    VOrdCollect* GetSelectedStations() const;
    // Deselects every station and restriction of the layout.
    void DeselectAll();
    // The other children's clearing reaches the planner here, and does
    // nothing: the planner's selection is its own.
    void ClearSelection() override;
    void SetViewMode(int mode);
    void SetMoveTogether(int flag);
    void FitViews();
    void ZoomToFit() override { FitViews(); }

    // (client, operation) pairs: the status line's show or hide of a
    // contents, and the selection's changes.
    using XqMdiView::SetStatusCallback;
    void SetStatusCallback(std::function<void(StatusContents*, int)> callback);
    void SetSelectionCallback(std::function<void(int)> callback) {
        selectionCallback = std::move(callback);
    }

    // --- what the edit views call
    void CommitUndo();
    void SetRedrawLevel(int level);
    virtual void Redraw();
    void UpdateAll();
    void SelectionChanged(int flag);
    virtual void StationPlaced(CameraLayoutEditView* view, const Point3DDouble& point, int x,
                               int y) {}
    virtual void StationPicked(CameraStation* station) {}
    virtual void TargetDragFinished() {}

    // --- as every MDI child
    void RefreshUI() override {}
    int HasContent() override { return 1; }
    int ChildActivated(XqMdiView* other) override;
    int GetViewMode() override { return viewMode == 3 ? 0 : viewMode; }
    void SetUpdatesSuspended(int flag) override;
    virtual void SetProject(Project* project);
    virtual void SetUnits(const Units& units);
    int IsBuilt() const { return built; }
    void GetMinimumSize(int& width, int& height) override {
        width = 300;
        height = 200;
    }

    virtual void ShowStation(CameraStation* station);
    void ShowRestriction(RestrictionPlane* restriction);
    void ReshowStationStatus();
    virtual void OpenViewFinder(const VFrame& frame);
    void CloseViewFinder();
    CameraLayoutView* FindViewAt(int x, int y);
    virtual void LayoutChanged(VObject* object, RegisteredChange* change);

    const std::vector<CameraLayoutEditView*>& GetEditViews() const { return editViews; }
    ControlView* GetPerspectiveView() const { return perspectiveView; }
    ViewFinder* GetViewFinder() const { return viewFinder; }
    LayoutRenderStore* GetRenderStore() const { return renderStore.get(); }
    CameraLayout* GetCameraLayout() const { return cameraLayout; }

    int resized(int w, int h) override;

  protected:
    // A frame as fractions of the client area.
    VFrame Pane(double x, double y, double w, double h) const;
    void CreatePerspectiveView(const VFrame& frame);
    void CreateLayoutViews(const VFrame& top, const VFrame& front, const VFrame& right);
    virtual void RemoveStation(CameraStation* station);
    void RegisterObservers();
    void DeleteStatusContents();
    void RebuildStore();
    void Repaint();
    Camera* CameraForNewStation();

    static const Point3DDouble kDirections[6];
    std::function<void(StatusContents*, int)> statusCallback;
    std::function<void(int)> selectionCallback;
    std::unique_ptr<WorldObjectStatusBar> worldObjectStatus;
    std::unique_ptr<RestrictionStatusBar> restrictionStatus;
    std::unique_ptr<CameraStnStatusBar> stationStatus;
    std::unique_ptr<ViewPointStatusBar> viewPointStatus;
    int built = 0;
    Units units;
    Project* project = nullptr;
    ChangeAgent* changeAgent = nullptr;
    Point3DDouble layoutCentre{0, 0, 0};
    int rebuildOnActivate = 0;
    int redrawLevel = 0;
    int viewMode = 0;
    int refreshPending = 0;
    std::unique_ptr<LayoutRenderStore> renderStore;
    std::unique_ptr<RegisteredObject> observer;
    CameraLayout* cameraLayout = nullptr;
    // Child windows, owned by this window as their parent.
    std::vector<CameraLayoutEditView*> editViews;
    ControlView* perspectiveView = nullptr;
    ViewFinder* viewFinder = nullptr;
};

VANTREL_CLASS_RECORD(PlanningToolView);
