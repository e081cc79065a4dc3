#pragma once

#include "planning/camera_layout_view.h"

class ViewPointControl;

// The planner's perspective pane: a layout view seen in perspective around
// a centre, turned and zoomed from a view-point panel in its corner.
class ControlView : public CameraLayoutView {
    VANTREL_CLASS(ControlView)

  public:
    // Degrees an arrow turns the view; the drag turns it by a pixel each.
    static constexpr double kArrowStep = 5.0;

    ControlView();
    ControlView(const VFrame& frame, VWindow* parent, RenderStore* store,
                const Point3DDouble& centre);

    ViewPointControl* GetControl() const { return control; }
    int resized(int w, int h) override;

  private:
    void Turn(double azimuth, double elevation);
    void Up() { Turn(0, kArrowStep); }
    void Down() { Turn(0, -kArrowStep); }
    void Left() { Turn(-kArrowStep, 0); }
    void Right() { Turn(kArrowStep, 0); }
    void Drag(int dx, int dy) { Turn(dx, -dy); }

    ViewPointControl* control = nullptr;
};

VANTREL_CLASS_RECORD(ControlView);
