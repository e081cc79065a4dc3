#include "planning/visible_restriction.h"

#include <cmath>

#include "model/restriction_plane.h"
#include "numerics/point_3d_double.h"
#include "planning/render_device.h"
#include "planning/render_view_point.h"

VANTREL_DEFINE_UNSTORED_CLASS(VisibleRestriction, VObject)

bool VisibleRestriction::EdgeOn(const RenderViewPoint& viewPoint, double p[2], double q[2]) const {
    const Point3DDouble normal = plane->GetNormal();
    const Point3DDouble v = viewPoint.GetDirection();
    // The normal in kernel axes against the view direction: only a plane
    // seen edge-on, by whole units, is drawn.
    const double dot = normal.x() * v.x() + normal.z() * v.y() + normal.y() * v.z();
    if (static_cast<int>(dot) != 0) return false;
    const Point3DDouble point = plane->GetPoint();
    viewPoint.ModelToScreen(point, 1, p[0], p[1]);
    viewPoint.ModelToScreen(point, 0, q[0], q[1]);
    return true;
}

void VisibleRestriction::Draw(const RenderViewPoint& viewPoint, RenderDevice& window) const {
    double p[2], q[2];
    if (!EdgeOn(viewPoint, p, q)) return;
    int w = 0, h = 0;
    window.GetSize(w, h);
    if (std::fabs(q[1]) >= std::fabs(q[0])) {
        const int y0 = static_cast<int>(p[1]) + h / 2;
        DrawLine(0, y0, w, y0, window);
    } else {
        const int x0 = static_cast<int>(p[0]) + w / 2;
        DrawLine(x0, 0, x0, h, window);
    }
}

int VisibleRestriction::HitTest(int x, int y, const RenderViewPoint& viewPoint, int width,
                                int height) const {
    double p[2], q[2];
    if (!EdgeOn(viewPoint, p, q)) return 0;
    if (std::fabs(q[1]) >= std::fabs(q[0])) {
        const int y0 = static_cast<int>(height / 2 + p[1]);
        return y0 - 10 < y && y < y0 + 10 ? 1 : 0;
    }
    const int x0 = static_cast<int>(width / 2 + p[0]);
    return x0 - 10 < x && x < x0 + 10 ? 1 : 0;
}

void VisibleRestriction::DrawLine(int x1, int y1, int x2, int y2, RenderDevice& window) const {
    window.Polyline({{x1, y1}, {x2, y2}}, {0, 0, 0}, 3);
    if (selected != nullptr && *selected == 1)
        window.Polyline({{x2, y2}, {x1, y1}}, {255, 255, 255}, 1);
}
