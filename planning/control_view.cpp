/*
 * Builds a perspective pane whose corner panel calls back into Turn, which changes the shared view
 * point's angles and asks for a redraw.
 */
#include "planning/control_view.h"

#include <algorithm>

#include "planning/layout_view_point.h"
#include "planning/view_point_control.h"

VANTREL_DEFINE_CLASS(ControlView, CameraLayoutView)

ControlView::ControlView() = default;

ControlView::ControlView(const VFrame& frame, VWindow* parent, RenderStore* store,
                         const Point3DDouble& centre)
    : CameraLayoutView(frame, parent, store, 33) {
    CreateViewPoint(1);
    viewPoint->SetParallel(0);
    viewPoint->SetCentre(centre);
    int w = 0, h = 0;
    getClientSize(w, h);
    control = new ViewPointControl(this, w, h);
    control->SetUpCallback(this, &ControlView::Up);
    control->SetDownCallback(this, &ControlView::Down);
    control->SetLeftCallback(this, &ControlView::Left);
    control->SetRightCallback(this, &ControlView::Right);
    control->SetDragCallback(this, &ControlView::Drag);
}

void ControlView::Turn(double azimuth, double elevation) {
    if (!viewPoint) return;
    // Over the top would turn the picture upside down.
    const double e = std::clamp(viewPoint->GetElevation() + elevation, -89.0, 89.0);
    // At 87 degrees an arrow's 5 more would give 92 and is held to 89; the azimuth has no such
    // limit and keeps adding up.
    viewPoint->SetElevation(e);
    viewPoint->SetAzimuth(viewPoint->GetAzimuth() + azimuth);
    invalidate();
}

int ControlView::resized(int w, int h) {
    CameraLayoutView::resized(w, h);
    // The panel is null until the constructor makes it, so a resize before then must skip it; at
    // 640 by 480 it lands at 590, 430.
    if (control) control->moveResize(w - 50, h - 50, 50, 50);
    return 1;
}
