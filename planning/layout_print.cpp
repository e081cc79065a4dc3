#include "planning/layout_print.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "planning/render_view_point.h"
#include "platform/views/gui/v_pen.h"
#include "platform/views/gui/v_port.h"
#include "platform/win32/resources.h"
#include "resources/resource_ids.h"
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
    if (!(length > 0.0) || !std::isfinite(length)) return 0.0;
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
    if (t <= 0) return;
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
