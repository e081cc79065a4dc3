/*
 * Prints a layout's camera stations, two to a sheet. PrintPages makes one LayoutPrint for each
 * station, gives it the upper or lower half and calls Print. Print draws three parallel views at a
 * common zoom and the station's own camera view, each clipped to its panel, and then lays frames,
 * ticks and texts over them. DrawFrames takes the tick spacing from DrawDivisions, which asks the
 * top view for its scale, so that view's zoom must be final by then.
 */
#include "planning/layout_print.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/camera_layout.h"
#include "model/camera_station.h"
#include "numerics/point_3d_random.h"
#include "planning/camera_stn_render_store.h"
#include "planning/camera_stn_view_point.h"
#include "planning/polar_view_point.h"
#include "planning/port_render_device.h"
#include "planning/render_view_point.h"
#include "platform/views/gui/v_font.h"
#include "platform/views/gui/v_pen.h"
#include "platform/views/gui/v_printer.h"
#include "platform/views/gui/v_port.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
#include "services/assertion.h"
#include "services/changable_collection.h"
#include "services/units.h"

VANTREL_DEFINE_CLASS(LayoutPrint, VObject)

LayoutPrint::LayoutPrint() = default;

LayoutPrint::LayoutPrint(CameraStation* cameraStation, CameraLayout* layout, Units* lengthUnits,
                         RenderDevice* printerDevice, VPort* printerPort, const VLocation& origin,
                         const VLocation& size)
    : units(lengthUnits),
      port(printerPort),
      cameraLayout(layout),
      pageSize(size),
      pageOrigin(origin),
      printer(printerDevice),
      station(cameraStation) {}

double LayoutPrint::DivisionFor(double length) {
    // The negated comparison also turns NaN away.
    if (!(length > 0.0) || !std::isfinite(length)) return 0.0;
    // For 250 the loop climbs to 1000 and steps back to 100; as 125 exceeds 100, p becomes 500 and
    // the division 50. For 3 it falls to 1, and as 1.5 exceeds 1, p becomes 5 and the division
    // 0.5.
    double p = 10.0;
    if (length > 10.0) {
        while (length > p) p *= 10.0;
        p /= 10.0;
    } else {
        while (length < p) p /= 10.0;
    }
    if (length / 2.0 > p) p *= 5.0;
    return p / 10.0;
}

int LayoutPrint::DrawDivisions(RenderViewPoint& viewPoint) {
    // Half the page width is also the width of one panel, so length is the model distance that a
    // panel spans.
    const int half = pageSize.x / 2;
    const double length = viewPoint.ScreenToModelDistance(half);
    const double division = DivisionFor(length);
    if (port && units) {
        char text[256];
        std::snprintf(text, sizeof text, win32::loadString(ids::kPrintDivisions).c_str(),
                      units->Format(division).c_str());
        port->textOut(pageOrigin.x + half, pageOrigin.y + pageSize.y / 20, text);
    }
    if (division <= 0.0) return 0;
    // With half = 400, a length of 250 and a division of 50, the ticks lie 400 * 50 / 250 = 80
    // device units apart.
    const double spacing = half * division / length;
    // A spacing below one device unit, or none at all, draws no ticks.
    if (!(spacing >= 1.0) || !std::isfinite(spacing)) return 0;
    return static_cast<int>(spacing);
}

void LayoutPrint::DrawFrames(RenderViewPoint& top, int x, int y, int w, int h) {
    const int t = DrawDivisions(top);
    if (!port) return;
    port->setPen(VPen(VColor(0, 0, 0), w / 200));
    port->setBrush(VBrush::null());
    const int s = h / 30;
    struct Panel {
        int x, y, title;
    } const panels[4] = {{x, y, ids::kPlanTopView},
                         {x + w, y, ids::kPlanRightView},
                         {x, y + h, ids::kPlanFrontView},
                         {x + w, y + h, ids::kPlanViewFinder}};
    for (const Panel& p : panels) {
        port->rectangle(VRect(p.x, p.y, p.x + w, p.y + h));
        port->textOut(p.x, p.y + s, win32::loadString(p.title));
    }
    // A spacing of 0 would keep t * k at 0, and the loops below would not end.
    if (t <= 0) return;
    // The ticks run along the top and left edges of the three parallel views. The view finder's
    // panel gets none, as their scale does not hold there.
    for (int k = 0; t * k < w; ++k) {
        for (int left : {x, x + w}) port->line(left + t * k, y, left + t * k, y + s);
        port->line(x + t * k, y + h, x + t * k, y + h + s);
    }
    for (int k = 0; t * k < h; ++k) {
        port->line(x, y + t * k, x + s, y + t * k);
        port->line(x + w, y + t * k, x + w + s, y + t * k);
        port->line(x, y + h + t * k, x + s, y + h + t * k);
    }
}

