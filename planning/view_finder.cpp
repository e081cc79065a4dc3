/*
 * Shows the layout through a camera station's view point. SetStation reuses the current
 * CameraStnViewPoint or installs a new one, and paint aims it from the station again before the
 * base class draws. Station and window size reach the view point together, through SetStation and
 * FitViewport, while erase asks it for the viewport size to tell picture from margin.
 */
#include "planning/view_finder.h"

#include "model/camera_station.h"
#include "numerics/point_3d_random.h"
#include "planning/camera_stn_view_point.h"
#include "platform/views/gui/v_port.h"

VANTREL_DEFINE_CLASS(ViewFinder, CameraLayoutView)

ViewFinder::ViewFinder() = default;

ViewFinder::ViewFinder(const VFrame& frame, VWindow* parent, RenderStore* store)
    : CameraLayoutView(frame, parent, store, 33) {}

void ViewFinder::SetStation(CameraStation* newStation) {
    const bool changed = newStation != station || !station;
    station = newStation;
    // With no station the old view point stays in place, and paint leaves its aim alone.
    if (!station) return;
    int w = 0, h = 0;
    getClientSize(w, h);
    if (auto* point = dynamic_cast<CameraStnViewPoint*>(viewPoint.get())) {
        point->SetStation(station, w, h);
    } else {
        auto* made = new CameraStnViewPoint(station, renderStore, w, h);
        made->SetParallel(0);
        SetViewPoint(made);
    }
    // Setting the same station again refreshes the view point's size but asks for no repaint.
    if (changed) {
        FitViewport();
        invalidate();
    }
}

void ViewFinder::FitViewport() {
    auto* point = dynamic_cast<CameraStnViewPoint*>(viewPoint.get());
    if (!point) return;
    int w = 0, h = 0;
    getClientSize(w, h);
    if (station) point->SetStation(station, w, h);
}

int ViewFinder::paint() {
    auto* point = dynamic_cast<CameraStnViewPoint*>(viewPoint.get());
    if (point && station) {
        // Read at each paint, so a station that has moved or turned is followed without another
        // SetStation.
        const Point3DRandom p = station->GetPosition();
        AimFrom(Point3DDouble(p.x().Value(), p.y().Value(), p.z().Value()),
                station->GetViewDirection());
        point->SetRoll(station->GetTwist());
        point->ClipToShape();
    }
    return CameraLayoutView::paint();
}

int ViewFinder::resized(int w, int h) {
    CameraLayoutView::resized(w, h);
    FitViewport();
    return 1;
}

int ViewFinder::erase() {
    int cw = 0, ch = 0;
    getClientSize(cw, ch);
    VPort port(this);
    if (!port.open()) return 1;
    int vw = cw, vh = ch;
    if (viewPoint) viewPoint->GetViewportSize(vw, vh);
    // Outside the camera's format: grey below or to the right of it.
    const VColor grey(110, 110, 110);
    // A 400 by 300 client with a 400 by 200 viewport gets 100 grey rows from y = 200; a 300 by 300
    // viewport gets 100 grey columns from x = 300.
    if (vw == cw)
        port.fillRect(VRect::fromSize(0, vh, vw, ch - vh), grey);
    else
        port.fillRect(VRect::fromSize(vw, 0, cw - vw, vh), grey);
    port.fillRect(VRect::fromSize(0, 0, vw, vh), VColor(255, 255, 255));
    return 1;
}
