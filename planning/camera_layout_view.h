#pragma once

#include <memory>

#include "numerics/point_3d_double.h"
#include "platform/views/gui/v_view.h"

class RenderStore;
class RenderViewPoint;
class VMouseCursor;

// A child view that draws a render store of the planner through a view
// point, with the zoom modes and their cursors.
class CameraLayoutView : public VView {
    VANTREL_CLASS(CameraLayoutView)

  public:
    // Modes: 0 select (edit views), 1 zoom in, 2 zoom out, 3 no action.
    CameraLayoutView();
    CameraLayoutView(const VFrame& frame, VWindow* parent, RenderStore* store, int style);
    ~CameraLayoutView() override;

    // A layout view point (polar 1) or a cartesian one (0) over the client
    // area, unless there is a view point already.
    void CreateViewPoint(int polar);
    void SetViewportSize(int width, int height);
    virtual void SetRenderStore(RenderStore* store);
    RenderStore* GetRenderStore() const { return renderStore; }
    void ClearSelection();
    double GetZoom() const;
    void SetZoom(double zoom);
    double GetFitZoom();
    virtual void ZoomOut();
    virtual void ZoomIn();
    void SetPolarPlacement(double distance, double azimuth, double elevation);
    void AimFrom(Point3DDouble position, const Point3DDouble& direction);
    RenderViewPoint* GetViewPoint() const { return viewPoint.get(); }
    virtual void SetMode(int newMode);
    int GetMode() const { return mode; }
    // This view when the screen point lies in its window, else null.
    CameraLayoutView* ContainsScreenPoint(int x, int y);

    int paint() override;
    int resized(int w, int h) override;
    int mouseDown(int x, int y) override;

  protected:
    // Shows the cursor at once where the pointer is.
    void UseCursor(std::unique_ptr<VMouseCursor> newCursor);
    // Zoom modes: 1 if the press zoomed.
    int ZoomClick();
    void SetViewPoint(RenderViewPoint* point);

    std::unique_ptr<VMouseCursor> cursor;
    int tag = 0;
    int mode = 0;
    RenderStore* renderStore = nullptr;
    std::unique_ptr<RenderViewPoint> viewPoint;
};

VANTREL_CLASS_RECORD(CameraLayoutView);