void LayoutPrint::Print() {
    if (!printer) AssertionFailure("printer", __FILE__, __LINE__);
    const VFont font("Arial", 12);
    if (port) port->setFont(font);
    // On an area of 800 by 1000 the panels are 400 by 450 and start 100 down, so two rows end
    // exactly at 1000. The top tenth stays free for the texts, which are placed 50 down.
    const int w = PanelWidth(), h = PanelHeight(), x0 = PanelsLeft(), y0 = PanelsTop();
    // The page shows the world object, this station and the restriction
    // planes.
    CameraStnRenderStore store(station, cameraLayout);
    // The places must match the titles in DrawFrames: top view, right view, front view. The lower
    // right quarter is left to the finder.
    struct Orthographic {
        double elevation, azimuth;
        int x, y;
    } const views[3] = {{90, 0, x0, y0}, {0, -90, x0 + w, y0}, {0, 0, x0, y0 + h}};
    std::vector<std::unique_ptr<PolarViewPoint>> points;
    double zoom = 0.0;
    for (const Orthographic& v : views) {
        auto p = std::make_unique<PolarViewPoint>(&store, w, h);
        p->SetParallel(1);
        p->SetElevation(v.elevation);
        p->SetAzimuth(v.azimuth);
        p->SetDistance(kViewDistance);
        const double fit = p->FitZoom(w, h);
        // The first fit is taken as it is, or the initial 0.0 would win. Fits of 3, 2 and 5 give a
        // zoom of 2, at which all three views fit.
        if (points.empty() || fit < zoom) zoom = fit;
        points.push_back(std::move(p));
    }
    // One scale for the three panels: the smallest fit.
    // Each panel's drawing stays inside it.
    auto clipped = [this, w, h](int x, int y, RenderViewPoint& point) {
        if (port) port->setClip(VRect::fromSize(x, y, w, h));
        point.MoveViewport(x, y);
        point.Draw(*printer);
        // The clip has to go after each panel, or the frames and texts drawn later would be cut to
        // it.
        if (port) port->removeClip();
    };
    // A second pass is needed because the common zoom is known only when all three views have been
    // measured.
    for (int i = 0; i < 3; ++i) {
        points[i]->SetZoom(zoom);
        clipped(views[i].x, views[i].y, *points[i]);
    }
    CameraStnViewPoint finder(station, &store, w, h);
    Point3DRandom position = station->GetPosition();
    Point3DDouble eye(position.x().Value(), position.y().Value(), position.z().Value());
    finder.SetEye(eye);
    finder.SetViewDirection(station->GetViewDirection());
    // Clipped around the object, so that the station's own symbol, around
    // the eye, does not cover the view.
    finder.ClipToShape();
    // A station without a camera has no view to show.
    if (station->GetCamera()) clipped(x0 + w, y0 + h, finder);
    int vw = 0, vh = 0;
    finder.GetViewportSize(vw, vh);
    if (port) {
        // The finder's format leaves a grey band in its panel.
        const VColor grey(110, 110, 110);
        // A viewport as wide as the panel leaves its band below, any other one at the right. In a
        // panel of 800 by 600, a viewport of 800 by 530 leaves a band 70 high, and one of 700 by
        // 600 a band 100 wide.
        if (vw == w)
            port->fillRect(VRect::fromSize(x0 + w, y0 + h + vh, w, h - vh), grey);
        else
            port->fillRect(VRect::fromSize(x0 + w + vw, y0 + h, w - vw, h), grey);
    }
    // Frames come after the drawings and the grey band, which would otherwise cover them.
    DrawFrames(*points[0], x0, y0, w, h);
    if (port) {
        char text[128];
        std::snprintf(text, sizeof text, win32::loadString(ids::kPrintStationNumber).c_str(),
                      StationNumber());
        port->textOut(pageOrigin.x, pageOrigin.y + pageSize.y / 20, text);
        // The stations of one run share the port, so the font set above is not left behind on it.
        port->setFont(VFont());
    }
}

int LayoutPrint::StationNumber() const {
    // Without a layout there is no collection to search, and the result is -1 as for a foreign
    // station.
    ChangableCollection* stations = cameraLayout ? cameraLayout->GetStations() : nullptr;
    return stations ? stations->indexOf(station) : -1;
}

int LayoutPrint::PrintPages(VPrinter& printer, VPort& port, CameraLayout* layout, Units* units) {
    ChangableCollection* stations = layout ? layout->GetStations() : nullptr;
    if (!stations || stations->count() == 0) return 0;
    int w = 0, h = 0;
    printer.pageSize(w, h);
    int x0 = 0, y0 = 0;
    printer.pageOrigin(x0, y0);
    PortRenderDevice device(port, w, h);
    // Two stations a page: the upper half, then the lower.
    const VLocation size(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h / 2));
    int count = 0;
    for (VObject* o : *stations) {
        // The test for count > 0 avoids an empty first sheet. Five stations call newPage at counts
        // 2 and 4, which makes three sheets.
        if (count > 0 && count % 2 == 0) printer.newPage();
        // Odd counts go half a sheet down. The values are narrowed to 16 bits, so offsets and
        // sizes must stay within 32767 device units.
        const VLocation origin(static_cast<std::int16_t>(x0),
                               static_cast<std::int16_t>(y0 + (count % 2) * (h / 2)));
        // The cast is unchecked: the collection must hold nothing but stations.
        LayoutPrint page(static_cast<CameraStation*>(o), layout, units, &device, &port, origin,
                         size);
        page.Print();
        ++count;
    }
    return printer.pageCount();
}
