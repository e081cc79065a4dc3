#pragma once

#include <memory>

#include "numerics/point_2d_double.h"
#include "planning/camera_layout_view.h"

class CameraStation;
class LayoutRenderStore;
class LayoutViewPoint;
class PlanningToolView;
class VButton;

// The planner's editing view of a camera layout from the top, the front or
// the right: stations, their target marker, restriction planes and faces of
// an editable world object are selected and dragged; "<>" turns the view to
// the next standard direction and an indicator names the visible axes.
class CameraLayoutEditView : public CameraLayoutView {
    VANTREL_CLASS(CameraLayoutEditView)

  public:
    CameraLayoutEditView();
    CameraLayoutEditView(const VFrame& frame, PlanningToolView* owner, RenderStore* store,
                         const Point3DDouble& layoutCentre);
    ~CameraLayoutEditView() override;

    // 4 places a station, 5 moves the target; the rest as the base view.
    void SetMode(int newMode) override;
    void SetDragFactor(double factor) { dragFactor = factor; }
    void SetStationsOnly(int flag) { stationsOnly = flag; }
    void SetMoveSeparately(int flag) { moveSeparately = flag; }
    void SetViewIndex(int index) { viewIndex = index; }
    int GetViewIndex() const { return viewIndex; }
    void StartTargetDrag(int x, int y);
    void EndDrag();
    void RepaintIfDragging();
    int IsDragging() const { return dragging; }
    int IsPointerShown() const { return pointerShown; }
    // A model point's position in screen pixels.
    void ModelToScreen(const Point3DDouble& point, int& x, int& y) const;
    void CycleStandardView();
    VButton* GetCycleButton() const { return cycleButton.get(); }

    int paint() override;
    int resized(int w, int h) override;
    int mouseDown(int x, int y) override;
    int mouseMove(int x, int y, int buttonDown) override;
    int mouseUp(int x, int y) override;
    int mouseEnter(int buttonDown) override;
    int mouseExit(int buttonDown) override;

  private:
    LayoutViewPoint* Layout() const;
    LayoutRenderStore* Store() const;
    int HasSelection() const;
    int StationsSelected() const;
    void StartDrag(int x, int y);
    void DragStep(int x, int y);
    void MoveStations(Point3DDouble delta);
    void MoveTargets(Point3DDouble delta);
    void MoveRestrictions(const Point3DDouble& delta);
    void MoveShapeFaces(const Point3DDouble& delta);
    void HidePointer();
    void ShowPointer();
    void DrawAxisIndicator();
    Point3DDouble ToModel(int x, int y) const;

    double dragFactor = 1.0;
    int pointerShown = 1;
    int stationsOnly = 0;
    int moveSeparately = 1;
    int inPress = 0;
    Point2DDouble pressPoint{-1, -1};
    int changed = 0;
    std::unique_ptr<VButton> cycleButton;
    int viewIndex = 0;
    int updatesEnabled = 1;
    int moved = 0;
    int dragging = 0;
    int lastY = 0, lastX = 0;
    PlanningToolView* owner = nullptr;
};

VANTREL_CLASS_RECORD(CameraLayoutEditView);
